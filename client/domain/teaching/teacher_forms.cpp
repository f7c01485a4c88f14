/*
 * Checks and converts the teacher form. validateTeacherForm runs every rule and collects each
 * failed message in a fixed order, using small text tests for the e-mail and the dates.
 * teacherFormData opens a form from a stored record, or a blank one. toJson and
 * teacherFormFromJson carry the form to and from the screen as camelCase text. On the way in, only
 * status and type are trimmed and defaulted, and the other fields keep their text as given.
 */
#include "teaching/teacher_forms.h"

#include <cctype>

#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "teaching/teacher_records.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// A part of an address: at least one character, no blank and no "@".
bool isAddressPart(std::string_view text) {
  // An empty part fails, so "@b.c" and "a@" are refused.
  if (text.empty()) return false;
  for (const char c : text) {
    // The cast keeps std::isspace defined for bytes above 127, such as those of accented letters
    // in UTF-8.
    if (c == '@' || std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "<text>@<text>.<text>", each text without blanks or "@".
bool isEmailAddress(std::string_view email) {
  // Splits on the first "@"; a second "@" lands in the domain part, which then fails.
  const size_t at = email.find('@');
  if (at == std::string_view::npos || !isAddressPart(email.substr(0, at))) return false;
  const std::string_view domain = email.substr(at + 1);
  if (!isAddressPart(domain)) return false;
  for (size_t dot = domain.find('.'); dot != std::string_view::npos;
       dot = domain.find('.', dot + 1)) {
    if (dot > 0 && dot + 1 < domain.size()) return true;
  }
  return false;
}

bool isBlankOrDate(const std::string& text) {
  const std::string value = trimmed(text);
  // Blank after trimming counts as valid, since these dates are optional.
  return value.empty() || isIsoDate(value);
}

}  // namespace

std::vector<std::string> validateTeacherForm(const TeacherForm& form) {
  std::vector<std::string> messages;
  // Rules are not short-circuited: a form with both names blank and a bad e-mail yields three
  // messages.
  if (trimmed(form.firstName).empty()) messages.emplace_back("Le prénom est obligatoire.");
  if (trimmed(form.lastName).empty()) messages.emplace_back("Le nom est obligatoire.");
  const std::string level = trimmed(form.educationLevel);
  if (!level.empty() && !isEducationLevel(level)) {
    messages.emplace_back("Le niveau d’enseignement est invalide.");
  }
  const std::string email = trimmed(form.email);
  if (!email.empty() && !isEmailAddress(email)) {
    messages.emplace_back("L’adresse email est invalide.");
  }
  if (!isBlankOrDate(form.birthDate)) messages.emplace_back("La date de naissance est invalide.");
  if (!isBlankOrDate(form.hiredOn)) messages.emplace_back("La date d’arrivée est invalide.");
  if (!isBlankOrDate(form.leftOn)) messages.emplace_back("La date de départ est invalide.");
  const std::string hiredOn = trimmed(form.hiredOn);
  const std::string leftOn = trimmed(form.leftOn);
  // Checked only when both dates are valid. They are compared as strings, which is date order for
  // same-width year-month-day text (2023-09-01 < 2024-01-15). A departure on the arrival day
  // passes.
  if (isIsoDate(hiredOn) && isIsoDate(leftOn) && leftOn < hiredOn) {
    messages.emplace_back("La date de départ ne peut pas précéder la date d’arrivée.");
  }
  return messages;
}

TeacherForm teacherFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view teacherId) {
  TeacherForm form;
  form.schoolId = std::string(schoolId);
  if (teacherId.empty()) return form;
  const RecordPtr record = view.record(kTeacherRecord, teacherId);
  if (!record) refuseTeaching("Enseignant introuvable.", "not_found");
  const Json data = record->parsedData();
  // Replaces the whole form, so the school is set again below when the stored data has none.
  form = teacherFormFromJson(data);
  // The id comes from the request, not from the stored data's "id" field.
  form.id = std::string(teacherId);
  if (form.schoolId.empty()) form.schoolId = std::string(schoolId);
  // The record's version overrides any "version" found in the data.
  form.version = record->version();
  return form;
}

Json toJson(const TeacherForm& form) {
  return Json{{"id", form.id},
              {"schoolId", form.schoolId},
              {"matricule", form.matricule},
              {"firstName", form.firstName},
              {"lastName", form.lastName},
              {"gender", form.gender},
              {"educationLevel", form.educationLevel},
              {"birthDate", form.birthDate},
              {"birthPlace", form.birthPlace},
              {"phone", form.phone},
              {"email", form.email},
              {"address", form.address},
              {"emergencyPhone", form.emergencyPhone},
              {"primarySubjectId", form.primarySubjectId},
              {"hiredOn", form.hiredOn},
              {"leftOn", form.leftOn},
              {"employmentStatus", form.employmentStatus},
              {"employmentType", form.employmentType},
              {"version", form.version}};
}

TeacherForm teacherFormFromJson(const Json& json) {
  TeacherForm form;
  form.id = teachingFormText(json, "id");
  form.schoolId = teachingFormText(json, "schoolId");
  form.matricule = teachingFormText(json, "matricule");
  form.firstName = teachingFormText(json, "firstName");
  form.lastName = teachingFormText(json, "lastName");
  form.gender = teachingFormText(json, "gender");
  form.educationLevel = teachingFormText(json, "educationLevel");
  form.birthDate = teachingFormText(json, "birthDate");
  form.birthPlace = teachingFormText(json, "birthPlace");
  form.phone = teachingFormText(json, "phone");
  form.email = teachingFormText(json, "email");
  form.address = teachingFormText(json, "address");
  form.emergencyPhone = teachingFormText(json, "emergencyPhone");
  form.primarySubjectId = teachingFormText(json, "primarySubjectId");
  form.hiredOn = teachingFormText(json, "hiredOn");
  form.leftOn = teachingFormText(json, "leftOn");
  // Trimmed and defaulted so that a stored blank reads as active and permanent. The other fields
  // are not trimmed here.
  form.employmentStatus = trimmed(teachingFormText(json, "employmentStatus"));
  if (form.employmentStatus.empty()) form.employmentStatus = "active";
  form.employmentType = trimmed(teachingFormText(json, "employmentType"));
  if (form.employmentType.empty()) form.employmentType = "permanent";
  const std::optional<Json> version = dataValue(json, {"version"});
  // A version that is missing or not an integer, such as the text "3", leaves 0.
  if (version && version->is_number_integer()) form.version = version->get<int64_t>();
  return form;
}

}  // namespace vantrel
