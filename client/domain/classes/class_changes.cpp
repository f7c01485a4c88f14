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

RecordPtr schoolClass(const ReadView& view, std::string_view schoolId, std::string_view classId) {
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record || !inSchool(*record, schoolId)) {
    throw UserError(std::string(kClassNotFound), "not_found");
  }
  return record;
}

}  // namespace

ClassAreaChanges planClassSave(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const ClassForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random) {
  requirePermission(acting, kClassesWrite);
  const std::vector<ClassFormSection> sections = classFormSections(view, schoolId);
  if (cycleChoices(sections).empty()) {
    throw UserError(std::string(kNoCycleChoice), "no_cycle_choice");
  }
  const std::vector<std::string> messages = validateClassForm(form);
  if (!messages.empty()) throw UserError(messages.front(), std::string(kInvalidClassFormCode));

  const std::string givenId = trimmed(form.id);
  const RecordPtr stored = givenId.empty() ? nullptr : schoolClass(view, schoolId, givenId);

  ClassAreaChanges planned;
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  const std::string formYear = trimmed(form.yearId);
  const std::string classYear = formYear.empty() ? std::string(yearId) : formYear;
  std::string section = trimmed(form.gradingProfileId);
  if (section.empty() && !sections.empty()) section = sections.front().id;
  const std::string groupKind = form.groupKind.empty() ? "class" : trimmed(form.groupKind);
  ClassForm placed = form;
  placed.gradingProfileId = section;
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
  writeField(data, "status", "active");

  // The class tariff (registration, re-registration and tuition plans of the class) joins
  // this batch here once it is written from the class form: when the tuition or its
  // instalments differ from the stored ones and a tuition is involved, its plans are written
  // with the class, and a change that concerns students already charged is answered with the
  // question "Appliquer la nouvelle scolarité ?". Until then the class carries its tuition.
  const bool wave = groupKind == "cohort";
  planned.changes.push_back(upsertRecord(kClassRecord, planned.id, data));
  if (wave && !waveHasPeriod(view, classYear, section, planned.id)) {
    planned.changes.push_back(wavePeriod(view, schoolId, classYear, planned.id, data, random));
  }
  return planned;
}

ClassAreaChanges planClassArchive(const ReadView& view, std::string_view schoolId,
                                  std::string_view classId,
                                  const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kClassesWrite);
  requirePermission(acting, kArchivesExecute);
  const RecordPtr record = schoolClass(view, schoolId, trimmed(classId));
  Json data = storedDataOf(record);
  writeField(data, "status", "archived");
  ClassAreaChanges planned;
  planned.id = std::string(record->entityId());
  planned.changes.push_back(upsertRecord(kClassRecord, planned.id, std::move(data)));
  return planned;
}

std::string saveRemoteClass(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view yearId, const ClassForm& form, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  ClassAreaChanges planned =
      planClassSave(store.readView(), schoolId, yearId, form, acting, random);
  store.mutate(planned.changes);
  return planned.id;
}

void archiveRemoteClass(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                        std::string_view classId) {
  const std::string schoolId = openSchoolOf(store);
  store.mutate(planClassArchive(store.readView(), schoolId, classId, acting).changes);
}

}  // namespace vantrel
