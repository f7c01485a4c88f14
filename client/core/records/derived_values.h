#pragma once
// What read models compute from many records — the pupils of each class, the sum of a year's
// payments by pupil, the year's course rows — kept with the snapshots of the types they were
// computed from. A screen that asks again while none of those types changed gets the value
// at once: a school of 20 000 payments adds them up once per change of payments, not once
// per class file opened. A change to one type recomputes only the values that read it.
//
// One per open school (the workspace store hands it to its read views). Thread-safe; two
// threads asking for the same missing value may both compute it, and either result is kept.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "records/read_view.h"

namespace vantrel {

class DerivedValues {
 public:
  // The value kept under `key` when it was computed from these same snapshots, else null.
  std::shared_ptr<const void> find(const std::string& key,
                                   const std::vector<ViewSnapshot>& snapshots) const;
  void keep(const std::string& key, std::vector<ViewSnapshot> snapshots,
            std::shared_ptr<const void> value);
  // The value last kept under `key`, whatever it was computed from; null when none.
  std::shared_ptr<const void> latest(const std::string& key) const;

 private:
  // Values kept at most; past it the oldest computations are forgotten first.
  static constexpr size_t kMaxValues = 256;

  struct Kept {
    std::vector<ViewSnapshot> snapshots;
    std::shared_ptr<const void> value;
    uint64_t keptAt = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Kept, std::less<>> values_;
  uint64_t keeps_ = 0;
};

template <typename T, typename Compute>
std::shared_ptr<const T> ReadView::derived(const std::string& key,
                                           std::initializer_list<std::string_view> types,
                                           Compute&& compute) const {
  if (!derived_) return std::make_shared<const T>(compute());
  std::vector<ViewSnapshot> snapshots;
  snapshots.reserve(types.size());
  for (std::string_view type : types) snapshots.push_back(snapshotOf(type));
  if (auto kept = derived_->find(key, snapshots)) return std::static_pointer_cast<const T>(kept);
  auto value = std::make_shared<const T>(compute());
  derived_->keep(key, std::move(snapshots), value);
  return value;
}

template <typename T, typename Compute, typename Update>
std::shared_ptr<const T> ReadView::derived(const std::string& key,
                                           std::initializer_list<std::string_view> types,
                                           Compute&& compute, Update&& update) const {
  if (!derived_) return std::make_shared<const T>(compute());
  std::vector<ViewSnapshot> snapshots;
  snapshots.reserve(types.size());
  for (std::string_view type : types) snapshots.push_back(snapshotOf(type));
  if (auto kept = derived_->find(key, snapshots)) return std::static_pointer_cast<const T>(kept);
  std::shared_ptr<const T> value;
  if (auto last = derived_->latest(key)) value = update(std::static_pointer_cast<const T>(last));
  if (!value) value = std::make_shared<const T>(compute());
  derived_->keep(key, std::move(snapshots), value);
  return value;
}

}  // namespace vantrel
