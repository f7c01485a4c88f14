/*
 * Plans the record changes for saving or archiving a class without writing anything. A refusal is
 * thrown as a UserError. A save writes the form's fields over the stored class data. It may also
 * return a tuition change beside the record changes. For a cohort ("wave") with no applicable
 * period, it adds a new period record. Archiving needs two rights and only sets the class's
 * status. archiveRemoteClass plans against the store's read view and hands the changes to mutate.
 */
#include "classes/class_changes.h"

#include <cmath>

#include "access/guards.h"
#include "classes/class_records.h"
#include "grading/grading_profile.h"
#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Amounts are rounded to whole numbers, so 1500.6 is stored as 1501. Labels and due dates are
// trimmed.
Json installmentsJson(const std::vector<ClassFormInstallment>& installments) {
  Json list = Json::array();
  for (const ClassFormInstallment& item : installments) {
    list.push_back({{"label", trimmed(item.label)},
                    {"amount", std::llround(item.amount)},
                    {"dueOn", trimmed(item.dueOn)}});
  }
  return list;
}

// Whether a period of the year applies to the wave: of its section or of every section, and
// of the wave itself or of every class.
bool waveHasPeriod(const ReadView& view, std::string_view yearId, std::string_view sectionId,
                   std::string_view classId) {
  // Every period record is scanned. An empty section or class on a period means it applies to all
  // of them, so a period with both empty counts for any wave of the year.
  for (const RecordPtr& period : view.records(kPeriodRecordType)) {
    const Json data = period->parsedData();
    if (fieldText(data, {"schoolYearId"}) != yearId) continue;
    const std::string section = fieldText(data, {"gradingProfileId"});
    const std::string periodClass = fieldText(data, {"classId"});
    if ((section.empty() || section == sectionId) &&
        (periodClass.empty() || periodClass == classId)) {
      return true;
    }
  }
  return false;
}

// The period gets a fresh id and position 1. Its section, name and dates are copied from the class
// data, with null for any missing key. It is open only when the year record exists and is active,
// and a draft otherwise.
RecordChange wavePeriod(const ReadView& view, std::string_view schoolId, std::string_view yearId,
                        const std::string& classId, const Json& wave, RandomSource& random) {
  const std::string id = newUuid(random);
  const RecordPtr year = view.record(kYearRecordType, yearId);
  const bool yearActive = year && dataText(*year, {"status"}) == "active";
  const auto copied = [&wave](const char* key) {
    return wave.contains(key) ? wave[key] : Json(nullptr);
  };
  return upsertRecord(kPeriodRecordType, id,
                      Json{{"id", id},
                           {"schoolId", std::string(schoolId)},
                           {"schoolYearId", std::string(yearId)},
                           {"gradingProfileId", copied("gradingProfileId")},
                           {"classId", classId},
                           {"name", copied("name")},
                           {"position", 1},
                           {"startsOn", copied("startsOn")},
                           {"endsOn", copied("endsOn")},
                           {"status", yearActive ? "open" : "draft"}});
}

// Installments are compared position by position, so the same installments in another order count
// as a change. Amounts are compared exactly, and label and date only after trimming.
bool tuitionDiffers(const ClassForm& before, const ClassForm& after) {
  if (before.tuitionAmount != after.tuitionAmount ||
      before.installments.size() != after.installments.size()) {
    return true;
  }
  for (size_t k = 0; k < before.installments.size(); ++k) {
    const ClassFormInstallment& a = before.installments[k];
    const ClassFormInstallment& b = after.installments[k];
    if (trimmed(a.label) != trimmed(b.label) || a.amount != b.amount ||
        trimmed(a.dueOn) != trimmed(b.dueOn)) {
      return true;
    }
  }
  return false;
}

// A class that does not exist and one of another school are refused in the same way, as not found.
RecordPtr schoolClass(const ReadView& view, std::string_view schoolId, std::string_view classId) {
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record || !inSchool(*record, schoolId)) {
    throw UserError(std::string(kClassNotFound), "not_found");
  }
  return record;
}

}  // namespace

