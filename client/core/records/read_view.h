#pragma once
// What screens see of the records: live records of a type, without the creations the
// service rejected, and — for a post limited to some sections — only what those sections
// may see.

#include <memory>
#include <set>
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

class ReadView {
 public:
  ReadView(RecordSet records, const std::vector<Failure>& failures,
           std::shared_ptr<const ScopeFilter> scope = nullptr);

  // The live, in-scope records of a type, in list order.
  std::vector<RecordPtr> records(std::string_view entityType) const;
  // One record of that view, or null.
  RecordPtr record(std::string_view entityType, std::string_view entityId) const;
  // The records of that view by entityId. The keys point into the records, which the map
  // holds.
  std::unordered_map<std::string_view, RecordPtr> recordMap(std::string_view entityType) const;

 private:
  bool hidden(const Record& record) const;

  RecordSet all_;
  std::set<RecordKey, std::less<>> rejectedCreations_;
  std::shared_ptr<const ScopeFilter> scope_;
};

}  // namespace vantrel
