/*
 * Checks that ReadView::derived reuses a value kept in a shared DerivedValues only while the
 * snapshots of the types it reads are unchanged, counting how often the computation runs. It also
 * checks that the cache forgets the oldest keys past its limit.
 */
#include "records/derived_values.h"

#include <gtest/gtest.h>

#include "records/record_for_test.h"

namespace vantrel {
namespace derived_values_test {

// Narrows nothing, but makes the view one of a post limited to sections.
class KeepEverything final : public ScopeFilter {
 public:
  // Returns the records unchanged; the view still counts as filtered by a scope.
  std::vector<RecordPtr> filter(std::string_view, std::vector<RecordPtr> records,
                                const RecordSet&) const override {
    return records;
  }
};

// Gives a new set from base with one more record, whose amount is 1, under the given type and id.
RecordSet edited(const RecordSet& base, const std::string& type, const std::string& id) {
  RecordSet::Editor editor(base);
  editor.put(recordForTest(type, id, {{"amount", 1}}));
  return editor.finish();
}

// A failure on an operation with base version 0, which the steps use to hide the payment it names.
Failure rejectedCreation(const std::string& type, const std::string& id) {
  Failure failure;
  failure.operation.entityType = type;
  failure.operation.entityId = id;
  failure.operation.baseVersion = 0;
  return failure;
}

// A value derived from the payments is computed again exactly when what the view shows of
// the payments changes.
TEST(DerivedValues, KeptWhileTheTypesItReadsShowTheSameRecords) {
  const auto cache = std::make_shared<DerivedValues>();
  int computed = 0;
  const auto paymentCount = [&](const ReadView& view) {
    return *view.derived<size_t>("payments", {"payment"}, [&] {
      ++computed;
      return view.records("payment").size();
    });
  };
  const RecordSet first = RecordSet::from(
      {recordForTest("payment", "p1", {{"amount", 5}}), recordForTest("class", "c1", {})});
  const auto scope = std::make_shared<KeepEverything>();

  struct Step {
    const char* what;
    ReadView view;
    size_t count;
    int computedSoFar;
  };
  const RecordSet morePayments = edited(first, "payment", "p2");
  // Each step gives the payment count expected and the running number of computations. A class
  // change alone reuses the value (still 1), while an added payment, a refused creation and adding
  // a scope each compute again. With the scope, a class change is also expected to compute again
  // (5).
  const Step steps[] = {
      {"first asked", ReadView(first, {}, nullptr, cache), 1, 1},
      {"asked again on a new view of the same records", ReadView(first, {}, nullptr, cache), 1, 1},
      {"another type changed", ReadView(edited(first, "class", "c2"), {}, nullptr, cache), 1, 1},
      {"a payment added", ReadView(morePayments, {}, nullptr, cache), 2, 2},
      {"a payment's creation refused",
       ReadView(morePayments, {rejectedCreation("payment", "p2")}, nullptr, cache), 1, 3},
      {"a view narrowed to sections", ReadView(morePayments, {}, scope, cache), 2, 4},
      {"narrowed, another type changed",
       ReadView(edited(morePayments, "class", "c3"), {}, scope, cache), 2, 5},
      {"without a cache, computed each time", ReadView(first, {}, nullptr, nullptr), 1, 6},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(paymentCount(step.view), step.count);
    EXPECT_EQ(computed, step.computedSoFar);
  }
}

TEST(DerivedValues, KeepsTheLatestComputationsOnly) {
  DerivedValues cache;
  const ReadView view(RecordSet(), {});
  const std::vector<ViewSnapshot> snapshots = {view.snapshotOf("payment")};
  // Three hundred keys exceed the limit of 256, so the earliest keys are dropped one per keep.
  for (int k = 0; k < 300; ++k) {
    cache.keep("value " + std::to_string(k), snapshots, std::make_shared<int>(k));
  }
  EXPECT_EQ(cache.find("value 0", snapshots), nullptr);
  ASSERT_NE(cache.find("value 299", snapshots), nullptr);
  EXPECT_EQ(*std::static_pointer_cast<const int>(cache.find("value 299", snapshots)), 299);
}

}  // namespace derived_values_test
}  // namespace vantrel
