#pragma once
// The subject catalog: the `subject` records as the subject screens read them, the subject
// form with its checks, and its writes (save, archive). An archived subject leaves the catalog
// and the course choices; the courses that teach it keep it.
//
// The writes come as planner and operation, as teacher_changes.h describes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "years/year_changes.h"

namespace vantrel {

inline constexpr std::string_view kDefaultCycleScope = "Tous les cycles";
inline constexpr std::string_view kDefaultSubjectColor = "#0d8a7d";

// A subject row of the catalog.
struct SubjectRow {
  std::string id;
  std::string name;
  std::string shortName;
  std::string cycleScope;  // "Tous les cycles" when blank
  double defaultScale = 20;
  double defaultCoefficient = 1;
  std::string color;   // "#0d8a7d" when blank
  std::string status;  // "active" when blank
  // The year's courses of the subject, archived ones included, and their mean coefficient.
  int64_t courseCount = 0;
  std::optional<double> averageCoefficient;
};

// The subject row of a stored subject, with its figures among `yearCourseRecords` (the data
// of every course of the year, archived ones included).
SubjectRow subjectRow(const Record& subject, const std::vector<Json>& yearCourseRecords);

// The non-archived subjects, in record order, with their figures in the year.
std::vector<SubjectRow> listSubjectRows(const ReadView& view, std::string_view yearId);

// The data of every course of the year, archived ones included, in record order.
std::vector<Json> yearCourseRecords(const ReadView& view, std::string_view yearId);

// {id, name, short_name, cycle_scope, default_scale, default_coefficient, status,
// course_count, average_coefficient (null without course)}.
Json toJson(const SubjectRow& row);

// The subject form ("Nouvelle matière" / "Modifier la matière"). A scale or coefficient that
// is no number reads as 0, which the checks refuse.
struct SubjectForm {
  std::string id;  // empty for a new subject
  std::string schoolId;
  std::string name;
  std::string shortName;
  std::string cycleScope = std::string(kDefaultCycleScope);
  double defaultScale = 20;
  double defaultCoefficient = 1;
  std::string color = std::string(kDefaultSubjectColor);
  std::string status = "active";
  int64_t version = 0;

  bool operator==(const SubjectForm&) const = default;
};

// In this order: blank name; blank cycle; a scale that is not a number > 0; a default
// coefficient that is not a number > 0.
std::vector<std::string> validateSubjectForm(const SubjectForm& form);

// The form of a stored subject, or the blank form when `subjectId` is empty; "Matière
// introuvable." for a subject the view does not have.
SubjectForm subjectFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view subjectId);

Json toJson(const SubjectForm& form);
SubjectForm subjectFormFromJson(const Json& json);

// subjects.write; the first message of validateSubjectForm; "Matière introuvable." for a form
// naming a subject the view does not have. Writes the stored data with `id`, `schoolId`,
// trimmed `name` and `shortName`, `cycleScope`, `defaultScale`, `defaultCoefficient`,
// `color` and `status` "active".
PlannedChanges planSubjectSave(const ReadView& view, std::string_view schoolId,
                               const SubjectForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random);

// subjects.write and archives.execute; "Matière introuvable."; writes `status` "archived".
std::vector<RecordChange> planSubjectArchive(const ReadView& view, std::string_view subjectId,
                                             const std::optional<ActivePostContext>& acting);

std::string saveRemoteSubject(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const SubjectForm& form, RandomSource& random);
void archiveRemoteSubject(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view subjectId);

}  // namespace vantrel
