/*
 * Builds, reads, checks and converts the class form that creates or edits a class.
 * classFormSections turns the school's grading profiles into sections, and cycleChoices turns
 * those sections into the Cycle choices. classFormOptions and classFormData then read the view to
 * give the screen what it may pick and the form it opens with. classFormFromJson takes the
 * screen's filled form back and reads numbers leniently, so bad input becomes NaN;
 * validateClassForm then lists every failed rule. Amounts go back to JSON through numberJson, so
 * whole values travel as integers and NaN travels as null.
 */
#include "classes/class_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "classes/class_records.h"
#include "grading/grading_profile.h"
#include "grading/section_types.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The capacity the form of a new class opens with; a stored class keeps its own capacity or none.
constexpr int64_t kDefaultCapacity = 40;

// The cycle a type of teaching gives a class: a section type's label, or for the keys of
// the broader presets a section may name instead, "Formation" and "Supérieur"; none for a key
// of no known type.
std::optional<std::string> cycleOfType(std::string_view key) {
  if (const SectionType* type = findSectionType(key)) return std::string(type->label);
  if (key == "training") return "Formation";
  if (key == "higher_ed") return "Supérieur";
  return std::nullopt;
}

// Any other stored group kind, a blank one included, reads as "class".
std::string groupKindOf(const Json& data) {
  const std::string kind = fieldText(data, {"groupKind"});
  if (kind == "group" || kind == "cohort" || kind == "promotion") return kind;
  return "class";
}

bool holds(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A section is secondary through either its type keys or its own key; one of the two is enough.
bool isSecondarySection(const ClassFormSection& section) {
  return holds(section.typeKeys, "secondary") || section.key == "secondary";
}

// Non-finite values are rejected first, so 3.0 with minimum 1 passes while 2.5, 0 and NaN fail.
bool isWholeAtLeast(double value, double minimum) {
  return std::isfinite(value) && std::floor(value) == value && value >= minimum;
}

// A form number: a JSON number, or text that reads wholly as one; NaN otherwise. Blank text
// and null are none.
std::optional<double> formNumber(const Json& json, std::string_view key) {
  const Json* value = storedValue(json, key);
  // An absent or null field is none, unlike a malformed one, so validation can tell a capacity
  // left blank from a wrong one.
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    const std::string text = trimmed(value->get<std::string>());
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole trimmed text must parse: "40" gives 40, while "40 élèves" stops early and falls
    // through to NaN, as do booleans, arrays and objects.
    if (end && *end == '\0') return number;
  }
  return std::nan("");
}

Json numberJson(double value) {
  if (!std::isfinite(value)) return Json(nullptr);
  // Whole values below 9e15 in magnitude are written as integers, so 25000.0 becomes 25000 while
  // 12.5 stays a double; NaN and infinities become null.
  if (std::floor(value) == value && std::fabs(value) < 9e15) {
    return Json(static_cast<int64_t>(value));
  }
  return Json(value);
}

}  // namespace

// Sections come in the order listGradingProfiles returns; each profile's record is read again for
// its type keys, group kind and period mode.
std::vector<ClassFormSection> classFormSections(const ReadView& view, std::string_view schoolId) {
  std::vector<ClassFormSection> sections;
  for (const GradingProfile& profile : listGradingProfiles(view, schoolId)) {
    const RecordPtr record = view.record(kGradingProfileType, profile.id);
    // A profile whose record cannot be read still gives a section, with no type keys, group kind
    // "class" and period mode "term".
    const Json data = record ? record->parsedData() : Json::object();
    std::string periodMode = fieldText(data, {"periodMode"});
    sections.push_back({.id = profile.id,
                        .label = profile.name,
                        .key = profile.key,
                        .typeKeys = fieldList(data, {"typeKeys"}),
                        .groupKind = groupKindOf(data),
                        .periodMode = periodMode.empty() ? "term" : periodMode});
  }
  return sections;
}

