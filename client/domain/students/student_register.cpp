/*
 * Builds the pupils' register of a school year from a read view. yearRows turns every pupil of the
 * school into a row without photo, joined with his first enrollment of the year whose class the
 * view holds, and caches the vector per school and year. listRemoteStudents filters that vector
 * directly. queryStudentsList and studentsListExportRows go through listedRows, which drops
 * archived pupils and feeds the generic list query, then map its positions back into the cache.
 * withPhoto reads a row's photo only when the row is handed out, and toJson gives the row's wire
 * form.
 */
#include "students/student_register.h"

#include <memory>
#include <unordered_map>

#include "classes/class_records.h"
#include "classes/class_workspace.h"
#include "records/accessors.h"
#include "records/derived_values.h"
#include "students/student_records.h"
#include "support/french_text.h"
#include "support/text.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// Only the exact empty string becomes null; a value made of spaces is sent as text.
Json orNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// Only the first guardian reaches the row. The photo fields are empty when the pupil was read
// without his photo, as yearRows reads him.
StudentRegisterRow registerRow(const StudentRecord& student) {
  StudentRegisterRow row;
  row.id = student.id;
  row.matricule = student.matricule;
  row.educmasterNumber = student.educmasterNumber;
  row.fullName = studentFullName(student);
  row.gender = student.gender;
  row.status = student.status;
  row.guardianName = guardianFullName(student.guardian);
  row.guardianPhone = student.guardian.phone;
  row.birthDate = student.birthDate;
  row.birthPlace = student.birthPlace;
  row.nationality = student.nationality;
  row.address = student.address;
  row.guardianRelationship = student.guardian.relationship;
  row.guardianAlternatePhone = student.guardian.alternatePhone;
  row.guardianEmail = student.guardian.email;
  row.guardianOccupation = student.guardian.occupation;
  row.photoStorageKey = student.photoReference;
  row.photoMediaType = student.photoMediaType;
  return row;
}

// Every pupil's row of the year, with the flag the year's rule needs. Kept while the pupils,
// enrollments and classes stay the same: the register is read at each keystroke. The rows
// are read without the pupils' photos, which are most of their records: a row's photo is read
// from its record when the row is handed out (withPhoto).
struct YearRow {
  StudentRegisterRow row;
  bool enrolled = false;  // an enrollment of the year the register counts
  RecordPtr record;
};

// Works on a copy, so the cached rows keep their empty photo fields and each call parses the photo
// members again.
StudentRegisterRow withPhoto(const YearRow& year) {
  StudentRegisterRow row = year.row;
  const StoredPhoto photo = readStudentPhoto(*year.record);
  row.photoStorageKey = photo.reference;
  row.photoMediaType = photo.mediaType;
  return row;
}

// The key holds both school and year, so each pair has its own vector, rebuilt from the three
// record types named. With an empty yearId, only enrollments with an empty schoolYearId could
// match.
std::shared_ptr<const std::vector<YearRow>> yearRows(const ReadView& view,
                                                     std::string_view schoolId,
                                                     std::string_view yearId) {
  return view.derived<std::vector<YearRow>>(
      "students.register:" + std::string(schoolId) + ":" + std::string(yearId),
      {kStudentRecord, kEnrollmentRecord, kClassRecord}, [&] {
        // Class names by id, which also serve as the set of classes the view holds: an enrollment
        // whose class is absent here is skipped as if missing.
        std::unordered_map<std::string, std::string> classNames;
        for (const RecordPtr& record : view.records(kClassRecord)) {
          classNames.emplace(record->entityId(), dataText(*record, {"name"}));
        }
        const auto enrollments = enrollmentsByStudent(view);
        std::vector<YearRow> rows;
        for (const RecordPtr& record : view.records(kStudentRecord)) {
          if (!inSchool(*record, schoolId)) continue;
          // The row starts unenrolled, with empty class fields, until an enrollment matches.
          YearRow year{registerRow(readStudentWithoutPhoto(*record)), false, record};
          const auto found = enrollments->find(year.row.id);
          if (found != enrollments->end()) {
            for (const EnrollmentRecord& enrollment : found->second) {
              // Only "withdrawn" is excluded, so "completed" or any other status of the year still
              // places the pupil.
              if (enrollment.schoolYearId != yearId || enrollment.status == "withdrawn") continue;
              const auto visible = classNames.find(enrollment.classId);
              if (visible == classNames.end()) continue;
              year.enrolled = true;
              year.row.classId = enrollment.classId;
              year.row.className = visible->second;
              year.row.enrollmentStatus = enrollment.status;
              year.row.enrolledOn = enrollment.enrolledOn;
              // The first match in record order wins; later enrollments of the same year are
              // ignored.
              break;
            }
          }
          // Every pupil of the school gets a row, enrolled or not, so one cached vector serves
          // lists with and without a year.
          rows.push_back(std::move(year));
        }
        return rows;
      });
}

