#pragma once
// The class form ("Nouvelle classe", "Modifier la classe"): what it offers to choose (teachers,
// sections, programs, the cycle choices), the form a new class opens with and the form of a
// stored class, the checks of a filled form in the order the screen shows them, and whether
// the form's class is a secondary class (the only kind that keeps a main teacher).
//
// Pure functions of the read view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kClassNotFound = "Classe introuvable.";
inline constexpr std::string_view kNoCycleChoice =
    "Configurez un type d’enseignement actif avant de créer une classe.";
// The code of a refused form.
inline constexpr std::string_view kInvalidClassFormCode = "invalid_form";

// One tuition instalment of the form. An amount that is blank or not a number is NaN.
struct ClassFormInstallment {
  std::string label;
  double amount = 0;
  std::string dueOn;
};

// The class form, as the screen edits it. Texts are trimmed when read.
struct ClassForm {
  std::string id;  // "" for a new class
  std::string schoolId;
  std::string yearId;
  std::string name;
  std::string cycle;
  std::string level;
  std::string roomId;
  // None when blank; NaN when not a number.
  std::optional<double> capacity;
  std::string mainTeacherId;
  double tuitionAmount = 0;  // NaN when not a number
  std::vector<ClassFormInstallment> installments;
  std::string gradingProfileId;
  std::string programId;
  std::string groupKind;
  std::string startsOn;
  std::string endsOn;
  std::string status;
};

struct ClassFormChoice {
  std::string id;
  std::string label;
};

// A section the form may put a class in.
struct ClassFormSection {
  std::string id;
  std::string label;
  std::string key;
  std::vector<std::string> typeKeys;
  std::string groupKind;   // "class", "group", "cohort" or "promotion"
  std::string periodMode;  // "term" when blank
};

struct ClassFormProgram {
  std::string id;
  std::string label;
  std::string gradingProfileId;
};

// One choice of the form's "Cycle": a type of teaching of a section.
struct CycleChoice {
  std::string value;  // "<section id>:<type key>", unique among the choices
  std::string label;  // the cycle, or "<cycle> · <section name>" when two sections share it
  std::string cycle;  // what the class's `cycle` receives
  std::string gradingProfileId;
  std::string groupKind;
  bool secondary = false;  // the section's classes keep a main teacher
};

struct ClassFormOptions {
  std::vector<ClassFormChoice> teachers;  // teachers not archived, "Nom Prénom"
  std::vector<ClassFormChoice> rooms;     // no room records exist: always empty
  std::vector<ClassFormSection> profiles;
  std::vector<ClassFormProgram> programs;  // programs not archived
  std::vector<CycleChoice> cycleChoices;
  // The class list's description: "Niveaux, effectifs et responsables de classe." when the
  // school has a secondary section or a class of the year passes the cycle test, else
  // "Niveaux, effectifs et capacités des classes.".
  std::string description;
};

// The sections that are not archived, in section order.
std::vector<ClassFormSection> classFormSections(const ReadView& view, std::string_view schoolId);

// For each section in order and each of its type keys (each once; the section's key when it
// has none), one choice whose cycle is the type's label ("Crèche", "Maternelle", "Primaire",
// "Secondaire", "Enseignement technique", "Centre de formation", "Apprentissage",
// "Université", "École supérieure", "Institut"; "Formation" for "training", "Supérieur" for
// "higher_ed"; the section's name for any other key), shown with " · <section name>" when
// another section has the same type key.
std::vector<CycleChoice> cycleChoices(const std::vector<ClassFormSection>& sections);

ClassFormOptions classFormOptions(const ReadView& view, std::string_view schoolId,
                                  std::string_view yearId);

// The form of a new class in the year (`yearStartsOn`, `yearEndsOn`: its dates): capacity 40,
// the year's dates, the first cycle choice's cycle, section and group kind; raises UserError
// kNoCycleChoice when there is no choice. The form of a stored class of the school otherwise
// (kClassNotFound for an unknown one), its tuition and instalments taken from the class's
// active tuition fee plan of its year when one exists (the plan's total and its first line's
// instalments), 0 and none when only inactive ones exist, else from the class.
ClassForm classFormData(const ReadView& view, std::string_view schoolId,
                        std::optional<std::string_view> classId, std::string_view yearId,
                        std::string_view yearStartsOn, std::string_view yearEndsOn);

// Every failed rule of the form, in the screen's order; the first is shown:
//  1. "Le nom de la classe est obligatoire.", "Le cycle est obligatoire.", "Le niveau est
//     obligatoire.";
//  2. both dates and start after end: "La date de fin doit être postérieure à la date de
//     début.";
//  3. a wave (group kind "cohort") without program: "Une vague doit être rattachée à un
//     programme.";
//  4. a wave or promotion without both dates: "Les dates de début et de fin sont
//     obligatoires.";
//  5. a capacity that is not an integer ≥ 1: "La capacité doit être un nombre entier
//     strictement positif.";
//  6. a tuition that is not an integer ≥ 0: "La scolarité doit être un nombre entier positif
//     ou nul.";
//  7. for a tuition above 0: no instalment, instalments not summing to it, then for each
//     instalment k its amount (an integer ≥ 1), its label and its due date (year-month-day).
std::vector<std::string> validateClassForm(const ClassForm& form);

// Whether the form's class keeps a main teacher: its section's type keys hold "secondary",
// else its section's key is "secondary"; without a known section, the cycle test.
bool isSecondaryClassForm(const ReadView& view, std::string_view schoolId, const ClassForm& form);

// {id, schoolId, yearId, name, cycle, level, roomId, capacity, mainTeacherId, tuitionAmount,
// installments: [{label, amount, dueOn}], gradingProfileId, programId, groupKind, startsOn,
// endsOn, status}; `id` "" for a new class, other blank identifiers, dates and capacity null.
Json toJson(const ClassForm& form);
// The screen's form; numbers may come as numbers or as text.
ClassForm classFormFromJson(const Json& json);

Json toJson(const ClassFormOptions& options);

}  // namespace vantrel
