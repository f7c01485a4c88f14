#pragma once
// The evaluation dialog of the grade sheet and the course record: the periods of a class an
// evaluation may belong to, the choices the dialog offers, its values for an existing
// evaluation, its checks, and saving it.
//
// Saving comes twice, as everywhere in the domain: planEvaluationSave is pure (the acting
// post's right, the form's checks, then the rules of the course, period, type and locks; the
// first failed rule raised as a UserError, nothing written) and returns the one upsert;
// saveRemoteEvaluation plans against the workspace store's view and hands it to the store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "classes/class_records.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The code of the UserError raised for a form validateEvaluationInput refuses.
inline constexpr std::string_view kInvalidEvaluationCode = "invalid_evaluation";

// A `period` record as the pedagogy screens read it.
struct ClassPeriod {
  std::string id;
  std::string schoolYearId;
  std::string gradingProfileId;  // "" for a period of every section
  std::string classId;           // "" for a period of every class
  std::string name;
  int64_t position = 1;  // whole part of the stored position; 1 when missing or below 1
  std::string startsOn;  // "" when the period has no dates
  std::string endsOn;
  std::string status;  // as stored

  bool operator==(const ClassPeriod&) const = default;
};

ClassPeriod readClassPeriod(const Record& record);

// Whether a period serves a class: its section is empty or the class's, and its class is
// empty or the class.
bool periodServesClass(const ClassPeriod& period, const ClassRecord& schoolClass);

// The periods of the year that serve the class, archived ones left out, by `position`, then
// name (French collation).
std::vector<ClassPeriod> classPeriods(const ReadView& view, std::string_view yearId,
                                      const ClassRecord& schoolClass);

// Whether the acting post reaches a class: a post limited to sections reaches only the
// classes of those sections.
bool postReachesClass(const std::optional<ActivePostContext>& acting,
                      const ClassRecord& schoolClass);

// What the evaluation dialog edits.
struct EvaluationForm {
  std::string id;  // empty for a new evaluation
  std::string schoolId;
  std::string yearId;
  std::string courseId;
  std::string periodId;
  std::string evaluationTypeId;
  std::string title;
  std::string occurredOn;  // "yyyy-mm-dd"
  double scale = 20;
  double position = 1;
  std::string status = "draft";  // "draft" or "open"; anything else saves as "draft"
  int64_t version = 0;           // the version the dialog was opened on; 0 for a new one

  bool operator==(const EvaluationForm&) const = default;
};

// The form's messages, in this order: no period "La période est obligatoire."; no type
// "Le type d’évaluation est obligatoire."; an empty trimmed title "Le titre de l’évaluation
// est obligatoire."; a date not shaped "dddd-dd-dd" "La date de l’évaluation est invalide.";
// a scale that is not a finite number > 0 "Le barème doit être strictement positif."; a
// position that is not a whole number ≥ 1 "L’ordre de l’évaluation doit être un entier
// positif.". Empty when the form passes.
std::vector<std::string> validateEvaluationInput(const EvaluationForm& form);

// One choice of a selector: what it names, its text and a second line.
struct PedagogyOption {
  std::string id;
  std::string label;
  std::string meta;

  bool operator==(const PedagogyOption&) const = default;
};

struct EvaluationTypeOption {
  std::string id;
  std::string label;
  double defaultWeight = 1;

  bool operator==(const EvaluationTypeOption&) const = default;
};

// The dialog's choices for a course.
struct EvaluationOptions {
  // The active evaluation types of the class's section (every active type when the class has
  // no section), by the catalog's position.
  std::vector<EvaluationTypeOption> types;
  // The periods of the year serving the class whose status is "draft" or "open", by
  // position; `meta` is the period's stored status.
  std::vector<PedagogyOption> periods;

  bool operator==(const EvaluationOptions&) const = default;
};

// The choices for a course of the year. An unknown course (or one the post does not see)
// gives no period and the types of every section. Needs grades.write.
EvaluationOptions getRemoteEvaluationOptions(const ReadView& view, std::string_view schoolId,
                                             std::string_view yearId, std::string_view courseId,
                                             const std::optional<ActivePostContext>& acting);

// The dialog's values for an existing evaluation (the scale 20 when none is stored), or
// nullopt when the view has no such evaluation in the school. Needs grades.write.
std::optional<EvaluationForm> getRemoteEvaluationFormData(
    const ReadView& view, std::string_view schoolId, std::string_view evaluationId,
    const std::optional<ActivePostContext>& acting);

struct PlannedEvaluation {
  std::string evaluationId;
  std::vector<RecordChange> changes;  // one `evaluation` upsert
};

// Plans saving the dialog. Raises, in order: the guard's refusal without grades.write; the
// first message of validateEvaluationInput (kInvalidEvaluationCode); an unknown course,
// period or type "Cours, période ou type d’évaluation indisponible."; a course of a class
// outside the post's sections kOutsideSections; a course or period of another year, or a
// period that does not serve the course's class "Cette période ne correspond pas à la classe
// du cours."; a period neither "draft" nor "open" "Cette période est fermée aux
// évaluations."; an archived type, or one of another section when the class has one "Ce type
// d’évaluation ne correspond pas à la section."; a date before the period's start or after
// its end (a period without dates takes any) "La date de l’évaluation doit appartenir à la
// période choisie."; an active lock of the period covering the course "Cette période est
// verrouillée."; and for an evaluation that exists: a status other than "draft" or "open"
// "Une évaluation validée ou verrouillée ne peut plus être modifiée.", a version other than
// the form's "Cette évaluation a été modifiée sur un autre appareil.", a scale below its
// highest scored mark "Le barème ne peut pas être inférieur à une note déjà saisie
// (<mark>)."
//
// The upsert: the form's id, else a new UUID; the stored data kept and overwritten by `id`,
// `schoolId`, `schoolYearId`, `courseId`, `periodId`, `evaluationTypeId`, the trimmed
// `title`, `occurredOn`, `scale`, `coefficient` 1, `position` and `status`. Every evaluation
// of a course weighs the same, whatever the form says.
PlannedEvaluation planEvaluationSave(const ReadView& view, std::string_view schoolId,
                                     const EvaluationForm& form,
                                     const std::optional<ActivePostContext>& acting,
                                     RandomSource& random);

// Plans against the store's view (the open school) and writes the upsert, scope "grades".
// Returns the evaluation id.
std::string saveRemoteEvaluation(WorkspaceStore& store,
                                 const std::optional<ActivePostContext>& acting,
                                 const EvaluationForm& form, RandomSource& random);

}  // namespace vantrel