// The parts are joined with spaces, so one query can search across them, e.g. "11 22" inside a
// guardian phone "97 11 22 33".
std::string searchText(const StudentRegisterRow& row) {
  return row.fullName + " " + row.matricule + " " + row.guardianPhone;
}

// The year's rows the screen lists (not archived) and their list entries.
struct ListedRows {
  std::shared_ptr<const std::vector<YearRow>> all;
  // positions[k] is the index in *all of entries[k]; holding `all` keeps the cached vector alive
  // for those indexes.
  std::vector<size_t> positions;
  std::vector<ListEntry> entries;
};

// Unlike listRemoteStudents, archived pupils are always dropped here; unenrolled pupils are kept
// only when no year is given.
ListedRows listedRows(const ReadView& view, std::string_view schoolId, std::string_view yearId) {
  ListedRows listed{yearRows(view, schoolId, yearId), {}, {}};
  for (size_t i = 0; i < listed.all->size(); ++i) {
    const YearRow& year = (*listed.all)[i];
    if ((!yearId.empty() && !year.enrolled) || year.row.status == "archived") continue;
    listed.positions.push_back(i);
    // The search texts are searchText's three parts, given separately. classId is the only filter
    // field, and it is empty for an unenrolled row.
    listed.entries.push_back(
        {.searchTexts = {year.row.fullName, year.row.matricule, year.row.guardianPhone},
         .fields = {{"classId", year.row.classId}}});
  }
  return listed;
}

}  // namespace

std::vector<StudentRegisterRow> listRemoteStudents(const ReadView& view, std::string_view schoolId,
                                                   std::string_view yearId, std::string_view query,
                                                   std::string_view classId) {
  // The query is trimmed and lowered once, so a blank query becomes empty and keeps everyone. Both
  // sides go through lowerFrench, so they compare alike.
  const std::string wanted = lowerFrench(trimmed(query));
  std::vector<StudentRegisterRow> rows;
  const auto years = yearRows(view, schoolId, yearId);
  for (const YearRow& year : *years) {
    if (!yearId.empty() && !year.enrolled) continue;
    if (!classId.empty() && year.row.classId != classId) continue;
    if (!wanted.empty() && lowerFrench(searchText(year.row)).find(wanted) == std::string::npos) {
      continue;
    }
    // Photos are read for kept rows only, and nothing is paged here.
    rows.push_back(withPhoto(year));
  }
  return rows;
}

StudentRegisterPage queryStudentsList(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId, const ListQuery& query) {
  const ListedRows listed = listedRows(view, schoolId, yearId);
  StudentRegisterPage page;
  // queryList answers with positions into listed.entries. The loop rewrites each one in place into
  // an index of the cached vector, so the page's slice refers to yearRows order.
  page.slice = queryList(listed.entries, query);
  for (size_t& position : page.slice.rows) {
    position = listed.positions[position];
    page.rows.push_back(withPhoto((*listed.all)[position]));
  }
  return page;
}

