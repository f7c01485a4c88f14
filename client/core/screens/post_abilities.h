#pragma once
// What the active post may do on the screens beyond their catalog buttons (action_catalog.h):
// change the school years, change the school's configuration, archive a post, manage the
// holiday sessions, export a list, read the pupils' accounts, give them optional fees, and what
// only the Direction does to a pupil's file. The screens ask for these flags instead of holding
// the permission behind each; the use cases still check the permission when the work is done.
//
// Fixed at build time; callable from any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

// The abilities, by the name the interface reads (camelCase, not a permission key):
//   changeYears            create, edit, activate, close and reopen years (years.write)
//   changeSchoolSettings   save the school's configuration (settings.write)
//   archivePosts           give a post the "archived" status (archives.execute)
//   manageHolidaySessions  create, close and reopen holiday sessions (holiday.sessions.manage)
//   exportLists            export a list (reports.read or exports.run)
//   readFinance            read a pupil's account and the finance screens (finance.read)
//   assignOptionalFees     give a pupil one of the year's optional fees (fees.write)
//   correctEnrollmentTypes change a pupil's enrollment type (the Direction's role)
//   deleteStudents         delete a pupil's file for good (the Direction's role)
// Each with whether a post of the role `roleKey` holding `permissions` (its effective
// permissions) has it, in this order.
std::vector<std::pair<std::string_view, bool>> postAbilities(
    std::string_view roleKey, const std::vector<std::string>& permissions);

// Whether such a post has the ability `name` (false for a name not above).
bool hasAbility(std::string_view name, std::string_view roleKey,
                const std::vector<std::string>& permissions);

}  // namespace vantrel
