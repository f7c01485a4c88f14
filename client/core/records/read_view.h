#pragma once
// What screens see of the records: live records of a type, without the creations the
// service rejected, and — for a post limited to some sections — only what those sections
// may see.

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/outbox.h"
#include "records/record_set.h"

namespace vantrel {

// Narrows the live records of one type to the active post's sections. The access area
// provides the implementation; no filter means no narrowing.
class ScopeFilter {
 public:
  virtual ~ScopeFilter() = default;
  // `records` are the live records of `entityType`; `all` is the whole set, for rules that
  // follow links (a student is seen through an enrollment in a class of the sections).
  virtual std::vector<RecordPtr> filter(std::string_view entityType, std::vector<RecordPtr> records,
                                        const RecordSet& all) const = 0;
};

class DerivedValues;

// Stands for what a view shows of one type: two views give equal snapshots only when they
// show the same records of it.
struct ViewSnapshot {
  std::shared_ptr<const void> records;
  std::shared_ptr<const ScopeFilter> scope;
  std::vector<std::string> rejectedCreations;  // the type's creations the service refused
  bool operator==(const ViewSnapshot&) const = default;
};

class ReadView {
 public:
  // `derived` keeps what read models compute from the records between views (null: computed
  // at each call).
  ReadView(RecordSet records, const std::vector<Failure>& failures,
           std::shared_ptr<const ScopeFilter> scope = nullptr,
           std::shared_ptr<DerivedValues> derived = nullptr);

  // The live, in-scope records of a type, in list order.
  std::vector<RecordPtr> records(std::string_view entityType) const;
  // One record of that view, or null.
  RecordPtr record(std::string_view entityType, std::string_view entityId) const;
  // The records of that view by entityId. The keys point into the records, which the map
  // holds.
  std::unordered_map<std::string_view, RecordPtr> recordMap(std::string_view entityType) const;

  // What this view shows of a type. A view narrowed to sections follows links between
  // types (a pupil is seen through his class), so there any change to the school counts.
  ViewSnapshot snapshotOf(std::string_view entityType) const;

  // The value `compute()` gives from the records of `types`, computed once and kept while
  // this view and the next ones show the same records of those types (derived_values.h).
  // `key` names the value and every argument `compute` reads besides the records.
  template <typename T, typename Compute>
  std::shared_ptr<const T> derived(const std::string& key,
                                   std::initializer_list<std::string_view> types,
                                   Compute&& compute) const;
  // The same, for a value that is cheaper to bring up to date than to compute again: when the
  // value last kept under `key` stands for other records, `update(last)` (a
  // shared_ptr<const T>) gives the new value from it, or null to have `compute()` run. The
  // value itself must remember which records it stands for (allRecords() and RecordSet::diff
  // tell what changed since).
  template <typename T, typename Compute, typename Update>
  std::shared_ptr<const T> derived(const std::string& key,
                                   std::initializer_list<std::string_view> types, Compute&& compute,
                                   Update&& update) const;

  // Every record of the school behind this view — tombstones, refused creations and records
  // outside the scope included — for values that follow what changed between two views; what
  // the view shows of a record is record()'s answer.
  const RecordSet& allRecords() const { return all_; }

 private:
  bool hidden(const Record& record) const;

  RecordSet all_;
  std::set<RecordKey, std::less<>> rejectedCreations_;
  std::shared_ptr<const ScopeFilter> scope_;
  std::shared_ptr<DerivedValues> derived_;
};

}  // namespace vantrel