std::vector<CycleChoice> cycleChoices(const std::vector<ClassFormSection>& sections) {
  // Each section's types, each once; the section's key for a section without types.
  std::vector<std::vector<std::string>> typesOf;
  std::map<std::string, int> sectionsPerType;
  for (const ClassFormSection& section : sections) {
    std::vector<std::string> types;
    for (const std::string& key : section.typeKeys) {
      if (!holds(types, key)) types.push_back(key);
    }
    // A section with neither type keys nor key yields no choice at all.
    if (types.empty() && !section.key.empty()) types.push_back(section.key);
    // Counts, for each key, how many sections hold it; the deduplication above keeps a section
    // that lists a key twice from counting as two.
    for (const std::string& key : types) ++sectionsPerType[key];
    typesOf.push_back(std::move(types));
  }
  std::vector<CycleChoice> choices;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ClassFormSection& section = sections[i];
    for (const std::string& key : typesOf[i]) {
      // A key of no known type falls back to the section's label as its cycle.
      const std::string cycle = cycleOfType(key).value_or(section.label);
      // Example: section A with types [x, x, y] and section B with no types and key x give "A:x",
      // "A:y" and "B:x"; x is held by two sections, so its labels gain " · " plus the section
      // label, while y's label is the bare cycle.
      choices.push_back({.value = section.id + ":" + key,
                         .label = sectionsPerType[key] > 1 ? cycle + " · " + section.label : cycle,
                         .cycle = cycle,
                         .gradingProfileId = section.id,
                         .groupKind = section.groupKind,
                         .secondary = isSecondarySection(section)});
    }
  }
  return choices;
}

ClassFormOptions classFormOptions(const ReadView& view, std::string_view schoolId,
                                  std::string_view yearId) {
  ClassFormOptions options;
  for (const RecordPtr& teacher : view.records(kTeacherRecord)) {
    if (!inSchool(*teacher, schoolId)) continue;
    const Json data = teacher->parsedData();
    // A teacher is left out when either the employment status or the record status is "archived".
    if (fieldText(data, {"employmentStatus"}) == "archived" ||
        fieldText(data, {"status"}) == "archived") {
      continue;
    }
    options.teachers.push_back({std::string(teacher->entityId()), personName(data)});
  }
  options.profiles = classFormSections(view, schoolId);
  for (const RecordPtr& record : view.records(kProgramRecord)) {
    if (!inSchool(*record, schoolId)) continue;
    const ProgramRecord program = readProgram(*record);
    if (program.status == "archived") continue;
    options.programs.push_back({program.id, program.name, program.gradingProfileId});
  }
  options.cycleChoices = cycleChoices(options.profiles);

  // Sections are checked first; the year's classes are read only when no section is secondary.
  bool secondary = std::any_of(options.profiles.begin(), options.profiles.end(),
                               [](const ClassFormSection& s) { return isSecondarySection(s); });
  if (!secondary) {
    for (const ClassRecord& record : yearClasses(view, schoolId, yearId)) {
      if (isSecondaryCycle(record.cycle)) secondary = true;
    }
  }
  options.description = secondary ? "Niveaux, effectifs et responsables de classe."
                                  : "Niveaux, effectifs et capacités des classes.";
  return options;
}

ClassForm classFormData(const ReadView& view, std::string_view schoolId,
                        std::optional<std::string_view> classId, std::string_view yearId,
                        std::string_view yearStartsOn, std::string_view yearEndsOn) {
  ClassForm form;
  form.schoolId = std::string(schoolId);
  // An absent or blank class id opens the form of a new class; any other id must name a stored
  // class of the school.
  if (!classId || trimmed(*classId).empty()) {
    const std::vector<CycleChoice> choices = cycleChoices(classFormSections(view, schoolId));
    // This is thrown before any field is set, so a school without sections cannot open the
    // new-class form at all.
    if (choices.empty()) throw UserError(std::string(kNoCycleChoice), "no_cycle_choice");
    form.yearId = std::string(yearId);
    form.cycle = choices.front().cycle;
    form.gradingProfileId = choices.front().gradingProfileId;
    form.groupKind = choices.front().groupKind;
    form.capacity = kDefaultCapacity;
    form.startsOn = std::string(yearStartsOn);
    form.endsOn = std::string(yearEndsOn);
    form.status = "active";
    return form;
  }
  const RecordPtr record = view.record(kClassRecord, trimmed(*classId));
  if (!record || !inSchool(*record, schoolId)) {
    throw UserError(std::string(kClassNotFound), "not_found");
  }
  const ClassRecord stored = readClass(*record);
  form.id = stored.id;
  form.yearId = stored.schoolYearId;
  form.name = stored.name;
  form.cycle = stored.cycle;
  form.level = stored.level;
  form.roomId = stored.roomId;
  // A class without a stored capacity leaves the form's capacity none, not the default 40.
  if (stored.capacity) form.capacity = static_cast<double>(*stored.capacity);
  form.mainTeacherId = stored.mainTeacherId;
  const auto plans = yearTuitionPlans(view, stored.schoolYearId);
  const auto ofClass = plans.find(stored.id);
  // The presence of a plan entry for the class decides the source, not the entry's total: with an
  // entry, the class's own amount and instalments are ignored.
  const bool fromPlans = ofClass != plans.end();
  form.tuitionAmount =
      static_cast<double>(fromPlans ? ofClass->second.activeTotal : stored.tuitionAmount);
  for (const ClassInstallment& item :
       fromPlans ? ofClass->second.installments : stored.installments) {
    form.installments.push_back({item.label, static_cast<double>(item.amount), item.dueOn});
  }
  form.gradingProfileId = stored.gradingProfileId;
  form.programId = stored.programId;
  form.groupKind = stored.groupKind;
  form.startsOn = stored.startsOn;
  form.endsOn = stored.endsOn;
  form.status = stored.status;
  return form;
}

