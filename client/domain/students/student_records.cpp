/*
 * Reads `student` and `student_enrollment` records into plain structs and derives the labels and
 * photo values the pupil screens show. readStudent parses all of a record's data.
 * readStudentWithoutPhoto and readStudentPhoto parse complementary member sets chosen by
 * isPhotoMember, so lists of many pupils can skip the photos. photoMediaType builds on
 * photoReference, and resolvePhotoAddress turns that reference into an address a page can load.
 * enrollmentsByStudent groups a view's enrollments as a cached derived value, which
 * activeEnrollmentOf and effectiveEnrollmentType then search.
 */
#include "students/student_records.h"

#include "records/accessors.h"
#include "records/data_members.h"
#include "records/derived_values.h"
#include "support/french_text.h"
#include "support/text.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Falls back only on an exactly empty string; a value made of spaces is kept.
std::string textOr(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The size test must come first: on a shorter text the subtraction wraps around and substr throws.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Guardian readGuardian(const Json& data, bool second) {
  const auto field = [&](const char* first, const char* other) {
    return fieldText(data, {second ? other : first});
  };
  return Guardian{
      .firstName = field("guardianFirstName", "secondGuardianFirstName"),
      .lastName = field("guardianLastName", "secondGuardianLastName"),
      .relationship = field("guardianRelationship", "secondGuardianRelationship"),
      .phone = field("guardianPhone", "secondGuardianPhone"),
      .alternatePhone = field("guardianAlternatePhone", "secondGuardianAlternatePhone"),
      .email = field("guardianEmail", "secondGuardianEmail"),
      .occupation = field("guardianOccupation", "secondGuardianOccupation"),
  };
}

// The members a photo is stored under: the references photoReference reads, its media type
// and file name.
bool isPhotoMember(std::string_view key) {
  // Must cover every key photoReference tries, plus both spellings of the type and file-name
  // members. A key missing here would be parsed along with the pupil and missed by
  // readStudentPhoto.
  for (const char* photoKey :
       {"photoDataUrl", "picture", "pictureUrl", "picture_url", "photo", "photoUrl", "photo_url",
        "avatar", "photoMediaType", "photo_media_type", "photoFileName", "photo_file_name"}) {
    if (key == photoKey) return true;
  }
  return false;
}

// The pupil's fields but his photo's.
StudentRecord readStudentData(const Record& record, const Json& data) {
  StudentRecord read;
  read.id = std::string(record.entityId());
  // A schoolId in the data wins; the record's own school id fills in when that member is missing
  // or empty.
  read.schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId());
  read.matricule = fieldText(data, {"matricule"});
  read.educmasterNumber = fieldText(data, {"educmasterNumber"});
  read.firstName = fieldText(data, {"firstName"});
  read.lastName = fieldText(data, {"lastName"});
  read.gender = fieldText(data, {"gender"});
  read.birthDate = fieldText(data, {"birthDate"});
  read.birthPlace = fieldText(data, {"birthPlace"});
  read.nationality = fieldText(data, {"nationality"});
  read.address = fieldText(data, {"address"});
  // A blank status reads "active", the same default studentStatusLabel shows for an empty status.
  read.status = textOr(fieldText(data, {"status"}), "active");
  read.guardian = readGuardian(data, false);
  read.secondGuardian = readGuardian(data, true);
  return read;
}

}  // namespace

StudentRecord readStudent(const Record& record) {
  const Json data = record.parsedData();
  StudentRecord read = readStudentData(record, data);
  read.photoReference = photoReference(data);
  read.photoMediaType = photoMediaType(data);
  read.photoFileName = fieldText(data, {"photoFileName"});
  return read;
}

// The filter keeps the members isPhotoMember rejects, so the three photo fields keep their empty
// defaults.
StudentRecord readStudentWithoutPhoto(const Record& record) {
  return readStudentData(
      record, parsedDataMembers(record, [](std::string_view key) { return !isPhotoMember(key); }));
}

StoredPhoto readStudentPhoto(const Record& record) {
  const Json data = parsedDataMembers(record, isPhotoMember);
  return {photoReference(data), photoMediaType(data)};
}

// Nothing gets a default except schoolId: status and type stay as stored, possibly empty.
EnrollmentRecord readEnrollment(const Record& record) {
  const Json data = record.parsedData();
  return EnrollmentRecord{.id = std::string(record.entityId()),
                          .schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId()),
                          .schoolYearId = fieldText(data, {"schoolYearId"}),
                          .studentId = fieldText(data, {"studentId"}),
                          .classId = fieldText(data, {"classId"}),
                          .enrolledOn = fieldText(data, {"enrolledOn"}),
                          .enrollmentType = fieldText(data, {"enrollmentType"}),
                          .status = fieldText(data, {"status"}),
                          .endedOn = fieldText(data, {"endedOn"}),
                          .exitReason = fieldText(data, {"exitReason"})};
}

// Trimming after the join drops the separator when one name is missing; the fallback applies only
// when both names are blank.
std::string studentFullName(const StudentRecord& student) {
  return textOr(trimmed(student.lastName + " " + student.firstName), "Élève");
}

std::string guardianFullName(const Guardian& guardian) {
  return trimmed(guardian.lastName + " " + guardian.firstName);
}

