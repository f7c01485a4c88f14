#pragma once
// The `class` and `program` records as the classes screens read them, and the few words and
// tests every reader of a class shares: the cycle test that tells a secondary class, the
// status labels, a person's display name.
//
// Pure readers over record data (records/accessors.h: camelCase, then snake_case). A class
// belongs to a year through `schoolYearId`; an archived class stays readable (its file stays
// reachable) but leaves every list and choice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/permissions.h"
#include "records/read_view.h"
#include "support/json.h"
#include "teaching/teaching_records.h"

namespace vantrel {

inline constexpr std::string_view kProgramRecord = "program";
inline constexpr std::string_view kStudentRecord = "student";
inline constexpr std::string_view kFeePlanRecord = "fee_plan";
inline constexpr std::string_view kPaymentRecord = "payment";

inline constexpr std::string_view kClassesRead = "classes.read";
inline constexpr std::string_view kClassesWrite = "classes.write";

// One tuition instalment stored with a class.
struct ClassInstallment {
  std::string label;
  int64_t amount = 0;
  std::string dueOn;  // "" when absent

  bool operator==(const ClassInstallment&) const = default;
};

// A `class` record read with its defaults.
struct ClassRecord {
  std::string id;
  std::string schoolId;
  std::string schoolYearId;
  std::string name;
  std::string cycle;
  std::string level;
  std::string gradingProfileId;
  std::string programId;
  std::string groupKind;  // "class" when blank
  std::string startsOn;   // "" when absent
  std::string endsOn;
  std::optional<int64_t> capacity;  // none when absent, not a number or below 1
  std::string mainTeacherId;        // `mainTeacherId`, else `teacherId`
  std::string roomId;
  std::string roomName;
  int64_t tuitionAmount = 0;
  std::vector<ClassInstallment> installments;
  std::string status;  // "active" when blank
};

ClassRecord readClass(const Record& record);

// A `program` record read with its defaults.
struct ProgramRecord {
  std::string id;
  std::string schoolId;
  std::string gradingProfileId;
  std::string name;
  std::string shortName;
  std::string status;  // "active" when blank
};

ProgramRecord readProgram(const Record& record);

// The tuition fee plans of one class in a year: `fee_plan` records of the year of kind
// "tuition" (or of no kind) whose `classIds` (or `classId`) name the class.
struct ClassTuitionPlans {
  bool hasActive = false;
  // The sum of the active plans' amounts: `totalAmount`, else the sum of their lines.
  int64_t activeTotal = 0;
  // The instalments of the first line of the first active plan.
  std::vector<ClassInstallment> installments;
};

// The year's tuition plans by class id; a class without any plan, active or not, is absent.
std::unordered_map<std::string, ClassTuitionPlans> yearTuitionPlans(const ReadView& view,
                                                                    std::string_view yearId);

// The cycle test of the lists and the class file: the cycle, trimmed and lower-cased, is
// "secondaire" or contains "premier cycle" or "second cycle".
bool isSecondaryCycle(std::string_view cycle);

// "Active", "Clôturée", "Archivée"; another status as stored.
std::string classStatusLabel(std::string_view status);

// "Classe", "Vague", "Promotion", "Groupe" for the group kinds.
std::string groupKindLabel(std::string_view groupKind);

// The last name, a space, the first name(s), trimmed ("Bello Aïcha"); "" without names.
std::string personName(const Json& data);

// The classes of the school's year that are not archived, in record order.
std::vector<ClassRecord> yearClasses(const ReadView& view, std::string_view schoolId,
                                     std::string_view yearId);

// The text, or null when it is blank.
Json textOrNull(const std::string& text);

// Whether a record belongs to the school: its data's `schoolId`, else the record's own.
bool inSchool(const Record& record, std::string_view schoolId);

}  // namespace vantrel