// Rules are checked in a fixed order and every failure is collected, so one blank or unreadable
// field can add several messages.
std::vector<std::string> validateClassForm(const ClassForm& form) {
  std::vector<std::string> messages;
  if (trimmed(form.name).empty()) messages.emplace_back("Le nom de la classe est obligatoire.");
  if (trimmed(form.cycle).empty()) messages.emplace_back("Le cycle est obligatoire.");
  if (trimmed(form.level).empty()) messages.emplace_back("Le niveau est obligatoire.");
  const std::string startsOn = trimmed(form.startsOn);
  const std::string endsOn = trimmed(form.endsOn);
  // Year-month-day texts compare as strings in date order, e.g. "2025-06-30" > "2024-09-01"; the
  // check runs only when both dates are filled.
  if (!startsOn.empty() && !endsOn.empty() && startsOn > endsOn) {
    messages.emplace_back("La date de fin doit être postérieure à la date de début.");
  }
  if (form.groupKind == "cohort" && trimmed(form.programId).empty()) {
    messages.emplace_back("Une vague doit être rattachée à un programme.");
  }
  if ((form.groupKind == "cohort" || form.groupKind == "promotion") &&
      (startsOn.empty() || endsOn.empty())) {
    messages.emplace_back("Les dates de début et de fin sont obligatoires.");
  }
  // A blank capacity passes; a NaN one fails because isWholeAtLeast rejects non-finite values.
  if (form.capacity && !isWholeAtLeast(*form.capacity, 1)) {
    messages.emplace_back("La capacité doit être un nombre entier strictement positif.");
  }
  // A NaN or fractional tuition stops here, so none of the instalment rules below are checked.
  if (!isWholeAtLeast(form.tuitionAmount, 0)) {
    messages.emplace_back("La scolarité doit être un nombre entier positif ou nul.");
  } else if (form.tuitionAmount > 0) {
    if (form.installments.empty()) {
      messages.emplace_back("Ajoutez au moins une échéance de scolarité.");
    } else {
      double sum = 0;
      for (const ClassFormInstallment& item : form.installments) sum += item.amount;
      // The comparison is exact: a tuition of 90000 with instalments 30000, 30000 and 20000 sums
      // to 80000 and fails; a single NaN amount makes the sum NaN, which never compares equal.
      if (sum != form.tuitionAmount) {
        messages.emplace_back("La somme des échéances doit être égale à la scolarité annuelle.");
      }
    }
    for (size_t i = 0; i < form.installments.size(); ++i) {
      const ClassFormInstallment& item = form.installments[i];
      // Instalments are numbered from 1 in the messages, in their order on the form.
      const std::string k = std::to_string(i + 1);
      if (!isWholeAtLeast(item.amount, 1)) {
        messages.push_back("Le montant de l’échéance " + k +
                           " doit être un nombre entier strictement positif.");
      }
      if (trimmed(item.label).empty()) {
        messages.push_back("Le libellé de l’échéance " + k + " est obligatoire.");
      }
      // A blank date is an instalment without a deadline, as the class tariff and the fee
      // plans store it ("Sans date"); refusing it would lock such a class out of its own form.
      const std::string dueOn = trimmed(item.dueOn);
      if (!dueOn.empty() && !isIsoDate(dueOn)) {
        messages.push_back("La date de l’échéance " + k + " est invalide.");
      }
    }
  }
  return messages;
}

bool isSecondaryClassForm(const ReadView& view, std::string_view schoolId, const ClassForm& form) {
  const std::string sectionId = trimmed(form.gradingProfileId);
  if (!sectionId.empty()) {
    for (const ClassFormSection& section : classFormSections(view, schoolId)) {
      if (section.id == sectionId) return isSecondarySection(section);
    }
    // A section id missing from classFormSections is still checked against its raw grading profile
    // record, here through its "profileKey" field rather than the section key.
    if (const RecordPtr record = view.record(kGradingProfileType, sectionId)) {
      const Json data = record->parsedData();
      return holds(fieldList(data, {"typeKeys"}), "secondary") ||
             fieldText(data, {"profileKey"}) == "secondary";
    }
  }
  // With no section id, or one that names no record, the class's cycle text decides.
  return isSecondaryCycle(form.cycle);
}