ClassSaveChanges planClassSave(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const ClassForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random) {
  // Refusals come in this order: the classes.write right, then a school with no cycle to choose,
  // then the first message of the form's validation.
  requirePermission(acting, kClassesWrite);
  const std::vector<ClassFormSection> sections = classFormSections(view, schoolId);
  if (cycleChoices(sections).empty()) {
    throw UserError(std::string(kNoCycleChoice), "no_cycle_choice");
  }
  const std::vector<std::string> messages = validateClassForm(form);
  if (!messages.empty()) throw UserError(messages.front(), std::string(kInvalidClassFormCode));

  const std::string givenId = trimmed(form.id);
  // A given id must already name a class of this school, so a save never creates a class under an
  // id the form chose.
  const RecordPtr stored = givenId.empty() ? nullptr : schoolClass(view, schoolId, givenId);

  ClassSaveChanges planned;
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  // The tuition the form was given, to tell whether the user changed it.
  ClassForm storedTuition;
  // A new class compares the form with a default ClassForm.
  if (stored) storedTuition = classFormData(view, schoolId, givenId, yearId, "", "");
  const std::string formYear = trimmed(form.yearId);
  const std::string classYear = formYear.empty() ? std::string(yearId) : formYear;
  std::string section = trimmed(form.gradingProfileId);
  // A blank section falls back to the first section classFormSections returns. It stays blank only
  // when there is none.
  if (section.empty() && !sections.empty()) section = sections.front().id;
  const std::string groupKind = form.groupKind.empty() ? "class" : trimmed(form.groupKind);
  ClassForm placed = form;
  placed.gradingProfileId = section;
  // Only a class found to be secondary keeps a main teacher; any other class has mainTeacherId
  // written as null.
  const bool secondary = isSecondaryClassForm(view, schoolId, placed);

  Json data = storedDataOf(stored);
  writeField(data, "id", planned.id);
  writeField(data, "schoolId", std::string(schoolId));
  writeField(data, "schoolYearId", classYear);
  writeField(data, "name", trimmed(form.name));
  writeField(data, "cycle", trimmed(form.cycle));
  writeField(data, "level", trimmed(form.level));
  writeField(data, "roomId", textOrNull(trimmed(form.roomId)));
  writeField(data, "capacity", form.capacity ? Json(std::llround(*form.capacity)) : Json(nullptr));
  // An older `teacherId` would be read in place of a cleared main teacher.
  data.erase("teacherId");
  data.erase("teacher_id");
  writeField(data, "mainTeacherId",
             secondary ? textOrNull(trimmed(form.mainTeacherId)) : Json(nullptr));
  writeField(data, "tuitionAmount", std::llround(form.tuitionAmount));
  writeField(data, "installments", installmentsJson(form.installments));
  writeField(data, "gradingProfileId", textOrNull(section));
  writeField(data, "programId", textOrNull(trimmed(form.programId)));
  writeField(data, "groupKind", groupKind);
  writeField(data, "startsOn", textOrNull(trimmed(form.startsOn)));
  writeField(data, "endsOn", textOrNull(trimmed(form.endsOn)));
  // Every save writes active, including over a stored archived status.
  writeField(data, "status", "active");

  // A tuition change is returned only when the tuition differs and either the new or the stored
  // amount is above zero. Editing installments while both amounts are 0 returns none.
  if (tuitionDiffers(storedTuition, form) &&
      (form.tuitionAmount > 0 || storedTuition.tuitionAmount > 0)) {
    planned.tuition = ClassTuitionChange{.classId = planned.id,
                                         .yearId = classYear,
                                         .amount = form.tuitionAmount,
                                         .installments = form.installments};
  }
  const bool wave = groupKind == "cohort";
  // The class change always comes first, ahead of the wave's period.
  planned.changes.push_back(upsertRecord(kClassRecord, planned.id, data));
  // The period check uses the class's own year and section, and the class's id as it will be
  // saved.
  if (wave && !waveHasPeriod(view, classYear, section, planned.id)) {
    planned.changes.push_back(wavePeriod(view, schoolId, classYear, planned.id, data, random));
  }
  return planned;
}

ClassAreaChanges planClassArchive(const ReadView& view, std::string_view schoolId,
                                  std::string_view classId,
                                  const std::optional<ActivePostContext>& acting) {
  // Both rights are required, classes.write and then archives execution, each checked in turn.
  requirePermission(acting, kClassesWrite);
  requirePermission(acting, kArchivesExecute);
  const RecordPtr record = schoolClass(view, schoolId, trimmed(classId));
  Json data = storedDataOf(record);
  writeField(data, "status", "archived");
  ClassAreaChanges planned;
  // The id is taken from the stored record rather than from the trimmed argument.
  planned.id = std::string(record->entityId());
  planned.changes.push_back(upsertRecord(kClassRecord, planned.id, std::move(data)));
  return planned;
}

void archiveRemoteClass(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                        std::string_view classId) {
  const std::string schoolId = openSchoolOf(store);
  // The changes are handed to mutate with no data-changed scope argument.
  store.mutate(planClassArchive(store.readView(), schoolId, classId, acting).changes);
}

}  // namespace vantrel
