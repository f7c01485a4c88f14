#pragma once
// The class list (CLA-001, the `classes.list` data port) and the class choices of the other
// screens. The list holds the selected year's classes that are not archived, each with its
// main teacher, room, program, enrolled students and yearly tuition, in class order
// (class_order.h); the generic list query (screens/list_query.h) searches a class's name and
// level (accents and case ignored) and filters its cycle.
//
// Pure functions of the read view, which is already narrowed to the acting post's sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_records.h"
#include "records/read_view.h"
#include "screens/list_query.h"
#include "screens/screen_specification.h"
#include "support/json.h"

namespace vantrel {

// One row of the class list.
struct ClassListRow {
  std::string id;
  std::string name;
  std::string cycle;
  std::string level;
  std::optional<int64_t> capacity;  // none when absent or 0
  std::string status;
  std::optional<std::string> teacherName;  // the main teacher, "Nom Prénom"
  std::optional<std::string> roomName;
  int64_t studentCount = 0;  // the class's "active" enrollments of the year
  // The sum of the year's active tuition fee plans of the class when the year has a tuition
  // plan for it (an active one or not), else the class's own `tuitionAmount`.
  int64_t tuitionAmount = 0;
  std::optional<std::string> gradingProfileId;
  std::optional<std::string> programId;
  std::optional<std::string> programName;
  std::string groupKind;
  std::optional<std::string> startsOn;
  std::optional<std::string> endsOn;
  // Kept for the class file, not part of the row's wire form.
  std::string schoolYearId;
  std::optional<std::string> teacherId;
  std::optional<std::string> roomId;
};

// The cycle test (isSecondaryCycle) of a row.
bool isSecondary(const ClassListRow& row);
// round(100 × students ÷ capacity), at most 100; none without a capacity.
std::optional<int64_t> occupancy(const ClassListRow& row);

// The rows of the year's classes that are not archived, in class order.
std::vector<ClassListRow> listRemoteClasses(const ReadView& view, std::string_view schoolId,
                                            std::string_view yearId);

// The row of one class of the school whatever its status or year; none for an unknown class.
std::optional<ClassListRow> classRow(const ReadView& view, std::string_view schoolId,
                                     std::string_view classId);

struct ClassListPage {
  std::vector<ClassListRow> rows;
  ListSlice slice;
};

// The page `query` asks for: search over name and level, filter "cycle" (the stored cycle
// equals the value).
ClassListPage queryClassesList(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const ListQuery& query);

// The export's columns: "Classe", "Cycle", "Niveau", "Programme", "Type de groupe",
// "Responsable", "Salle", "Élèves", "Capacité", "Scolarité", "Début", "Fin", "Statut".
std::vector<TableColumn> classesExportColumns();
// Every class the query's search and filter keep, as cells keyed by those columns.
std::vector<Json> classesListExportRows(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, const ListQuery& query);

// A class to choose ("Classe" for a class without a name).
struct ClassChoice {
  std::string id;
  std::string label;
  std::string level;
};

// The year's active classes in class order (classes.choices).
std::vector<ClassChoice> classChoices(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId);

// The row's wire form: {id, name, cycle, level, capacity, status, teacher_name, room_name,
// student_count, tuition_amount, grading_profile_id, program_id, program_name, group_kind,
// starts_on, ends_on, is_secondary, occupancy}; absent values null.
Json toJson(const ClassListRow& row);

}  // namespace vantrel
