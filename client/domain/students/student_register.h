#pragma once
// The pupils' register (STU-001, the `students.list` data port): one row per pupil with his
// enrollment of the year, searched on the full name, matricule and guardian's phone, filtered
// by class, paged by the generic list query (screens/list_query.h); its export with the
// register's long column list.
//
// Pure functions of the read view, which is already narrowed to the acting post's sections.

#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "screens/screen_specification.h"
#include "support/json.h"

namespace vantrel {

struct StudentRegisterRow {
  std::string id;
  std::string matricule;
  std::string educmasterNumber;
  std::string fullName;
  std::string gender;
  std::string status;
  std::string classId;
  std::string className;
  std::string guardianName;
  std::string guardianPhone;
  std::string birthDate;
  std::string birthPlace;
  std::string nationality;
  std::string address;
  std::string guardianRelationship;
  std::string guardianAlternatePhone;
  std::string guardianEmail;
  std::string guardianOccupation;
  std::string enrollmentStatus;
  std::string enrolledOn;
  std::string photoStorageKey;
  std::string photoMediaType;
};

// Every pupil of the school in record order, with the first enrollment of the year (record
// order) whose class the post sees and whose status is not "withdrawn". Kept when (no year,
// or he has such an enrollment), (no class asked, or that enrollment's class is the one
// asked) and (no query, or his full name, matricule and guardian's phone joined by spaces,
// lower-cased, contain the trimmed, lower-cased query). Archived pupils are rows too.
std::vector<StudentRegisterRow> listRemoteStudents(const ReadView& view, std::string_view schoolId,
                                                   std::string_view yearId, std::string_view query,
                                                   std::string_view classId);

struct StudentRegisterPage {
  std::vector<StudentRegisterRow> rows;
  ListSlice slice;
};

// The page the query asks for among the year's pupils that are not archived: search over the
// full name, matricule and guardian's phone (accents and case ignored), filter "classId".
StudentRegisterPage queryStudentsList(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId, const ListQuery& query);

// "Nom complet", "Matricule", "Classe", "Sexe", "Date de naissance", "Lieu de naissance",
// "Nationalité", "Adresse", "Responsable", "Lien avec l’élève", "Téléphone responsable",
// "Autre téléphone", "Email responsable", "Profession responsable", "Statut inscription",
// "Date d’inscription", "Statut élève".
std::vector<TableColumn> studentsExportColumns();
// Every row the query's search and filter keep, as cells keyed by those columns.
std::vector<Json> studentsListExportRows(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId, const ListQuery& query);

// The row's wire form: the fields in snake_case, blank values null, with `gender_label`,
// `status_label`, `class_label` ("Non affecté" without a class) and `matricule_label`
// ("Sans matricule" without one) beside them.
Json toJson(const StudentRegisterRow& row);

}  // namespace vantrel
