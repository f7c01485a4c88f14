/*
 * Builds the program manager's list rows and plans program saves and archives as record upserts.
 * listRemotePrograms first gathers grading-profile names and the year's active classes per program
 * into maps, then makes one row per program of the school. planProgramSave and planProgramArchive
 * check a permission, look up the stored record through schoolProgram, write fields over its
 * stored data and return one upsert. saveRemoteProgram and archiveRemoteProgram take the open
 * school from the store, plan against its read view, and only then pass the changes to mutate.
 */
#include "classes/programs.h"

#include <unordered_map>

#include "access/guards.h"
#include "classes/class_records.h"
#include "grading/grading_profile.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// Returns the program only when the view holds it and it belongs to the school. A program of
// another school raises the same kProgramNotFound error, code "not_found", as a missing one.
RecordPtr schoolProgram(const ReadView& view, std::string_view schoolId,
                        std::string_view programId) {
  const RecordPtr record = view.record(kProgramRecord, programId);
  if (!record || !inSchool(*record, schoolId)) {
    throw UserError(std::string(kProgramNotFound), "not_found");
  }
  return record;
}

}  // namespace

std::vector<ProgramRow> listRemotePrograms(const ReadView& view, std::string_view schoolId,
                                           std::string_view yearId) {
  // Maps profile id to name. emplace keeps the first name if an id repeats.
  std::unordered_map<std::string, std::string> sectionNames;
  for (const GradingProfile& profile : listGradingProfiles(view, schoolId)) {
    sectionNames.emplace(profile.id, profile.name);
  }
  // Counts classes per program id. Classes with a blank programId are skipped, and the status must
  // equal "active" exactly.
  std::unordered_map<std::string, int64_t> activeGroups;
  for (const ClassRecord& record : yearClasses(view, schoolId, yearId)) {
    if (record.status == "active" && !record.programId.empty()) ++activeGroups[record.programId];
  }
  std::vector<ProgramRow> rows;
  // Each program record of the view is visited in view order, archived ones included. The school
  // is the only filter.
  for (const RecordPtr& record : view.records(kProgramRecord)) {
    if (!inSchool(*record, schoolId)) continue;
    const ProgramRecord program = readProgram(*record);
    ProgramRow row{.id = program.id,
                   .name = program.name,
                   .shortName = program.shortName,
                   .status = program.status};
    // A blank profile id leaves both optional fields empty, so they go out as null. An id with no
    // matching profile keeps the id but gets no name.
    if (!program.gradingProfileId.empty()) {
      row.gradingProfileId = program.gradingProfileId;
      const auto section = sectionNames.find(program.gradingProfileId);
      if (section != sectionNames.end()) row.profileName = section->second;
    }
    // A program with no active class keeps the default count of 0.
    const auto groups = activeGroups.find(program.id);
    if (groups != activeGroups.end()) row.activeGroupCount = groups->second;
    rows.push_back(std::move(row));
  }
  return rows;
}

ClassAreaChanges planProgramSave(const ReadView& view, std::string_view schoolId,
                                 const ProgramForm& form,
                                 const std::optional<ActivePostContext>& acting,
                                 RandomSource& random) {
  // The permission is checked first, before the form is read.
  requirePermission(acting, kClassesWrite);
  const std::string name = trimmed(form.name);
  if (name.empty()) throw UserError("Le nom du programme est obligatoire.", "invalid_form");
  const std::string givenId = trimmed(form.id);
  // A non-blank id must name a program of this school, or kProgramNotFound is raised. A blank id
  // means a new program with no stored data.
  const RecordPtr stored = givenId.empty() ? nullptr : schoolProgram(view, schoolId, givenId);

  // A blank profile defaults to the first one listGradingProfiles returns. If the school has none,
  // the field is stored as JSON null.
  std::string section = trimmed(form.gradingProfileId);
  if (section.empty()) {
    const std::vector<GradingProfile> sections = listGradingProfiles(view, schoolId);
    if (!sections.empty()) section = sections.front().id;
  }
  ClassAreaChanges planned;
  // Only a new program draws a fresh UUID from the random source. An existing one keeps its
  // trimmed id.
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  // Writing over the stored data keeps any keys this save does not touch. Because status is always
  // set to "active", saving an archived program makes it active again.
  Json data = storedDataOf(stored);
  writeField(data, "id", planned.id);
  writeField(data, "schoolId", std::string(schoolId));
  writeField(data, "gradingProfileId", section.empty() ? Json(nullptr) : Json(section));
  writeField(data, "name", name);
  writeField(data, "shortName", trimmed(form.shortName));
  writeField(data, "status", "active");
  planned.changes.push_back(upsertRecord(kProgramRecord, planned.id, std::move(data)));
  return planned;
}

ClassAreaChanges planProgramArchive(const ReadView& view, std::string_view schoolId,
                                    std::string_view programId,
                                    const std::optional<ActivePostContext>& acting) {
  // Archiving needs archives.execute, not the classes.write that saving needs.
  requirePermission(acting, kArchivesExecute);
  // The id is trimmed before lookup. Only status changes; every other stored field is kept.
  const RecordPtr record = schoolProgram(view, schoolId, trimmed(programId));
  Json data = storedDataOf(record);
  writeField(data, "status", "archived");
  ClassAreaChanges planned;
  // The id comes from the stored record's entityId, not from the caller's text.
  planned.id = std::string(record->entityId());
  planned.changes.push_back(upsertRecord(kProgramRecord, planned.id, std::move(data)));
  return planned;
}

std::string saveRemoteProgram(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const ProgramForm& form, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  // Planning reads the view and can throw before mutate, so a refused save writes nothing.
  ClassAreaChanges planned = planProgramSave(store.readView(), schoolId, form, acting, random);
  store.mutate(planned.changes);
  return planned.id;
}

void archiveRemoteProgram(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view programId) {
  const std::string schoolId = openSchoolOf(store);
  // Plan first, then mutate, the same order as the save.
  store.mutate(planProgramArchive(store.readView(), schoolId, programId, acting).changes);
}

Json toJson(const ProgramRow& row) {
  // An absent optional becomes JSON null rather than an empty string.
  const auto nullable = [](const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
  };
  return Json{{"id", row.id},
              {"grading_profile_id", nullable(row.gradingProfileId)},
              {"profile_name", nullable(row.profileName)},
              {"name", row.name},
              {"short_name", row.shortName},
              {"status", row.status},
              {"active_group_count", row.activeGroupCount}};
}

}  // namespace vantrel
