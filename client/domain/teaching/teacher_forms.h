#pragma once
// The teacher form ("Nouvel enseignant" / "Modifier l’enseignant"): its fields as text, the
// values it opens with, and its checks. Pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

struct TeacherForm {
  std::string id;  // empty for a new teacher
  std::string schoolId;
  std::string matricule;
  std::string firstName;
  std::string lastName;
  std::string gender;          // "female", "male", "other" or ""
  std::string educationLevel;  // one of the six levels or ""
  std::string birthDate;       // year-month-day or ""
  std::string birthPlace;
  std::string phone;
  std::string email;
  std::string address;
  std::string emergencyPhone;
  std::string primarySubjectId;
  std::string hiredOn;
  std::string leftOn;
  std::string employmentStatus = "active";
  std::string employmentType = "permanent";
  int64_t version = 0;

  bool operator==(const TeacherForm&) const = default;
};

// The messages of the rules that fail, in this order: blank first name; blank last name; an
// education level outside the six; a non-empty e-mail that is not "<text>@<text>.<text>"
// (no blank and no "@" in the parts); a birth, arrival or departure date that is not a
// year-month-day date; a departure before the arrival.
std::vector<std::string> validateTeacherForm(const TeacherForm& form);

// The form of a stored teacher (every field as text, the defaults for blank status and type,
// the record's version), or a blank form when `teacherId` is empty. Raises UserError
// "Enseignant introuvable." for a teacher the view does not have.
TeacherForm teacherFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view teacherId);

// The screen form, camelCase keys as above; a missing key reads as its default.
Json toJson(const TeacherForm& form);
TeacherForm teacherFormFromJson(const Json& json);

}  // namespace vantrel
