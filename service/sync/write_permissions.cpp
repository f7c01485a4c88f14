/*
 * Maps each entity type to the permissions, any one of which lets a non-Direction post write it,
 * and names the two types reserved to the Direction. The table is built on first use and scanned
 * in order by writePermissionsFor. mayWrite checks isDirectionOnlyType before consulting the
 * table, and a type found in neither gets an empty span, which only a Direction post gets past.
 */
#include "sync/write_permissions.h"

#include <array>
#include <vector>

namespace vantrel::service {
namespace {

struct Entry {
  std::string_view type;
  std::vector<std::string_view> permissions;
};

// A function-local static, so the table is initialised once, thread-safely, on the first call and
// lives for the whole program; the spans handed out point into it.
const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = {
      {"school", {"settings.write"}},
      {"grading_profile", {"settings.write"}},
      {"evaluation_type", {"settings.write"}},
      {"bulletin_template", {"settings.write", "bulletins.manage"}},
      {"school_year", {"years.write"}},
      {"period", {"years.write", "settings.write"}},
      {"program", {"classes.write"}},
      {"class", {"classes.write"}},
      {"student", {"students.write"}},
      {"student_observation", {"students.write", "discipline.write"}},
      {"student_document", {"students.write"}},
      {"student_enrollment", {"enrollments.write", "students.write"}},
      {"subject", {"subjects.write"}},
      {"teacher", {"teachers.write"}},
      {"teacher_document", {"teachers.write"}},
      {"course", {"courses.write", "subjects.write"}},
      {"course_chapter", {"courses.write", "grades.write"}},
      {"timetable_session", {"courses.write", "classes.write"}},
      {"evaluation", {"grades.write"}},
      {"grade_entry", {"grades.write"}},
      {"period_lock", {"grades.review", "bulletins.manage"}},
      {"bulletin_appraisal", {"bulletins.manage", "grades.write"}},
      {"bulletin_run", {"bulletins.manage"}},
      {"generated_document", {"bulletins.manage", "exports.run", "receipts.download"}},
      {"fee_plan", {"fees.write"}},
      {"class_fee_plan", {"fees.write"}},
      {"student_fee_assignment", {"fees.write", "enrollments.write"}},
      {"payment", {"payments.write"}},
      {"cash_session", {"cash.manage"}},
      {"expense", {"expenses.write"}},
      {"reminder_campaign", {"payments.write", "finance.read"}},
      {"attendance_event", {"attendance.write"}},
      {"discipline_event", {"discipline.write"}},
      {"holiday_session", {"holiday.sessions.manage"}},
      {"holiday_class", {"holiday.classes.write"}},
      {"holiday_subject", {"holiday.grades.write", "holiday.classes.write"}},
      {"holiday_enrollment", {"holiday.enrollments.write"}},
      {"holiday_grade", {"holiday.grades.write"}},
      {"holiday_payment", {"holiday.payments.write"}},
  };
  return entries;
}

}  // namespace

std::span<const std::string_view> writePermissionsFor(std::string_view entityType) {
  for (const auto& entry : table()) {
    // Linear scan over the 39 entries, first match wins; the span views the entry's vector.
    if (entry.type == entityType) return entry.permissions;
  }
  return {};
}

// Exact match on two names; in push, these types also raise the school's scope_version.
bool isDirectionOnlyType(std::string_view entityType) {
  return entityType == "post_account" || entityType == "role_permissions";
}

}  // namespace vantrel::service
