/*
 * Lists and saves evaluation type records. listEvaluationTypes reads the school's evaluation_type
 * records, filters them by section, fills in defaults, attaches each type's count of the year's
 * evaluations from usageByType, and orders them by position; toJson shapes one row.
 * planSaveEvaluationType checks permissions and the form, then writes its fields over the stored
 * record's data. saveEvaluationType writes that single upsert through the store. The code
 * normalisation here is also used when sections are seeded from presets.
 */
#include "grading/evaluation_types.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "access/guards.h"
#include "access/permissions.h"
#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// Positions beyond this are no order a screen can show; it keeps the cast defined.
constexpr double kLargestPosition = 1e9;

// Anything other than exactly "archived", including an empty or unknown status, reads as "active".
std::string readTypeStatus(std::string_view stored) {
  return stored == "archived" ? "archived" : "active";
}

// Evaluations of the year, counted by the type they name.
std::unordered_map<std::string, int> usageByType(const ReadView& view,
                                                 std::string_view schoolYearId) {
  std::unordered_map<std::string, int> usage;
  // The year's evaluations are counted in a single pass, filtered only by schoolYearId;
  // evaluations without a type id are not counted.
  for (const RecordPtr& evaluation : view.records("evaluation")) {
    const Json data = evaluation->parsedData();
    if (fieldText(data, {"schoolYearId"}) != schoolYearId) continue;
    const std::string typeId = fieldText(data, {"evaluationTypeId"});
    if (!typeId.empty()) ++usage[typeId];
  }
  return usage;
}

}  // namespace

std::string normalizeEvaluationCode(std::string_view code) {
  // The code is trimmed first so surrounding blanks do not end up in it. ICU's root-locale
  // upper-casing also maps accented letters ("é" → "É") and can lengthen a string ("ß" → "SS").
  const std::string clean = trimmed(code);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string upper;
  unicode.toUTF8String(upper);
  return upper;
}

std::vector<EvaluationTypeRow> listEvaluationTypes(const ReadView& view, std::string_view schoolId,
                                                   std::string_view schoolYearId,
                                                   std::string_view gradingProfileId) {
  const std::unordered_map<std::string, int> usage = usageByType(view, schoolYearId);
  std::vector<EvaluationTypeRow> rows;
  for (const RecordPtr& record : view.records(kEvaluationTypeType)) {
    // The record's own schoolId() is compared here, not the schoolId field in its data.
    if (record->schoolId() != schoolId) continue;
    const Json data = record->parsedData();
    EvaluationTypeRow row;
    row.gradingProfileId = fieldText(data, {"gradingProfileId"});
    // An empty filter lists every section's types; a non-empty one also drops school-wide types,
    // whose gradingProfileId is empty.
    if (!gradingProfileId.empty() && row.gradingProfileId != gradingProfileId) continue;
    row.id = std::string(record->entityId());
    row.name = fieldText(data, {"name"});
    row.code = fieldText(data, {"code"});
    const std::optional<double> weight =
        storedNumber(data, {"defaultWeight", "defaultCoefficient"});
    row.defaultWeight = weight.value_or(1);
    // A missing position falls back to the row's 1-based place among the rows kept so far, so the
    // third kept row without one gets 3. Stored positions are truncated and clamped to ±1e9, which
    // keeps the int cast defined.
    const std::optional<double> position = storedNumber(data, {"position"});
    row.position = position ? static_cast<int>(std::clamp(std::trunc(*position), -kLargestPosition,
                                                          kLargestPosition))
                            : static_cast<int>(rows.size()) + 1;
    row.status = readTypeStatus(fieldText(data, {"status"}));
    row.version = record->version();
    const auto used = usage.find(row.id);
    row.usageCount = used == usage.end() ? 0 : used->second;
    rows.push_back(std::move(row));
  }
  // stable_sort keeps record order among equal positions.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const EvaluationTypeRow& a, const EvaluationTypeRow& b) {
                     return a.position < b.position;
                   });
  return rows;
}

