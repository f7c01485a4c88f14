/*
 * Table-driven check of resolveDeviceBinding: each case gives the open school, the bound school,
 * the assigned post and whether the records are fresh, and the whole expected decision is compared
 * through the defaulted operator==.
 */
#include "workstation/device_binding.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace device_binding_test {

TEST(DeviceBinding, TransitionsWhenASchoolIsOpenedOrRefreshed) {
  using Change = DeviceBindingDecision::Change;
  const AssignedPost secretariat{"p-sec", false};
  const AssignedPost direction{"p-dir", true};
  struct Case {
    std::string name;
    std::string open;
    std::string bound;
    std::optional<AssignedPost> assigned;
    bool fresh;
    DeviceBindingDecision expected;
  };
  // Both Direction cases expect kClear whether or not a binding is stored, and the two cases bound
  // to s1 with no assigned post differ only in freshness: true clears, false keeps.
  const std::vector<Case> cases = {
      {"no open school", "", "s1", secretariat, true, {"", Change::kKeep}},
      {"bound elsewhere", "s1", "s2", secretariat, true, {"", Change::kKeep}},
      {"assigned, not bound yet: bind", "s1", "", secretariat, true, {"p-sec", Change::kBind}},
      {"assigned and bound here", "s1", "s1", secretariat, false, {"p-sec", Change::kKeep}},
      {"assigned Direction post: unbind", "s1", "s1", direction, true, {"p-dir", Change::kClear}},
      {"Direction post, not bound", "s1", "", direction, true, {"p-dir", Change::kClear}},
      {"released at the service: unbind", "s1", "s1", std::nullopt, true, {"", Change::kClear}},
      {"local copy may be behind: keep", "s1", "s1", std::nullopt, false, {"", Change::kKeep}},
      {"neither bound nor assigned", "s1", "", std::nullopt, true, {"", Change::kKeep}},
  };
  for (const Case& c : cases) {
    // Streaming the case name labels which row failed, since every row runs in the same test.
    EXPECT_EQ(resolveDeviceBinding(c.open, c.bound, c.assigned, c.fresh), c.expected) << c.name;
  }
}

}  // namespace device_binding_test
}  // namespace vantrel
