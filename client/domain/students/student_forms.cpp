/*
 * Handles the pupil form: reads it from JSON, decodes an attached photo, validates its texts into
 * French messages, fills it from a stored student for editing, and builds the choices the form
 * shows. studentFormFromJson throws a UserError only for an unreadable photo. Other problems are
 * left to validateStudentForm, which returns every message at once and an empty list when the form
 * is acceptable. studentFormData and toJson(StudentForm) carry the record version in the form.
 * photoRefusal checks the photo's type and size apart from the text checks.
 */
#include "students/student_forms.h"

#include <cctype>

#include "records/accessors.h"
#include "support/crypto.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// Whitespace-only text counts as blank.
bool blank(std::string_view text) {
  return trimmed(text).empty();
}

// Four digits, "-", two digits, "-", two digits (the form only, not the calendar).
bool hasDateForm(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    // Only the shape is checked, so "2014-02-31" passes and "2014-2-3" fails. The cast to unsigned
    // char keeps std::isdigit defined for bytes above 127.
    if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// A blank email is never invalid, since the field is optional; a given email is checked after
// trimming.
bool invalidEmail(std::string_view email) {
  const std::string text = trimmed(email);
  return !text.empty() && !isGuardianEmail(text);
}

bool anyGiven(std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    if (!blank(field)) return true;
  }
  return false;
}

// A missing key, or a value that is not an object, gives an empty Guardian, whose blank fields
// pass every guardian check in validateStudentForm.
Guardian guardianFromJson(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_object()) return {};
  const Json& data = *found;
  return Guardian{.firstName = fieldText(data, {"firstName"}),
                  .lastName = fieldText(data, {"lastName"}),
                  .relationship = fieldText(data, {"relationship"}),
                  .phone = fieldText(data, {"phone"}),
                  .alternatePhone = fieldText(data, {"alternatePhone"}),
                  .email = fieldText(data, {"email"}),
                  .occupation = fieldText(data, {"occupation"})};
}

// The keys match those guardianFromJson reads, so a guardian survives a round trip through JSON.
Json toJson(const Guardian& guardian) {
  return Json{{"firstName", guardian.firstName},           {"lastName", guardian.lastName},
              {"relationship", guardian.relationship},     {"phone", guardian.phone},
              {"alternatePhone", guardian.alternatePhone}, {"email", guardian.email},
              {"occupation", guardian.occupation}};
}

}  // namespace