Json toJson(const ClassForm& form) {
  Json installments = Json::array();
  for (const ClassFormInstallment& item : form.installments) {
    // Amounts pass through numberJson, so a NaN amount from bad input comes back as null.
    installments.push_back(
        {{"label", item.label}, {"amount", numberJson(item.amount)}, {"dueOn", item.dueOn}});
  }
  return Json{{"id", form.id},
              {"schoolId", form.schoolId},
              {"yearId", form.yearId},
              {"name", form.name},
              {"cycle", form.cycle},
              {"level", form.level},
              {"roomId", textOrNull(form.roomId)},
              {"capacity", form.capacity ? numberJson(*form.capacity) : Json(nullptr)},
              {"mainTeacherId", textOrNull(form.mainTeacherId)},
              {"tuitionAmount", numberJson(form.tuitionAmount)},
              {"installments", std::move(installments)},
              {"gradingProfileId", textOrNull(form.gradingProfileId)},
              {"programId", textOrNull(form.programId)},
              {"groupKind", form.groupKind},
              {"startsOn", textOrNull(form.startsOn)},
              {"endsOn", textOrNull(form.endsOn)},
              {"status", form.status}};
}

ClassForm classFormFromJson(const Json& json) {
  ClassForm form;
  form.id = fieldText(json, {"id"});
  form.schoolId = fieldText(json, {"schoolId"});
  // The year may arrive under either "yearId" or "schoolYearId".
  form.yearId = fieldText(json, {"yearId", "schoolYearId"});
  form.name = fieldText(json, {"name"});
  form.cycle = fieldText(json, {"cycle"});
  form.level = fieldText(json, {"level"});
  form.roomId = fieldText(json, {"roomId"});
  form.capacity = formNumber(json, "capacity");
  form.mainTeacherId = fieldText(json, {"mainTeacherId"});
  // A missing or blank tuition counts as 0, while unreadable text becomes NaN and fails rule 6.
  form.tuitionAmount = formNumber(json, "tuitionAmount").value_or(0);
  if (const std::optional<Json> items = dataValue(json, {"installments"});
      items && items->is_array()) {
    for (const Json& item : *items) {
      // Non-object items are dropped without a message; a missing or blank amount becomes NaN, so
      // the amount rule reports it.
      if (!item.is_object()) continue;
      form.installments.push_back({fieldText(item, {"label"}),
                                   formNumber(item, "amount").value_or(std::nan("")),
                                   fieldText(item, {"dueOn"})});
    }
  }
  form.gradingProfileId = fieldText(json, {"gradingProfileId"});
  form.programId = fieldText(json, {"programId"});
  // The group kind is kept as sent, not normalised as groupKindOf does, so a blank one stays blank
  // here.
  form.groupKind = fieldText(json, {"groupKind"});
  form.startsOn = fieldText(json, {"startsOn"});
  form.endsOn = fieldText(json, {"endsOn"});
  form.status = fieldText(json, {"status"});
  return form;
}

Json toJson(const ClassFormOptions& options) {
  const auto choices = [](const std::vector<ClassFormChoice>& list) {
    Json json = Json::array();
    for (const ClassFormChoice& choice : list) {
      json.push_back({{"id", choice.id}, {"label", choice.label}});
    }
    return json;
  };
  Json profiles = Json::array();
  for (const ClassFormSection& section : options.profiles) {
    profiles.push_back({{"id", section.id},
                        {"label", section.label},
                        {"key", section.key},
                        {"typeKeys", section.typeKeys},
                        {"groupKind", section.groupKind},
                        {"periodMode", section.periodMode}});
  }
  Json programs = Json::array();
  for (const ClassFormProgram& program : options.programs) {
    programs.push_back({{"id", program.id},
                        {"label", program.label},
                        {"gradingProfileId", textOrNull(program.gradingProfileId)}});
  }
  Json cycles = Json::array();
  for (const CycleChoice& choice : options.cycleChoices) {
    cycles.push_back({{"value", choice.value},
                      {"label", choice.label},
                      {"cycle", choice.cycle},
                      {"gradingProfileId", choice.gradingProfileId},
                      {"groupKind", choice.groupKind},
                      {"secondary", choice.secondary}});
  }
  // Teachers and rooms share the {id, label} shape; programs also carry their section id.
  return Json{{"teachers", choices(options.teachers)}, {"rooms", choices(options.rooms)},
              {"profiles", std::move(profiles)},       {"programs", std::move(programs)},
              {"cycleChoices", std::move(cycles)},     {"description", options.description}};
}

}  // namespace vantrel
