// grades.workspace, grades.save, grades.submit, grades.lock, grades.unlock, grades.review,
// evaluations.options, evaluations.formData, evaluations.save, evaluations.validate.

#include <cmath>
#include <cstdlib>
#include <limits>

#include "pedagogy/evaluation_records.h"
#include "rpc/area_methods.h"
#include "rpc/grades_protocol.h"

namespace vantrel {
namespace {

// A number field of a form or a cell: the number sent, or the typed text read as one; NaN for
// a missing or null field and for a text that is not a number, which the checks then word.
double typedNumber(const Json& json, const char* name) {
  // Every failure path returns this quiet NaN, so callers can only tell "no usable number" apart
  // from a real value by testing for NaN.
  constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
  if (!json.contains(name) || json[name].is_null()) return kNotANumber;
  // A JSON number goes through numberParam untouched; only text takes the parsing path below.
  if (!json[name].is_string()) return numberParam(json, name);
  const std::string text = json[name].get<std::string>();
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod skips leading whitespace and stops at the first character it cannot use, leaving end
  // there.
  const double value = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // The text counts only if something was parsed and nothing but spaces or tabs follows. For
  // example, " 15.5 " gives 15.5, "12abc" and "" give NaN, and "inf" parses but fails the
  // finiteness test, so it gives NaN too.
  const bool whole = end != begin && end && *end == '\0';
  return whole && std::isfinite(value) ? value : kNotANumber;
}

Json numberOrNull(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json optionJson(const PedagogyOption& option) {
  Json json = {{"id", option.id}, {"label", option.label}};
  // meta is left out entirely when empty, so clients see the key only on options that carry one,
  // such as a period's "open".
  if (!option.meta.empty()) json["meta"] = option.meta;
  return json;
}

// Evaluation, cell and student objects use snake_case keys, while the sheet's own fields use
// camelCase. Both spellings appear in one answer.
Json evaluationJson(const GradeSheetEvaluation& evaluation) {
  return {{"id", evaluation.id},
          {"title", evaluation.title},
          {"evaluation_type_name", evaluation.evaluationTypeName},
          {"scale", evaluation.scale},
          {"coefficient", evaluation.coefficient},
          {"position", evaluation.position},
          {"occurred_on", evaluation.occurredOn},
          {"status", evaluation.status},
          {"version", evaluation.version},
          {"entered_count", evaluation.enteredCount},
          {"missing_count", evaluation.missingCount},
          {"average", numberOrNull(evaluation.average)}};
}

Json cellJson(const GradeSheetCell& cell) {
  return {{"id", optionalJson(cell.id)},       {"evaluation_id", cell.evaluationId},
          {"student_id", cell.studentId},      {"enrollment_id", cell.enrollmentId},
          {"score", numberOrNull(cell.score)}, {"entry_status", cell.entryStatus},
          {"note", optionalJson(cell.note)},   {"version", cell.version}};
}

Json studentJson(const GradeSheetStudent& student) {
  return {{"id", student.id},
          {"enrollment_id", student.enrollmentId},
          {"matricule", student.matricule},
          {"full_name", student.fullName},
          {"cells", listOf(student.cells, cellJson)},
          {"average", numberOrNull(student.average)}};
}

// The sheet and the caller's abilities are merged into one object; abilities become a nested
// {canWrite, canReview}.
Json sheetJson(const GradeWorkspace& sheet, const GradeAbilities& abilities) {
  return {{"classes", listOf(sheet.classes, optionJson)},
          {"courses", listOf(sheet.courses, optionJson)},
          {"periods", listOf(sheet.periods, optionJson)},
          {"yearId", sheet.yearId},
          {"classId", sheet.classId},
          {"className", sheet.className},
          {"courseId", sheet.courseId},
          {"courseName", sheet.courseName},
          {"periodId", sheet.periodId},
          {"periodName", sheet.periodName},
          {"teacherName", optionalJson(sheet.teacherName)},
          {"locked", sheet.locked},
          {"gradingProfile", toJson(sheet.gradingProfile)},
          {"evaluations", listOf(sheet.evaluations, evaluationJson)},
          {"students", listOf(sheet.students, studentJson)},
          {"abilities", {{"canWrite", abilities.canWrite}, {"canReview", abilities.canReview}}}};
}

Json eventJson(const ReviewEventRow& event) {
  return {{"id", event.id},
          {"evaluation_id", event.evaluationId},
          {"action", event.action},
          {"reason", optionalJson(event.reason)},
          {"reason_text", event.reasonText},
          {"actor_label", event.actorLabel},
          {"created_at", event.createdAt}};
}

Json lineJson(const ReviewEvaluationLine& line) {
  return {{"evaluationId", line.evaluationId},
          {"title", line.title},
          {"detail", line.detail},
          {"check", line.check},
          {"needsCheck", line.needsCheck}};
}

Json actionJson(const ReviewAction& action) {
  return {{"key", action.key},
          {"label", action.label},
          {"enabled", action.enabled},
          {"confirmTitle", action.confirmTitle},
          {"confirmMessage", action.confirmMessage},
          {"confirmButton", action.confirmButton},
          {"needsReason", action.needsReason}};
}

// The sheet's fields with the review's beside them, as one object.
Json reviewJson(const GradeReviewView& view) {
  // The review answer is a superset of the sheet answer. Starting from sheetJson means keys such
  // as locked, evaluations and students are present in both, and the review fields are added
  // beside them.
  const ReviewPanel& review = view.workspace.review;
  Json json = sheetJson(view.workspace.sheet, view.abilities);
  json["description"] = view.workspace.description;
  json["activeLockId"] = optionalJson(review.activeLockId);
  json["lockedAt"] = optionalJson(review.lockedAt);
  json["events"] = listOf(review.events, eventJson);
  json["eventCountText"] = review.eventCountText;
  json["badge"] = review.badge;
  json["expectedMarks"] = review.expectedMarks;
  json["enteredMarks"] = review.enteredMarks;
  json["missingMarks"] = review.missingMarks;
  json["evaluationCount"] = review.evaluationCount;
  json["missingNotice"] = optionalJson(review.missingNotice);
  json["missingAdvice"] = optionalJson(review.missingAdvice);
  json["lines"] = listOf(review.evaluations, lineJson);
  json["courseStatus"] = review.courseStatus;
  json["teacherLabel"] = review.teacherLabel;
  json["coveragePercent"] = review.coveragePercent;
  json["actions"] = listOf(review.actions, actionJson);
  // The fixed reason-required text is copied into each review answer so the client can show it
  // without its own copy.
  json["reasonRequired"] = std::string(kReviewReasonRequired);
  return json;
}

Json formJson(const EvaluationForm& form) {
  return {{"id", form.id},
          {"schoolId", form.schoolId},
          {"yearId", form.yearId},
          {"courseId", form.courseId},
          {"periodId", form.periodId},
          {"evaluationTypeId", form.evaluationTypeId},
          {"title", form.title},
          {"occurredOn", form.occurredOn},
          {"scale", form.scale},
          {"coefficient", 1},
          {"position", form.position},
          {"status", form.status},
          {"version", form.version}};
}

}  // namespace

void fromJson(const Json& json, GradeSheetParams& params) {
  // Each of the three selectors may be empty; the facade picks the sheet from what is given, so a
  // call with only courseId still answers with a period.
  params.query.classId = optionalText(json, "classId");
  params.query.courseId = optionalText(json, "courseId");
  params.query.periodId = optionalText(json, "periodId");
}

void fromJson(const Json& json, GradeCellInput& cell) {
  cell.id = optionalText(json, "id");
  cell.evaluationId = textParam(json, "evaluation_id");
  cell.studentId = textParam(json, "student_id");
  cell.enrollmentId = optionalText(json, "enrollment_id");
  cell.entryStatus = textParam(json, "entry_status");
  // The score is reset first so an absent or null score always yields an empty optional, whatever
  // the cell held before.
  cell.score.reset();
  // A text score that is not a number still sets the optional, holding NaN. The save then refuses
  // it as a bad mark instead of treating it as no mark.
  if (json.contains("score") && !json["score"].is_null()) cell.score = typedNumber(json, "score");
  cell.note = optionalText(json, "note");
  cell.version =
      json.contains("version") && !json["version"].is_null() ? integerParam(json, "version") : 0;
}

void fromJson(const Json& json, GradeSaveParams& params) {
  params.periodId = textParam(json, "periodId");
  params.courseId = textParam(json, "courseId");
  // Cells are appended in the order sent. A malformed cell, such as a non-text entry_status,
  // throws partway through, and the whole call is refused as invalid parameters.
  for (const Json& cell : objectListParam(json, "cells")) {
    fromJson(cell, params.cells.emplace_back());
  }
}

void fromJson(const Json& json, CoursePeriodParams& params) {
  params.periodId = textParam(json, "periodId");
  params.courseId = textParam(json, "courseId");
  params.reason = optionalText(json, "reason");
}

void fromJson(const Json& json, EvaluationOptionsParams& params) {
  params.courseId = optionalText(json, "courseId");
}

void fromJson(const Json& json, EvaluationFormDataParams& params) {
  params.evaluationId = textParam(json, "evaluationId");
}

void fromJson(const Json& json, EvaluationFormParams& params) {
  const Json& form = objectParam(json, "form");
  EvaluationForm& values = params.form;
  values.id = optionalText(form, "id");
  values.yearId = optionalText(form, "yearId");
  values.courseId = optionalText(form, "courseId");
  values.periodId = optionalText(form, "periodId");
  values.evaluationTypeId = optionalText(form, "evaluationTypeId");
  values.title = optionalText(form, "title");
  values.occurredOn = optionalText(form, "occurredOn");
  // Scale and position go through typedNumber, so the text "20" typed in the dialog is read as 20
  // and an unreadable entry becomes NaN for validation to report.
  values.scale = typedNumber(form, "scale");
  values.position = typedNumber(form, "position");
  // A missing or null status falls back to the draft status, while a present non-text status is
  // refused by textParam.
  values.status = form.contains("status") && !form["status"].is_null()
                      ? textParam(form, "status")
                      : std::string(kEvaluationDraft);
  values.version =
      form.contains("version") && !form["version"].is_null() ? integerParam(form, "version") : 0;
}

void addGradesMethods(RpcBinder& binder, Application& app) {
  GradesFacade& grades = app.grades();
  binder.add<GradeSheetParams>("grades.workspace", [&grades](const GradeSheetParams& params) {
    const GradeSheetView view = grades.sheet(params.query);
    return sheetJson(view.sheet, view.abilities);
  });
  binder.add<GradeSaveParams>("grades.save", [&grades](const GradeSaveParams& params) {
    grades.saveSheet(params.periodId, params.courseId, params.cells);
    // The state-changing grade methods answer an empty object; the client re-reads the sheet or
    // review to see the result.
    return Json::object();
  });
  binder.add<CoursePeriodParams>("grades.submit", [&grades](const CoursePeriodParams& params) {
    grades.submit(params.periodId, params.courseId);
    return Json::object();
  });
  binder.add<CoursePeriodParams>("grades.lock", [&grades](const CoursePeriodParams& params) {
    grades.lock(params.periodId, params.courseId);
    return Json::object();
  });
  binder.add<CoursePeriodParams>("grades.unlock", [&grades](const CoursePeriodParams& params) {
    grades.unlock(params.periodId, params.courseId, params.reason);
    return Json::object();
  });
  binder.add<GradeSheetParams>("grades.review", [&grades](const GradeSheetParams& params) {
    return reviewJson(grades.review(params.query));
  });
  binder.add<EvaluationOptionsParams>(
      "evaluations.options", [&grades](const EvaluationOptionsParams& params) {
        const EvaluationOptions options = grades.evaluationOptions(params.courseId);
        // Evaluation types carry their default weight alongside id and label, unlike the generic
        // options that use optionJson.
        return Json{{"types", listOf(options.types,
                                     [](const EvaluationTypeOption& type) {
                                       return Json{{"id", type.id},
                                                   {"label", type.label},
                                                   {"defaultWeight", type.defaultWeight}};
                                     })},
                    {"periods", listOf(options.periods, optionJson)}};
      });
  binder.add<EvaluationFormDataParams>(
      "evaluations.formData", [&grades](const EvaluationFormDataParams& params) {
        const std::optional<EvaluationForm> form = grades.evaluationFormData(params.evaluationId);
        // An unknown evaluation id answers null instead of failing.
        return form ? formJson(*form) : Json(nullptr);
      });
  binder.add<EvaluationFormParams>(
      "evaluations.save", [&grades](const EvaluationFormParams& params) {
        return Json{{"evaluationId", grades.saveEvaluation(params.form)}};
      });
  binder.add<EvaluationFormParams>(
      "evaluations.validate", [&grades](const EvaluationFormParams& params) {
        // validate runs the same form through the facade's checks and returns their messages
        // without saving, while save refuses the same form with a 422 carrying the message.
        return Json{{"messages", grades.validateEvaluation(params.form)}};
      });
}

}  // namespace vantrel
