/*
 * Imports ready spreadsheet rows as pupils: each row becomes a creation form, which
 * planStudentCreation plans, and the rows are committed in groups of kImportRowsPerCommit. All
 * rows of a group are planned against one read view taken at the group's start, and their changes
 * are joined into a single mutation. When the store refuses that mutation, each planned row is
 * committed alone. Refusals from planning and from commits are gathered with their row indices and
 * reported in row order once every group is done.
 */
#include "students/student_import_run.h"

#include <algorithm>
#include <utility>

#include "classes/record_writes.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// A row planned in its group: its index in the import and the changes of its pupil.
struct PlannedRow {
  // The index into `rows` lets a refusal found while committing be reported against its own row.
  size_t index = 0;
  std::vector<RecordChange> changes;
};

}  // namespace

StudentForm importRowForm(const ImportRow& row, std::string_view classId) {
  StudentForm form;
  form.matricule = row.matricule;
  form.lastName = row.lastName;
  form.firstName = row.firstName;
  form.gender = row.gender;
  form.birthDate = row.birthDate;
  form.birthPlace = row.birthPlace;
  form.status = "active";
  form.guardian.lastName = row.guardianLastName;
  form.guardian.firstName = row.guardianFirstName;
  form.guardian.relationship = row.guardianRelationship;
  form.guardian.phone = row.guardianPhone;
  // enrolledOn is left blank so that the creation applies its default date.
  form.enrollment = StudentForm::Enrollment{
      .classId = std::string(classId), .enrolledOn = "", .enrollmentType = row.enrollmentType};
  return form;
}

std::string importFailureLine(const ImportRow& row, std::string_view message) {
  return "Ligne " + std::to_string(row.line) + " · " + row.lastName + " " + row.firstName +
         "\u00a0: " + std::string(message);
}

StudentImportResult importStudents(WorkspaceStore& store,
                                   const std::optional<ActivePostContext>& acting,
                                   std::string_view yearId, const std::vector<ImportRow>& rows,
                                   const std::vector<ClassChoice>& classes,
                                   const StudentDates& dates, RandomSource& random,
                                   const std::function<void(size_t done, size_t total)>& progress) {
  const std::string schoolId = openSchoolOf(store);
  StudentImportResult result;
  std::vector<std::pair<size_t, std::string>> refusals;  // row index, message
  const auto refuse = [&](size_t index, const std::string& message) {
    refusals.emplace_back(index, message);
  };

  for (size_t start = 0; start < rows.size(); start += kImportRowsPerCommit) {
    const size_t end = std::min(rows.size(), start + kImportRowsPerCommit);
    const ReadView view = store.readView();
    std::vector<PlannedRow> planned;
    for (size_t index = start; index < end; ++index) {
      const ClassChoice* choice = importRowClass(rows[index], classes);
      // A row with no matching class gets an empty class id, so the creation's own checks refuse
      // it with their usual message.
      const StudentForm form = importRowForm(rows[index], choice ? choice->id : "");
      try {
        planned.push_back(
            {index,
             planStudentCreation(view, schoolId, yearId, form, acting, dates, random).changes});
      } catch (const UserError& error) {
        refuse(index, error.what());
      }
    }

    std::vector<RecordChange> group;
    for (const PlannedRow& row : planned) {
      group.insert(group.end(), row.changes.begin(), row.changes.end());
    }
    try {
      store.mutate(group);
      // Reaching here means every planned row of the group was written.
      result.created += planned.size();
    } catch (const UserError&) {
      // Which row the store refused is only known by trying each alone.
      for (const PlannedRow& row : planned) {
        try {
          // A row refused when retried alone is reported with the store's message, and the group's
          // other rows are still created.
          store.mutate(row.changes);
          ++result.created;
        } catch (const UserError& error) {
          refuse(row.index, error.what());
        }
      }
    }
    // `end` equals rows.size() on the last group, so the last call reports done equal to total.
    if (progress) progress(end, rows.size());
  }

  // A group's planning refusals are recorded before its commit refusals, so sorting by index
  // restores row order. Each index appears at most once, because a row refused at planning is
  // never committed.
  std::sort(refusals.begin(), refusals.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, message] : refusals) {
    result.failedRows.push_back(index);
    result.failures.push_back(importFailureLine(rows[index], message));
  }
  return result;
}

}  // namespace vantrel
