#pragma once
// The pupil's forms: the creation form (identity, guardians and the enrollment) and the edit
// form (the same without the enrollment), their checks in the order the screen shows them,
// the photo checks, the edit form filled from the record, and the form's choices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_list.h"
#include "records/read_view.h"
#include "students/student_records.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kInvalidStudentFormCode = "invalid_form";
inline constexpr std::string_view kEditedStudentNotFound = "Le dossier à modifier est introuvable.";

// A photo as the page hands it over: the cropped JPEG of the creation form, or the file
// chosen on the edit form.
struct StudentPhoto {
  std::string fileName;
  std::string mediaType;  // "image/jpeg" when blank
  std::string bytes;
};

struct StudentForm {
  std::string id;  // the edited pupil; "" on the creation form
  std::string matricule;
  std::string educmasterNumber;
  std::string firstName;
  std::string lastName;
  std::string gender;
  std::string birthDate;
  std::string birthPlace;
  std::string nationality;
  std::string address;
  std::string status;  // "active" when blank
  Guardian guardian;
  Guardian secondGuardian;
  int64_t version = 0;  // the record's, on the edit form

  // The creation form's enrollment block; none on the edit form.
  struct Enrollment {
    std::string classId;
    std::string enrolledOn;      // today when blank
    std::string enrollmentType;  // "registration" when blank
  };
  std::optional<Enrollment> enrollment;
  // The cropped photo of the creation form.
  std::optional<StudentPhoto> photo;
};

// Every failed rule's message, in this order: first name, last name, EducMaster number
// (80 characters at most, trimmed), the class (creation form only), the birth date and the
// enrollment date (yyyy-mm-dd when given), the guardian's e-mail, the guardian's last name
// when another guardian field is given, the second guardian's e-mail, the second guardian's
// last name when another of his fields is given.
std::vector<std::string> validateStudentForm(const StudentForm& form);

// Whether the text is an e-mail address: no spaces or "@", "@", then such text, ".", such
// text.
bool isGuardianEmail(std::string_view text);

// The photo checks, before cropping: JPEG, PNG or WebP; 20 Mo at most. The first refusal.
std::optional<std::string> photoRefusal(std::string_view mediaType, size_t byteCount);
inline constexpr size_t kMaxPhotoBytes = 20 * 1024 * 1024;

// The edit form of a pupil: every field as stored (missing ones empty), status "active" by
// default, the record's version; kEditedStudentNotFound when there is no such pupil.
StudentForm studentFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view studentId);

// The creation form's choices.
struct StudentFormOptions {
  std::vector<ClassChoice> classes;  // the year's classes in class order
  std::string defaultClassId;        // the asked class when it is a choice, else the first
  std::string today;                 // the enrollment date by default
  std::string nationality = "Béninoise";
  std::vector<std::string> relationships;  // "Mère" (the default), "Père", "Tuteur", "Autre"
};

StudentFormOptions studentFormOptions(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId, std::string_view askedClassId,
                                      std::string today);

// The form from its wire form: the fields by their camelCase names, `guardian` and
// `secondGuardian` objects ({firstName, lastName, relationship, phone, alternatePhone,
// email, occupation}), an optional `enrollment` {classId, enrolledOn, enrollmentType} and an
// optional `photo` {fileName, mediaType, dataUrl or base64}. Raises InvalidParams-like
// UserError "Photo illisible." for a photo whose bytes cannot be read.
StudentForm studentFormFromJson(const Json& json);
Json toJson(const StudentForm& form);
Json toJson(const StudentFormOptions& options);

// The bytes of a photo sent as a data URL or as plain base64; none when unreadable.
std::optional<std::string> photoBytesFromText(std::string_view text);

}  // namespace vantrel