// The keys match the cells studentsListExportRows fills. The order is the export's column order,
// and every column is left-aligned text.
std::vector<TableColumn> studentsExportColumns() {
  const auto text = [](const char* key, const char* label) {
    return TableColumn{key, label, CellKind::kText, CellAlign::kLeft};
  };
  return {text("full_name", "Nom complet"),
          text("matricule", "Matricule"),
          text("class_name", "Classe"),
          text("gender", "Sexe"),
          text("birth_date", "Date de naissance"),
          text("birth_place", "Lieu de naissance"),
          text("nationality", "Nationalité"),
          text("address", "Adresse"),
          text("guardian_name", "Responsable"),
          text("guardian_relationship", "Lien avec l’élève"),
          text("guardian_phone", "Téléphone responsable"),
          text("guardian_alternate_phone", "Autre téléphone"),
          text("guardian_email", "Email responsable"),
          text("guardian_occupation", "Profession responsable"),
          text("enrollment_status", "Statut inscription"),
          text("enrolled_on", "Date d’inscription"),
          text("status", "Statut élève")};
}

std::vector<Json> studentsListExportRows(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId, const ListQuery& query) {
  const ListedRows listed = listedRows(view, schoolId, yearId);
  std::vector<Json> cells;
  // matchingEntries applies the search and filter without paging, so the export holds every match;
  // rows come from the cache with their photos unread.
  for (size_t position : matchingEntries(listed.entries, query)) {
    const StudentRegisterRow& row = (*listed.all)[listed.positions[position]].row;
    cells.push_back(
        Json{{"full_name", row.fullName},
             {"matricule", orNull(row.matricule)},
             {"class_name", orNull(row.className)},
             {"gender", genderLabel(row.gender)},
             {"birth_date", orNull(row.birthDate)},
             {"birth_place", orNull(row.birthPlace)},
             {"nationality", orNull(row.nationality)},
             {"address", orNull(row.address)},
             {"guardian_name", orNull(row.guardianName)},
             {"guardian_relationship", orNull(row.guardianRelationship)},
             {"guardian_phone", orNull(row.guardianPhone)},
             {"guardian_alternate_phone", orNull(row.guardianAlternatePhone)},
             {"guardian_email", orNull(row.guardianEmail)},
             {"guardian_occupation", orNull(row.guardianOccupation)},
             {"enrollment_status", row.enrollmentStatus.empty()
                                       ? Json(nullptr)
                                       : Json(enrollmentStatusLabel(row.enrollmentStatus))},
             {"enrolled_on", orNull(row.enrolledOn)},
             {"status", studentStatusLabel(row.status)}});
  }
  return cells;
}

// The full name, the status and the labels are never null; photo_storage_key carries the photo
// reference as read.
Json toJson(const StudentRegisterRow& row) {
  return Json{{"id", row.id},
              {"matricule", orNull(row.matricule)},
              {"educmaster_number", orNull(row.educmasterNumber)},
              {"full_name", row.fullName},
              {"gender", orNull(row.gender)},
              {"status", row.status},
              {"class_id", orNull(row.classId)},
              {"class_name", orNull(row.className)},
              {"guardian_name", orNull(row.guardianName)},
              {"guardian_phone", orNull(row.guardianPhone)},
              {"birth_date", orNull(row.birthDate)},
              {"birth_place", orNull(row.birthPlace)},
              {"nationality", orNull(row.nationality)},
              {"address", orNull(row.address)},
              {"guardian_relationship", orNull(row.guardianRelationship)},
              {"guardian_alternate_phone", orNull(row.guardianAlternatePhone)},
              {"guardian_email", orNull(row.guardianEmail)},
              {"guardian_occupation", orNull(row.guardianOccupation)},
              {"enrollment_status", orNull(row.enrollmentStatus)},
              {"enrolled_on", orNull(row.enrolledOn)},
              {"photo_storage_key", orNull(row.photoStorageKey)},
              {"photo_media_type", orNull(row.photoMediaType)},
              {"gender_label", genderLabel(row.gender)},
              {"status_label", studentStatusLabel(row.status)},
              {"class_label", row.className.empty() ? "Non affecté" : row.className},
              {"matricule_label", row.matricule.empty() ? "Sans matricule" : row.matricule}};
}

}  // namespace vantrel
