#pragma once
// The catalog of evaluation types of each section ("Interrogation", "Devoir", …): listed with
// their use in a school year, and edited from the "Types d’évaluations" screen. A type's
// weight is catalog information only: every evaluation of a course weighs the same in its
// average, whatever its type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kEvaluationTypeType = "evaluation_type";
// The code of the UserError raised for a form the checks refuse.
inline constexpr std::string_view kInvalidEvaluationTypeCode = "invalid_evaluation_type";
// The longest code a type may be given, and the refusal of a longer one.
inline constexpr size_t kEvaluationCodeMaxLength = 12;
inline constexpr std::string_view kEvaluationCodeTooLong =
    "Le code d’un type d’évaluation ne doit pas dépasser 12 caractères.";

struct EvaluationTypeRow {
  std::string id;
  std::string gradingProfileId;  // empty for a school-wide type
  std::string name;
  std::string code;
  double defaultWeight = 1;  // `defaultWeight`, else the older `defaultCoefficient`; else 1
  int position = 1;          // missing: the 1-based place in the list
  std::string status;        // "active" or "archived"
  int64_t version = 0;
  int usageCount = 0;  // evaluations of the listed school year that name the type

  bool operator==(const EvaluationTypeRow&) const = default;
};

// The school's evaluation types of the section `gradingProfileId` (all sections when it is
// empty), archived ones included, by ascending position (list order among equals).
std::vector<EvaluationTypeRow> listEvaluationTypes(const ReadView& view, std::string_view schoolId,
                                                   std::string_view schoolYearId,
                                                   std::string_view gradingProfileId);

// {id, grading_profile_id (null when empty), name, code, default_weight, position, status,
// version, usage_count}.
Json toJson(const EvaluationTypeRow& row);

// An evaluation type code as stored: trimmed and upper-cased ("  devoir " → "DEVOIR").
std::string normalizeEvaluationCode(std::string_view code);

// What the type dialog sends. The dialog of this client has no weight field and sends 1.
struct EvaluationTypeForm {
  std::string id;  // empty for a new type
  std::string gradingProfileId;
  std::string name;
  std::string code;
  double weight = 1;
  double position = 1;
  std::string status = "active";  // "archived" archives; anything else is "active"
};

struct PlannedEvaluationType {
  std::string typeId;
  std::vector<RecordChange> changes;  // one `evaluation_type` upsert
};

// Plans the save of an evaluation type. Raises the guard's UserError without settings.write,
// or without archives.execute when the status is "archived"; then, with
// kInvalidEvaluationTypeCode: a trimmed name under 2 characters or a blank code, "Le nom et
// le code sont obligatoires."; a normalised code longer than kEvaluationCodeMaxLength
// characters, kEvaluationCodeTooLong — unless it is the code the type already has; a weight
// that is not a finite number > 0, "Le coefficient doit être strictement positif.".
//
// The id is the form's, else a new UUID from `random`. The stored data is kept and
// overwritten by `id`, `schoolId`, `gradingProfileId` (null when empty), the trimmed name,
// the normalised code, `defaultWeight`, `position` (its whole part, at least 1) and
// `status`. Codes need not be unique.
PlannedEvaluationType planSaveEvaluationType(const ReadView& view, std::string_view schoolId,
                                             const EvaluationTypeForm& form,
                                             const std::optional<ActivePostContext>& acting,
                                             RandomSource& random);

// Plans as above and writes the change; returns the type id.
std::string saveEvaluationType(WorkspaceStore& store,
                               const std::optional<ActivePostContext>& acting, RandomSource& random,
                               std::string_view schoolId, const EvaluationTypeForm& form);

}  // namespace vantrel