std::string studentStatusLabel(std::string_view status) {
  if (status == "active" || status.empty()) return "Actif";
  if (status == "inactive") return "Inactif";
  if (status == "graduated") return "Diplômé";
  if (status == "transferred") return "Transféré";
  if (status == "archived") return "Archivé";
  return std::string(status);
}

std::string studentEnrollmentTypeLabel(std::string_view type) {
  if (type == kRegistration) return "Nouvel élève · Inscription";
  if (type == kReRegistration) return "Ancien élève · Réinscription";
  return "Type non renseigné";
}

std::string genderLabel(std::string_view gender) {
  if (gender == "female") return "Féminin";
  if (gender == "male") return "Masculin";
  return "Non renseigné";
}

// In this key order, the first string that is still non-empty after trimming wins, so a blank
// photoDataUrl does not hide a later photo_url. Non-string values are skipped.
std::string photoReference(const Json& data) {
  for (const char* key : {"photoDataUrl", "picture", "pictureUrl", "picture_url", "photo",
                          "photoUrl", "photo_url", "avatar"}) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) continue;
    std::string text = trimmed(found->get<std::string>());
    if (!text.empty()) return text;
  }
  return "";
}

// Trace: "data:image/webp;base64,AAAA" has no stored type and its first ';' is at 15, so substr(5,
// 10) gives "image/webp". "data:,x" fails the end > 5 test and ends as "image/jpeg".
std::string photoMediaType(const Json& data) {
  const std::string reference = photoReference(data);
  // No reference means no photo, so a stored type is dropped too.
  if (reference.empty()) return "";
  const std::string stored = fieldText(data, {"photoMediaType"});
  if (!stored.empty()) return stored;
  if (startsWith(reference, "data:")) {
    const size_t end = reference.find_first_of(";,");
    if (end != std::string::npos && end > 5) return reference.substr(5, end - 5);
  }
  // Cutting at '?' or '#' keeps "?v=2" from hiding the extension, and lowering the text lets
  // ".PNG" match.
  std::string path = lowerFrench(reference.substr(0, reference.find_first_of("?#")));
  if (endsWith(path, ".png")) return "image/png";
  if (endsWith(path, ".webp")) return "image/webp";
  if (endsWith(path, ".gif")) return "image/gif";
  return "image/jpeg";
}

std::string resolvePhotoAddress(std::string_view reference, std::string_view pageProtocol,
                                std::string_view serviceBaseUrl) {
  if (reference.empty()) return "";
  for (std::string_view asIs : {"data:", "blob:", "http://", "https://"}) {
    if (startsWith(reference, asIs)) return std::string(reference);
  }
  // Must come before the "/" test, which every "//" reference also passes; pageProtocol is
  // prepended as given, colon included.
  if (startsWith(reference, "//")) return std::string(pageProtocol) + std::string(reference);
  if (startsWith(reference, "/")) {
    std::string base(serviceBaseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(reference);
  }
  return std::string(reference);
}

std::shared_ptr<const EnrollmentsByStudent> enrollmentsByStudent(const ReadView& view) {
  return view.derived<EnrollmentsByStudent>(
      "students.enrollmentsByStudent", {kEnrollmentRecord}, [&] {
        EnrollmentsByStudent byStudent;
        for (const RecordPtr& record : view.records(kEnrollmentRecord)) {
          EnrollmentRecord enrollment = readEnrollment(*record);
          byStudent[enrollment.studentId].push_back(std::move(enrollment));
        }
        return byStudent;
      });
}

// The pointer lives in the map's vectors and stays valid only while the caller keeps that map
// alive.
const EnrollmentRecord* activeEnrollmentOf(const EnrollmentsByStudent& enrollments,
                                           std::string_view studentId, std::string_view yearId) {
  const auto found = enrollments.find(std::string(studentId));
  if (found == enrollments.end()) return nullptr;
  for (const EnrollmentRecord& enrollment : found->second) {
    if (enrollment.schoolYearId == yearId && enrollment.status == "active") return &enrollment;
  }
  return nullptr;
}

// Example from the tests: an untyped enrollment in y-2026, with another in y-2025 whose startsOn
// sorts earlier as ISO text, reads re_registration.
std::string effectiveEnrollmentType(const ReadView& view, const EnrollmentRecord& enrollment) {
  if (enrollment.enrollmentType == kRegistration || enrollment.enrollmentType == kReRegistration) {
    return enrollment.enrollmentType;
  }
  const auto yearStart = [&view](const std::string& yearId) {
    const RecordPtr year = view.record(kYearRecordType, yearId);
    return year ? dataText(*year, {"startsOn"}) : std::string();
  };
  const std::string start = yearStart(enrollment.schoolYearId);
  const auto all = enrollmentsByStudent(view);
  const auto found = all->find(enrollment.studentId);
  // No enrollment of this pupil in the view means nothing earlier, so registration.
  if (found == all->end()) return std::string(kRegistration);
  for (const EnrollmentRecord& other : found->second) {
    // Other enrollments of the same year are skipped, so a class change within a year does not
    // count as an earlier year.
    if (other.id == enrollment.id || other.schoolYearId == enrollment.schoolYearId) continue;
    const std::string otherStart = yearStart(other.schoolYearId);
    // When this year's start is unknown, any other dated year counts as earlier; the other
    // enrollment's status is not checked.
    if (!otherStart.empty() && (start.empty() || otherStart < start)) {
      return std::string(kReRegistration);
    }
  }
  return std::string(kRegistration);
}

}  // namespace vantrel
