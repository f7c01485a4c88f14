/*
 * Filters one record set for reading. Tombstones and rejected creations are hidden first, then an
 * optional scope filter narrows what is left. The constructor gathers the rejected creations from
 * the failures once; records, record and recordMap share the same hidden() test. snapshotOf gives
 * an identity that is equal for two views showing the same records of a type.
 */
#include "records/read_view.h"

namespace vantrel {

ReadView::ReadView(RecordSet records, const std::vector<Failure>& failures,
                   std::shared_ptr<const ScopeFilter> scope, std::shared_ptr<DerivedValues> derived)
    : all_(std::move(records)), scope_(std::move(scope)), derived_(std::move(derived)) {
  for (const auto& failure : failures) {
    // Only an upsert on version 0 counts, so a rejected edit leaves its record visible.
    if (failure.operation.isCreation()) {
      rejectedCreations_.insert({failure.operation.entityType, failure.operation.entityId});
    }
  }
}

bool ReadView::hidden(const Record& record) const {
  return record.isTombstone() ||
         (!rejectedCreations_.empty() &&
          rejectedCreations_.count(
              RecordKey{std::string(record.entityType()), std::string(record.entityId())}));
}

std::vector<RecordPtr> ReadView::records(std::string_view entityType) const {
  std::vector<RecordPtr> live = all_.ofType(entityType);
  std::erase_if(live, [&](const RecordPtr& record) { return hidden(*record); });
  // The scope gets the list with hidden records already removed, plus the full set for rules that
  // follow links.
  if (scope_) live = scope_->filter(entityType, std::move(live), all_);
  return live;
}

RecordPtr ReadView::record(std::string_view entityType, std::string_view entityId) const {
  RecordPtr found = all_.find(entityType, entityId);
  if (!found || hidden(*found)) return nullptr;
  if (!scope_) return found;
  // One record goes through the same filter as a one-element list, so it is visible exactly when
  // records() would include it.
  return scope_->filter(entityType, {found}, all_).empty() ? nullptr : found;
}

std::unordered_map<std::string_view, RecordPtr> ReadView::recordMap(
    std::string_view entityType) const {
  std::unordered_map<std::string_view, RecordPtr> map;
  // Each key views the entityId of the record that the map's own value holds, so keys stay valid
  // as long as their entries remain.
  for (auto& found : records(entityType)) map.emplace(found->entityId(), std::move(found));
  return map;
}

ViewSnapshot ReadView::snapshotOf(std::string_view entityType) const {
  // With a scope, the whole set's identity is used, because linked types decide visibility.
  // Without one, only this type's identity matters.
  ViewSnapshot snapshot{.records = scope_ ? all_.identity() : all_.typeIdentity(entityType),
                        .scope = scope_};
  for (const RecordKey& rejected : rejectedCreations_) {
    if (rejected.entityType == entityType) snapshot.rejectedCreations.push_back(rejected.entityId);
  }
  return snapshot;
}

}  // namespace vantrel
