/*
 * Builds the rows of a year's class list, its query page, its export and the class picker choices.
 * Each row combines a class record with figures drawn from teachers, programs, enrollments and fee
 * plans. Those figures are gathered once per year into a ListContext kept with the view's derived
 * values, so each row is built from its class record plus lookups into that context.
 * listRemoteClasses makes and sorts the rows; queryClassesList and classesListExportRows run the
 * list query over each row's name, level and cycle. toJson adds the secondary flag and the
 * occupancy computed from each row.
 */
#include "classes/class_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "classes/class_order.h"
#include "records/accessors.h"
#include "records/derived_values.h"

namespace vantrel {
namespace {

// Empty text becomes none, so the JSON shows null rather than an empty string.
std::optional<std::string> present(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Both overloads map an empty optional to JSON null.
Json nullable(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

template <typename Number>
Json nullable(const std::optional<Number>& number) {
  return number ? Json(*number) : Json(nullptr);
}

// What the rows of one year need from the other records, read once per list.
struct ListContext {
  std::unordered_map<std::string, std::string> teacherNames;  // teacher id → "Nom Prénom"
  std::unordered_map<std::string, std::string> programNames;
  std::unordered_map<std::string, int64_t> studentCounts;  // class id → active enrollments
  // class id → the sum of its active tuition plans; present when the year has a tuition
  // plan for the class, whatever its status.
  std::unordered_map<std::string, int64_t> planTuition;
};

// Kept with the snapshots of the types it reads (records/derived_values.h): a list page or a
// class file reads it again only after one of them changed.
std::shared_ptr<const ListContext> readContext(const ReadView& view, std::string_view yearId) {
  // The key carries the year, so each year keeps its own context; the listed record types are the
  // ones whose change causes it to be rebuilt.
  return view.derived<ListContext>(
      "classes.listContext:" + std::string(yearId),
      {kTeacherRecord, kProgramRecord, kEnrollmentRecord, kFeePlanRecord}, [&] {
        ListContext context;
        // Teachers and programs are not filtered by school here; rows look up only the ids their
        // own class names.
        for (const RecordPtr& teacher : view.records(kTeacherRecord)) {
          context.teacherNames.emplace(std::string(teacher->entityId()),
                                       personName(teacher->parsedData()));
        }
        for (const RecordPtr& program : view.records(kProgramRecord)) {
          context.programNames.emplace(std::string(program->entityId()),
                                       dataText(*program, {"name"}));
        }
        for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
          const Json data = enrollment->parsedData();
          // Only this year's active enrollments count, grouped by class id.
          if (fieldText(data, {"schoolYearId"}) != yearId ||
              fieldText(data, {"status"}) != "active") {
            continue;
          }
          ++context.studentCounts[fieldText(data, {"classId"})];
        }
        for (const auto& [classId, plans] : yearTuitionPlans(view, yearId)) {
          // Every class with a plan entry gets a value, even when its active total is 0.
          context.planTuition[classId] = plans.activeTotal;
        }
        return context;
      });
}

// Copies the class fields and fills in teacher, program, head count and tuition from the context;
// a lookup that finds nothing leaves the name none and the count 0.
ClassListRow rowOf(const ClassRecord& record, const ListContext& context) {
  ClassListRow row;
  row.id = record.id;
  row.name = record.name;
  row.cycle = record.cycle;
  row.level = record.level;
  row.capacity = record.capacity;
  row.status = record.status;
  // The teacher id is kept even when no teacher record matches; the name is set only for a teacher
  // who is found and whose name is not empty.
  if (!record.mainTeacherId.empty()) {
    row.teacherId = record.mainTeacherId;
    const auto teacher = context.teacherNames.find(record.mainTeacherId);
    if (teacher != context.teacherNames.end()) row.teacherName = present(teacher->second);
  }
  row.roomId = present(record.roomId);
  row.roomName = present(record.roomName);
  const auto count = context.studentCounts.find(record.id);
  row.studentCount = count == context.studentCounts.end() ? 0 : count->second;
  const auto plans = context.planTuition.find(record.id);
  // A year plan entry overrides the class's own amount, as in classFormData, so the list and the
  // form show the same tuition.
  row.tuitionAmount = plans == context.planTuition.end() ? record.tuitionAmount : plans->second;
  row.gradingProfileId = present(record.gradingProfileId);
  row.programId = present(record.programId);
  if (!record.programId.empty()) {
    const auto program = context.programNames.find(record.programId);
    if (program != context.programNames.end()) row.programName = present(program->second);
  }
  row.groupKind = record.groupKind;
  row.startsOn = present(record.startsOn);
  row.endsOn = present(record.endsOn);
  row.schoolYearId = record.schoolYearId;
  return row;
}

std::vector<ListEntry> entriesOf(const std::vector<ClassListRow>& rows) {
  std::vector<ListEntry> entries;
  entries.reserve(rows.size());
  for (const ClassListRow& row : rows) {
    // Search covers name and level; cycle is passed as a field the query can match on.
    entries.push_back({.searchTexts = {row.name, row.level}, .fields = {{"cycle", row.cycle}}});
  }
  return entries;
}

}  // namespace

// Secondary status here comes from the cycle text alone, not from the section.
bool isSecondary(const ClassListRow& row) {
  return isSecondaryCycle(row.cycle);
}

// None without a positive capacity. Example: 33 students in 40 places give 82.5, rounded to 83; 45
// in 40 give 113, capped at 100.
std::optional<int64_t> occupancy(const ClassListRow& row) {
  if (!row.capacity || *row.capacity <= 0) return std::nullopt;
  const int64_t percent = std::llround(100.0 * static_cast<double>(row.studentCount) /
                                       static_cast<double>(*row.capacity));
  return std::min<int64_t>(percent, 100);
}

std::vector<ClassListRow> listRemoteClasses(const ReadView& view, std::string_view schoolId,
                                            std::string_view yearId) {
  // Read once before the loop, so every row shares one context.
  const std::shared_ptr<const ListContext> context = readContext(view, yearId);
  std::vector<ClassListRow> rows;
  for (const ClassRecord& record : yearClasses(view, schoolId, yearId)) {
    rows.push_back(rowOf(record, *context));
  }
  sortClasses(
      rows, [](const ClassListRow& row) { return row.name; },
      [](const ClassListRow& row) { return row.level; });
  return rows;
}

std::optional<ClassListRow> classRow(const ReadView& view, std::string_view schoolId,
                                     std::string_view classId) {
  const RecordPtr record = view.record(kClassRecord, classId);
  if (!record || !inSchool(*record, schoolId)) return std::nullopt;
  const ClassRecord read = readClass(*record);
  // The context used is that of the class's own year, which may differ from the year the screen
  // works in.
  return rowOf(read, *readContext(view, read.schoolYearId));
}

ClassListPage queryClassesList(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const ListQuery& query) {
  std::vector<ClassListRow> rows = listRemoteClasses(view, schoolId, yearId);
  ClassListPage page;
  // The slice holds positions into rows; each kept row is moved out, since rows is dropped on
  // return.
  page.slice = queryList(entriesOf(rows), query);
  for (size_t position : page.slice.rows) page.rows.push_back(std::move(rows[position]));
  return page;
}

std::vector<TableColumn> classesExportColumns() {
  // Text columns align left and figures right; status has its own cell kind.
  const auto text = [](const char* key, const char* label) {
    return TableColumn{key, label, CellKind::kText, CellAlign::kLeft};
  };
  const auto figure = [](const char* key, const char* label, CellKind cell) {
    return TableColumn{key, label, cell, CellAlign::kRight};
  };
  return {text("name", "Classe"),
          text("cycle", "Cycle"),
          text("level", "Niveau"),
          text("program_name", "Programme"),
          text("group_kind", "Type de groupe"),
          text("teacher_name", "Responsable"),
          text("room_name", "Salle"),
          figure("student_count", "Élèves", CellKind::kNumber),
          figure("capacity", "Capacité", CellKind::kNumber),
          figure("tuition_amount", "Scolarité", CellKind::kMoney),
          text("starts_on", "Début"),
          text("ends_on", "Fin"),
          {"status", "Statut", CellKind::kStatus, CellAlign::kLeft}};
}

std::vector<Json> classesListExportRows(const ReadView& view, std::string_view schoolId,
                                        std::string_view yearId, const ListQuery& query) {
  const std::vector<ClassListRow> rows = listRemoteClasses(view, schoolId, yearId);
  std::vector<Json> cells;
  // Matching is built from the same entries as in queryClassesList, over the same sorted rows.
  for (size_t position : matchingEntries(entriesOf(rows), query)) {
    const ClassListRow& row = rows[position];
    cells.push_back(Json{{"name", row.name},
                         {"cycle", row.cycle},
                         {"level", row.level},
                         {"program_name", nullable(row.programName)},
                         {"group_kind", groupKindLabel(row.groupKind)},
                         {"teacher_name", nullable(row.teacherName)},
                         {"room_name", nullable(row.roomName)},
                         {"student_count", row.studentCount},
                         {"capacity", nullable(row.capacity)},
                         {"tuition_amount", row.tuitionAmount},
                         {"starts_on", nullable(row.startsOn)},
                         {"ends_on", nullable(row.endsOn)},
                         {"status", classStatusLabel(row.status)}});
  }
  return cells;
}

std::vector<ClassChoice> classChoices(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId) {
  std::vector<ClassChoice> choices;
  for (const ClassRecord& record : yearClasses(view, schoolId, yearId)) {
    // Only active classes are offered; a nameless one is shown as "Classe".
    if (record.status != "active") continue;
    choices.push_back({record.id, record.name.empty() ? "Classe" : record.name, record.level});
  }
  // Sorting uses the shown label, so a nameless class sorts as "Classe".
  sortClasses(
      choices, [](const ClassChoice& choice) { return choice.label; },
      [](const ClassChoice& choice) { return choice.level; });
  return choices;
}

Json toJson(const ClassListRow& row) {
  // The teacher, room and year ids are not sent; is_secondary and occupancy are computed here from
  // the row.
  return Json{{"id", row.id},
              {"name", row.name},
              {"cycle", row.cycle},
              {"level", row.level},
              {"capacity", nullable(row.capacity)},
              {"status", row.status},
              {"teacher_name", nullable(row.teacherName)},
              {"room_name", nullable(row.roomName)},
              {"student_count", row.studentCount},
              {"tuition_amount", row.tuitionAmount},
              {"grading_profile_id", nullable(row.gradingProfileId)},
              {"program_id", nullable(row.programId)},
              {"program_name", nullable(row.programName)},
              {"group_kind", row.groupKind},
              {"starts_on", nullable(row.startsOn)},
              {"ends_on", nullable(row.endsOn)},
              {"is_secondary", isSecondary(row)},
              {"occupancy", nullable(occupancy(row))}};
}

}  // namespace vantrel
