#pragma once
// The `student` and `student_enrollment` records as the students screens read them, and the
// words and rules every reader of a pupil shares: names, status and type labels, the photo
// reference, the effective enrollment type.
//
// Pure readers over record data (records/accessors.h: camelCase, then snake_case). Guardians
// are no records of their own: a pupil carries a first and an optional second guardian.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kStudentsRead = "students.read";
inline constexpr std::string_view kStudentsWrite = "students.write";
inline constexpr std::string_view kEnrollmentsWrite = "enrollments.write";

inline constexpr std::string_view kRegistration = "registration";
inline constexpr std::string_view kReRegistration = "re_registration";

inline constexpr std::string_view kStudentNotFound = "Élève introuvable.";
inline constexpr std::string_view kEnrollmentNotFound = "Inscription introuvable.";
inline constexpr std::string_view kOutsideSections =
    "Cette modification sort du périmètre de votre poste.";

// One guardian as the pupil's record carries it.
struct Guardian {
  std::string firstName;
  std::string lastName;
  std::string relationship;
  std::string phone;
  std::string alternatePhone;
  std::string email;
  std::string occupation;

  bool operator==(const Guardian&) const = default;
};

// A `student` record read with its defaults.
struct StudentRecord {
  std::string id;
  std::string schoolId;
  std::string matricule;
  std::string educmasterNumber;
  std::string firstName;
  std::string lastName;
  std::string gender;  // "female", "male", "other" or ""
  std::string birthDate;
  std::string birthPlace;
  std::string nationality;
  std::string address;
  std::string status;  // "active" when blank
  Guardian guardian;
  Guardian secondGuardian;
  std::string photoReference;  // photoReference(data)
  std::string photoMediaType;  // photoMediaType(data); "" without a photo
  std::string photoFileName;
};

StudentRecord readStudent(const Record& record);
// The same without the photo: its members are stepped over in the record's text, unread, and
// photoReference, photoMediaType and photoFileName stay "". For readers of many pupils: the
// photo is most of a pupil's record.
StudentRecord readStudentWithoutPhoto(const Record& record);

// A pupil's photo reference and media type (photoReference, photoMediaType), read from the
// photo's members alone.
struct StoredPhoto {
  std::string reference;
  std::string mediaType;
};
StoredPhoto readStudentPhoto(const Record& record);

// A `student_enrollment` record read with its defaults.
struct EnrollmentRecord {
  std::string id;
  std::string schoolId;
  std::string schoolYearId;
  std::string studentId;
  std::string classId;
  std::string enrolledOn;
  std::string enrollmentType;  // as stored: "registration", "re_registration" or anything
  std::string status;          // as stored
  std::string endedOn;
  std::string exitReason;
};

EnrollmentRecord readEnrollment(const Record& record);

// The last name, a space, the first name(s), trimmed; "Élève" without names.
std::string studentFullName(const StudentRecord& student);
// The guardian's last and first names the same way; "" without names.
std::string guardianFullName(const Guardian& guardian);

// "Actif", "Inactif", "Diplômé", "Transféré", "Archivé"; another status as stored.
std::string studentStatusLabel(std::string_view status);
// "Nouvel élève · Inscription", "Ancien élève · Réinscription", else "Type non renseigné".
std::string studentEnrollmentTypeLabel(std::string_view type);
// "Féminin", "Masculin", else "Non renseigné" ("other" included).
std::string genderLabel(std::string_view gender);

// The photo reference: the first non-blank of photoDataUrl, picture, pictureUrl,
// picture_url, photo, photoUrl, photo_url, avatar; "" without one.
std::string photoReference(const Json& data);
// photoMediaType, else the type a data-URL prefix names, else by the file extension (".png",
// ".webp", ".gif"), else "image/jpeg"; "" when there is no photo.
std::string photoMediaType(const Json& data);
// The address a page shows a reference at: "data:", "blob:", "http://" and "https://" as
// they are; "//…" with the page's protocol ("https:"); "/…" against the service's base URL.
std::string resolvePhotoAddress(std::string_view reference, std::string_view pageProtocol,
                                std::string_view serviceBaseUrl);

// The view's enrollments of each pupil, in record order; kept while the enrollments stay the
// same.
using EnrollmentsByStudent = std::unordered_map<std::string, std::vector<EnrollmentRecord>>;
std::shared_ptr<const EnrollmentsByStudent> enrollmentsByStudent(const ReadView& view);

// The pupil's "active" enrollment of the year, if any.
const EnrollmentRecord* activeEnrollmentOf(const EnrollmentsByStudent& enrollments,
                                           std::string_view studentId, std::string_view yearId);

// The explicit type when it is "registration" or "re_registration"; otherwise
// "re_registration" when the same pupil has another enrollment in a year whose start is
// known and earlier than the start of this enrollment's year (or that start is unknown);
// otherwise "registration".
std::string effectiveEnrollmentType(const ReadView& view, const EnrollmentRecord& enrollment);

}  // namespace vantrel
