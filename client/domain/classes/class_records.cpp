/*
 * Reads `class` and `program` records into structs with their defaults, and gathers what the class
 * screens need per year: the school's non-archived classes and the tuition plans by class. Each
 * amount is read as a number, rounded with llround, and becomes 0 when it is not finite.
 * yearTuitionPlans makes one pass over the fee plans; yearClasses makes one pass over the class
 * records. The school test, the cycle test and the label functions are shared with the list and
 * workspace code.
 */
#include "classes/class_records.h"

#include <cmath>

#include "records/accessors.h"
#include "support/french_text.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Only the empty string takes the fallback; text made only of spaces is kept as it is.
std::string orDefault(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

Json textOrNull(const std::string& text) {
  // Only "" becomes null; any other text, spaces included, stays text.
  return text.empty() ? Json(nullptr) : Json(text);
}

bool inSchool(const Record& record, std::string_view schoolId) {
  const std::string stored = dataText(record, {"schoolId"});
  // An empty data `schoolId` falls back to the record's own school, so a record is tested against
  // exactly one school id.
  return (stored.empty() ? std::string(record.schoolId()) : stored) == schoolId;
}

ClassRecord readClass(const Record& record) {
  const Json data = record.parsedData();
  ClassRecord read;
  read.id = std::string(record.entityId());
  // Uses the same precedence as inSchool, so a class kept by yearClasses carries the school it was
  // tested against.
  read.schoolId = orDefault(fieldText(data, {"schoolId"}), record.schoolId());
  read.schoolYearId = fieldText(data, {"schoolYearId"});
  read.name = fieldText(data, {"name"});
  read.cycle = fieldText(data, {"cycle"});
  read.level = fieldText(data, {"level"});
  read.gradingProfileId = fieldText(data, {"gradingProfileId"});
  read.programId = fieldText(data, {"programId"});
  read.groupKind = orDefault(fieldText(data, {"groupKind"}), "class");
  read.startsOn = fieldText(data, {"startsOn"});
  read.endsOn = fieldText(data, {"endsOn"});
  // Capacity stays none when it is absent, not finite, or below 1; 1.4 reads 1, and 2.5 reads 3
  // because llround rounds halves away from zero.
  if (dataValue(data, {"capacity"})) {
    const double capacity = fieldNumber(data, {"capacity"});
    if (std::isfinite(capacity) && capacity >= 1) read.capacity = std::llround(capacity);
  }
  // The keys are tried in order, so `teacherId` is used only when `mainTeacherId` is empty.
  read.mainTeacherId = fieldText(data, {"mainTeacherId", "teacherId"});
  read.roomId = fieldText(data, {"roomId"});
  read.roomName = fieldText(data, {"roomName"});
  const double tuition = fieldNumber(data, {"tuitionAmount"});
  read.tuitionAmount = std::isfinite(tuition) ? std::llround(tuition) : 0;
  // Non-object entries are skipped; unlike firstLineInstallments, a missing label stays "".
  if (const std::optional<Json> installments = dataValue(data, {"installments"});
      installments && installments->is_array()) {
    for (const Json& item : *installments) {
      if (!item.is_object()) continue;
      const double amount = fieldNumber(item, {"amount"});
      read.installments.push_back({fieldText(item, {"label"}),
                                   std::isfinite(amount) ? std::llround(amount) : 0,
                                   fieldText(item, {"dueOn"})});
    }
  }
  // Matches classStatusLabel, which also shows an empty status as "Active".
  read.status = orDefault(fieldText(data, {"status"}), "active");
  return read;
}

ProgramRecord readProgram(const Record& record) {
  const Json data = record.parsedData();
  return ProgramRecord{.id = std::string(record.entityId()),
                       .schoolId = orDefault(fieldText(data, {"schoolId"}), record.schoolId()),
                       .gradingProfileId = fieldText(data, {"gradingProfileId"}),
                       .name = fieldText(data, {"name"}),
                       .shortName = fieldText(data, {"shortName"}),
                       .status = orDefault(fieldText(data, {"status"}), "active")};
}

bool isSecondaryCycle(std::string_view cycle) {
  // For example, "  Premier cycle du secondaire " counts as secondary, while "Enseignement
  // secondaire" does not: it is neither equal to "secondaire" nor contains either phrase.
  const std::string lower = lowerFrench(trimmed(cycle));
  return lower == "secondaire" || lower.find("premier cycle") != std::string::npos ||
         lower.find("second cycle") != std::string::npos;
}

std::string classStatusLabel(std::string_view status) {
  // An empty status reads "Active", in line with readClass's default.
  if (status == "active" || status.empty()) return "Active";
  if (status == "closed") return "Clôturée";
  if (status == "archived") return "Archivée";
  return std::string(status);
}

std::string groupKindLabel(std::string_view groupKind) {
  if (groupKind == "cohort") return "Vague";
  if (groupKind == "promotion") return "Promotion";
  if (groupKind == "group") return "Groupe";
  // "class" and every unknown kind read "Classe".
  return "Classe";
}

std::string personName(const Json& data) {
  // When one name is missing, trimming drops the joining space; when both are missing, the result
  // is "".
  return trimmed(fieldText(data, {"lastName"}) + " " + fieldText(data, {"firstName"}));
}

namespace {

int64_t planAmount(const Json& data, const std::optional<Json>& items) {
  // A present `totalAmount` wins, even when it is 0; otherwise each line amount is rounded and
  // then summed: lines of 15000.4 and 20000.6 give 15000 + 20001 = 35001, and non-object lines add
  // 0.
  if (dataValue(data, {"totalAmount"})) {
    const double total = fieldNumber(data, {"totalAmount"});
    return std::isfinite(total) ? std::llround(total) : 0;
  }
  int64_t sum = 0;
  if (items && items->is_array()) {
    for (const Json& item : *items) {
      const double amount = item.is_object() ? fieldNumber(item, {"amount"}) : 0;
      if (std::isfinite(amount)) sum += std::llround(amount);
    }
  }
  return sum;
}

std::vector<ClassInstallment> firstLineInstallments(const std::optional<Json>& items) {
  std::vector<ClassInstallment> installments;
  // An empty list, or a first line that is not an object, gives no instalments.
  if (!items || !items->is_array() || items->empty() || !items->front().is_object()) {
    return installments;
  }
  const std::optional<Json> list = dataValue(items->front(), {"installments"});
  if (!list || !list->is_array()) return installments;
  size_t index = 0;
  for (const Json& item : *list) {
    // The index counts every entry, skipped ones included, so entries [object without label, 5,
    // object] are labelled "Échéance 1" and "Échéance 3".
    ++index;
    if (!item.is_object()) continue;
    const double amount = fieldNumber(item, {"amount"});
    installments.push_back(
        {orDefault(fieldText(item, {"label"}), "Échéance " + std::to_string(index)),
         std::isfinite(amount) ? std::llround(amount) : 0, fieldText(item, {"dueOn"})});
  }
  return installments;
}

}  // namespace

std::unordered_map<std::string, ClassTuitionPlans> yearTuitionPlans(const ReadView& view,
                                                                    std::string_view yearId) {
  std::unordered_map<std::string, ClassTuitionPlans> plans;
  for (const RecordPtr& plan : view.records(kFeePlanRecord)) {
    const Json data = plan->parsedData();
    const std::string kind = fieldText(data, {"kind"});
    // The year is read from `schoolYearId`, else `yearId`; a plan with no kind counts as tuition.
    if (fieldText(data, {"schoolYearId", "yearId"}) != yearId ||
        (!kind.empty() && kind != "tuition")) {
      continue;
    }
    // `classIds` and `classId` are merged, so a plan applies to every class either of them names.
    std::vector<std::string> classes = fieldList(data, {"classIds"});
    const std::string single = fieldText(data, {"classId"});
    if (!single.empty()) classes.push_back(single);
    const bool active = fieldText(data, {"status"}) == "active";
    const std::optional<Json> items = dataValue(data, {"items"});
    for (const std::string& classId : classes) {
      // The entry is created before the active test, so a class with only inactive plans is
      // present with hasActive false; that presence is what the list row uses to decide between
      // the plans' total and the class's own amount.
      ClassTuitionPlans& ofClass = plans[classId];
      if (!active) continue;
      ofClass.activeTotal += planAmount(data, items);
      // Only the first active plan in record order supplies the instalments; later active plans
      // add only to the total.
      if (!ofClass.hasActive) ofClass.installments = firstLineInstallments(items);
      ofClass.hasActive = true;
    }
  }
  return plans;
}

std::vector<ClassRecord> yearClasses(const ReadView& view, std::string_view schoolId,
                                     std::string_view yearId) {
  std::vector<ClassRecord> classes;
  for (const RecordPtr& record : view.records(kClassRecord)) {
    // The school is tested before readClass parses the whole record.
    if (!inSchool(*record, schoolId)) continue;
    ClassRecord read = readClass(*record);
    // Only archived classes leave; "closed" ones stay.
    if (read.schoolYearId != yearId || read.status == "archived") continue;
    classes.push_back(std::move(read));
  }
  return classes;
}

}  // namespace vantrel