Json toJson(const EvaluationTypeRow& row) {
  // An empty section id is sent as JSON null rather than "".
  return Json{
      {"id", row.id},
      {"grading_profile_id", row.gradingProfileId.empty() ? Json() : Json(row.gradingProfileId)},
      {"name", row.name},
      {"code", row.code},
      {"default_weight", numberJson(row.defaultWeight)},
      {"position", row.position},
      {"status", row.status},
      {"version", row.version},
      {"usage_count", row.usageCount}};
}

PlannedEvaluationType planSaveEvaluationType(const ReadView& view, std::string_view schoolId,
                                             const EvaluationTypeForm& form,
                                             const std::optional<ActivePostContext>& acting,
                                             RandomSource& random) {
  requirePermission(acting, "settings.write");
  const std::string status = readTypeStatus(trimmed(form.status));
  // Archiving needs archives.execute on top of settings.write; the status is normalised first, so
  // only "archived" after trimming asks for it.
  if (status == "archived") requirePermission(acting, kArchivesExecute);

  const std::string name = trimmed(form.name);
  const std::string code = normalizeEvaluationCode(form.code);
  // A code made only of blanks is empty after normalisation and is refused here.
  if (characterCount(name) < 2 || code.empty()) {
    throw UserError("Le nom et le code sont obligatoires.",
                    std::string(kInvalidEvaluationTypeCode));
  }
  // A code kept as it was stays, whatever its length: the built-in types of some sections have
  // longer codes ("EVALUATION_CONTINUE"), and renaming such a type must not change its code.
  const RecordPtr stored =
      trimmed(form.id).empty() ? nullptr : view.record(kEvaluationTypeType, trimmed(form.id));
  // Example: a type already stored with "EVALUATION_CONTINUE" (19 characters) passes when saved
  // with that same code; a new type, or a type whose code changes to it, is refused.
  if (characterCount(code) > kEvaluationCodeMaxLength &&
      !(stored && fieldText(stored->parsedData(), {"code"}) == code)) {
    throw UserError(std::string(kEvaluationCodeTooLong), std::string(kInvalidEvaluationTypeCode));
  }
  // The condition is negated so that NaN is refused too, because every comparison with NaN is
  // false.
  if (!(std::isfinite(form.weight) && form.weight > 0)) {
    throw UserError("Le coefficient doit être strictement positif.",
                    std::string(kInvalidEvaluationTypeCode));
  }
  // A position that is no number (NaN, infinite) would be stored as null; it goes first.
  const double position = std::isfinite(form.position)
                              ? std::clamp(std::trunc(form.position), 1.0, kLargestPosition)
                              : 1.0;

  // Example: a position of 3.7 becomes 3, and 0 or a negative position becomes 1.
  PlannedEvaluationType planned;
  const std::string givenId = trimmed(form.id);
  planned.typeId = givenId.empty() ? newUuid(random) : givenId;
  // The record is looked up by the final id. A new UUID finds nothing and the data starts empty. A
  // given id keeps the stored keys that are not overwritten below; a given id with no record
  // creates one under that id.
  const RecordPtr existing = view.record(kEvaluationTypeType, planned.typeId);
  Json data = existing ? existing->parsedData() : Json::object();
  const std::string profileId = trimmed(form.gradingProfileId);
  // overwrite sets each key whatever was stored; a missing section becomes null rather than being
  // removed.
  overwrite(data, "id", planned.typeId);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "gradingProfileId", profileId.empty() ? Json() : Json(profileId));
  overwrite(data, "name", name);
  overwrite(data, "code", code);
  overwrite(data, "defaultWeight", numberJson(form.weight));
  overwrite(data, "position", numberJson(position));
  overwrite(data, "status", status);
  planned.changes.push_back(
      RecordChange{std::string(kEvaluationTypeType), planned.typeId, "upsert", std::move(data)});
  return planned;
}

std::string saveEvaluationType(WorkspaceStore& store,
                               const std::optional<ActivePostContext>& acting, RandomSource& random,
                               std::string_view schoolId, const EvaluationTypeForm& form) {
  PlannedEvaluationType planned =
      planSaveEvaluationType(store.readView(), schoolId, form, acting, random);
  // A UserError from the checks propagates before mutate, so a refused form writes nothing.
  store.mutate(planned.changes);
  return planned.typeId;
}

}  // namespace vantrel
