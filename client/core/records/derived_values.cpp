/*
 * Holds derived values by key, each with the snapshots it was computed from, under one mutex.
 */
#include "records/derived_values.h"

#include <algorithm>

namespace vantrel {

std::shared_ptr<const void> DerivedValues::find(const std::string& key,
                                                const std::vector<ViewSnapshot>& snapshots) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  // Kept under different snapshots counts as stale and gives null.
  if (found == values_.end() || found->second.snapshots != snapshots) return nullptr;
  return found->second.value;
}

std::shared_ptr<const void> DerivedValues::latest(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  return found == values_.end() ? nullptr : found->second.value;
}

void DerivedValues::keep(const std::string& key, std::vector<ViewSnapshot> snapshots,
                         std::shared_ptr<const void> value) {
  std::lock_guard lock(mutex_);
  // Each keep, including a replacement, takes the next stamp, so the oldest stamp marks the least
  // recently kept key.
  values_[key] = Kept{std::move(snapshots), std::move(value), ++keeps_};
  if (values_.size() <= kMaxValues) return;
  // Past the limit exactly one entry, the one with the lowest stamp, is erased, found by a linear
  // scan.
  const auto oldest = std::min_element(
      values_.begin(), values_.end(),
      [](const auto& a, const auto& b) { return a.second.keptAt < b.second.keptAt; });
  values_.erase(oldest);
}

}  // namespace vantrel