bool isGuardianEmail(std::string_view text) {
  const auto part = [](std::string_view piece) {
    if (piece.empty()) return false;
    for (char c : piece) {
      if (c == '@' || std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view domain = text.substr(at + 1);
  // Some "." splits the domain into two such texts.
  for (size_t dot = domain.find('.'); dot != std::string_view::npos;
       dot = domain.find('.', dot + 1)) {
    if (part(text.substr(0, at)) && part(domain.substr(0, dot)) && part(domain.substr(dot + 1))) {
      return true;
    }
  }
  return false;
}

// All checks run in a fixed order and each one applies, so the list can hold several messages; it
// is empty when nothing is wrong.
std::vector<std::string> validateStudentForm(const StudentForm& form) {
  std::vector<std::string> messages;
  if (blank(form.firstName)) messages.push_back("Le prénom de l’élève est obligatoire.");
  if (blank(form.lastName)) messages.push_back("Le nom de l’élève est obligatoire.");
  // The 80 limit applies to characterCount of the trimmed number.
  if (characterCount(trimmed(form.educmasterNumber)) > 80) {
    messages.push_back("Le numéro EducMaster ne peut pas dépasser 80 caractères.");
  }
  // The class is required only when the form carries an enrollment; a form without an enrollment
  // passes this check.
  if (form.enrollment && blank(form.enrollment->classId)) {
    messages.push_back("La classe est obligatoire.");
  }
  // Dates are optional; only a given date must have the YYYY-MM-DD form once trimmed.
  if (!blank(form.birthDate) && !hasDateForm(trimmed(form.birthDate))) {
    messages.push_back("La date de naissance est invalide.");
  }
  if (form.enrollment && !blank(form.enrollment->enrolledOn) &&
      !hasDateForm(trimmed(form.enrollment->enrolledOn))) {
    messages.push_back("La date d’inscription est invalide.");
  }
  const Guardian& first = form.guardian;
  if (invalidEmail(first.email)) {
    messages.push_back("L’adresse email du responsable est invalide.");
  }
  // For the first guardian, a relationship or an occupation alone does not make the last name
  // required; for the second guardian, every listed field does.
  if (anyGiven({first.firstName, first.phone, first.alternatePhone, first.email}) &&
      blank(first.lastName)) {
    messages.push_back("Le nom du responsable est obligatoire.");
  }
  const Guardian& second = form.secondGuardian;
  if (invalidEmail(second.email)) {
    messages.push_back("L’adresse email du deuxième responsable est invalide.");
  }
  if (anyGiven({second.firstName, second.phone, second.alternatePhone, second.relationship,
                second.email, second.occupation}) &&
      blank(second.lastName)) {
    messages.push_back("Le nom du deuxième responsable est obligatoire.");
  }
  return messages;
}

// A blank media type is taken as JPEG. The type is compared exactly after trimming, so
// "image/JPEG" is refused. A size equal to kMaxPhotoBytes is accepted.
std::optional<std::string> photoRefusal(std::string_view mediaType, size_t byteCount) {
  const std::string type = trimmed(mediaType).empty() ? "image/jpeg" : trimmed(mediaType);
  if (type != "image/jpeg" && type != "image/png" && type != "image/webp") {
    return "La photo doit être au format JPG, PNG ou WebP.";
  }
  if (byteCount > kMaxPhotoBytes) return "La photo ne peut pas dépasser 20 Mo avant recadrage.";
  return std::nullopt;
}

// A missing student and a student of another school raise the same not_found error, so the caller
// cannot tell them apart.
StudentForm studentFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view studentId) {
  const RecordPtr record = view.record("student", studentId);
  if (!record) throw UserError(std::string(kEditedStudentNotFound), "not_found");
  const StudentRecord read = readStudent(*record);
  if (read.schoolId != schoolId) throw UserError(std::string(kEditedStudentNotFound), "not_found");
  StudentForm form;
  form.id = read.id;
  form.matricule = read.matricule;
  form.educmasterNumber = read.educmasterNumber;
  form.firstName = read.firstName;
  form.lastName = read.lastName;
  form.gender = read.gender;
  form.birthDate = read.birthDate;
  form.birthPlace = read.birthPlace;
  form.nationality = read.nationality;
  form.address = read.address;
  form.status = read.status;
  form.guardian = read.guardian;
  form.secondGuardian = read.secondGuardian;
  // The record's version goes into the form and comes back out through toJson.
  form.version = record->version();
  return form;
}

// The default class is the asked one when it is among the year's choices, else the first choice,
// else empty when there are no classes.
StudentFormOptions studentFormOptions(const ReadView& view, std::string_view schoolId,
                                      std::string_view yearId, std::string_view askedClassId,
                                      std::string today) {
  StudentFormOptions options;
  options.classes = classChoices(view, schoolId, yearId);
  for (const ClassChoice& choice : options.classes) {
    if (choice.id == askedClassId) options.defaultClassId = choice.id;
  }
  if (options.defaultClassId.empty() && !options.classes.empty()) {
    options.defaultClassId = options.classes.front().id;
  }
  options.today = std::move(today);
  options.relationships = {"Mère", "Père", "Tuteur", "Autre"};
  return options;
}

// A "data:" URL must mark ";base64" before its comma, and only the text after the comma is
// decoded. Any other text is decoded as base64 as it stands. The media type inside the URL is not
// used.
std::optional<std::string> photoBytesFromText(std::string_view text) {
  std::string_view encoded = text;
  if (encoded.substr(0, 5) == "data:") {
    const size_t comma = encoded.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    if (encoded.substr(0, comma).find(";base64") == std::string_view::npos) return std::nullopt;
    encoded = encoded.substr(comma + 1);
  }
  return base64Decode(encoded);
}

StudentForm studentFormFromJson(const Json& json) {
  StudentForm form;
  form.id = fieldText(json, {"id"});
  form.matricule = fieldText(json, {"matricule"});
  form.educmasterNumber = fieldText(json, {"educmasterNumber"});
  form.firstName = fieldText(json, {"firstName"});
  form.lastName = fieldText(json, {"lastName"});
  form.gender = fieldText(json, {"gender"});
  form.birthDate = fieldText(json, {"birthDate"});
  form.birthPlace = fieldText(json, {"birthPlace"});
  form.nationality = fieldText(json, {"nationality"});
  form.address = fieldText(json, {"address"});
  form.status = fieldText(json, {"status"});
  form.guardian = guardianFromJson(json, "guardian");
  form.secondGuardian = guardianFromJson(json, "secondGuardian");
  // The version is read as a number and truncated toward zero by the cast.
  const double version = fieldNumber(json, {"version"});
  form.version = static_cast<int64_t>(version);
  if (const auto found = json.find("enrollment"); found != json.end() && found->is_object()) {
    form.enrollment =
        StudentForm::Enrollment{.classId = fieldText(*found, {"classId"}),
                                .enrolledOn = fieldText(*found, {"enrolledOn"}),
                                .enrollmentType = fieldText(*found, {"enrollmentType"})};
  }
  // A photo object whose text, taken from dataUrl or base64, does not decode throws
  // invalid_params; with no photo key, the form has no photo.
  if (const auto found = json.find("photo"); found != json.end() && found->is_object()) {
    const std::string text = fieldText(*found, {"dataUrl", "base64"});
    std::optional<std::string> bytes = photoBytesFromText(text);
    if (!bytes) throw UserError("Photo illisible.", "invalid_params");
    form.photo = StudentPhoto{.fileName = fieldText(*found, {"fileName"}),
                              .mediaType = fieldText(*found, {"mediaType"}),
                              .bytes = std::move(*bytes)};
  }
  return form;
}

// A blank status is written as "active", the photo is never written out, and the enrollment key
// appears only when the form has one.
Json toJson(const StudentForm& form) {
  Json json{{"id", form.id},
            {"matricule", form.matricule},
            {"educmasterNumber", form.educmasterNumber},
            {"firstName", form.firstName},
            {"lastName", form.lastName},
            {"gender", form.gender},
            {"birthDate", form.birthDate},
            {"birthPlace", form.birthPlace},
            {"nationality", form.nationality},
            {"address", form.address},
            {"status", form.status.empty() ? "active" : form.status},
            {"guardian", toJson(form.guardian)},
            {"secondGuardian", toJson(form.secondGuardian)},
            {"version", form.version}};
  if (form.enrollment) {
    json["enrollment"] = {{"classId", form.enrollment->classId},
                          {"enrolledOn", form.enrollment->enrolledOn},
                          {"enrollmentType", form.enrollment->enrollmentType}};
  }
  return json;
}

// secondRelationships starts with an empty choice, unlike relationships, so the second guardian's
// relationship can stay blank.
Json toJson(const StudentFormOptions& options) {
  Json classes = Json::array();
  for (const ClassChoice& choice : options.classes) {
    classes.push_back({{"id", choice.id}, {"label", choice.label}, {"level", choice.level}});
  }
  return Json{
      {"classes", std::move(classes)},
      {"defaultClassId", options.defaultClassId},
      {"today", options.today},
      {"nationality", options.nationality},
      {"relationships", options.relationships},
      {"secondRelationships", {"", "Mère", "Père", "Tuteur", "Autre"}},
      {"genders", Json::array({{{"value", "female"}, {"label", "Féminin"}},
                               {{"value", "male"}, {"label", "Masculin"}},
                               {{"value", "other"}, {"label", "Autre"}}})},
      {"statuses", Json::array({{{"value", "active"}, {"label", "Actif"}},
                                {{"value", "inactive"}, {"label", "Inactif"}}})},
      {"enrollmentTypes",
       Json::array({{{"value", "registration"}, {"label", "Nouvel élève · Inscription"}},
                    {{"value", "re_registration"}, {"label", "Ancien élève · Réinscription"}}})}};
}

}  // namespace vantrel
