#pragma once
// The teachers list (TEA-001, the `teachers.list` data port) served through the generic list
// query (screens/list_query.h). The search reads a teacher's full name, matricule and phone;
// the filter "subjectId" keeps the teachers whose main subject it is or who teach a course of
// the year in it. The teachers keep record order.

#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "screens/screen_specification.h"
#include "support/json.h"
#include "teaching/teacher_records.h"

namespace vantrel {

struct TeacherListPage {
  std::vector<TeacherRow> rows;  // the page's teachers
  ListSlice slice;
};

TeacherListPage queryTeachersList(const ReadView& view, std::string_view yearId,
                                  const ListQuery& query);

// Every matching teacher (the page is not read) as the cells of teacherExportColumns.
std::vector<Json> teachersListExportRows(const ReadView& view, std::string_view yearId,
                                         const ListQuery& query);

// "Nom complet", "Matricule", "Matière principale", "Téléphone", "Nombre de classes",
// "Volume hebdomadaire (min)", "Statut" (the status label).
std::vector<TableColumn> teacherExportColumns();

}  // namespace vantrel
