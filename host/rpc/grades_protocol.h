#pragma once
// The marks' methods on the wire: grades.* and evaluations.* (the table in host/README.md).
// Parameters keep the domain's names in camelCase, except the cells of grades.save, which go
// back as the sheet gave them (snake_case); the read models are encoded in grades_methods.cpp.

#include <string>
#include <vector>

#include "grades_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// grades.workspace and grades.review: {classId (""), courseId (""), periodId ("")}.
struct GradeSheetParams {
  GradeSheetQuery query;
};
void fromJson(const Json& json, GradeSheetParams& params);

// A cell of grades.save: {id (null or "" without entry), evaluation_id, student_id,
// enrollment_id (""), entry_status, score (null, a number, or a typed text: one that is not a
// number is kept as such for the save's checks to word), note (null), version (0)}.
void fromJson(const Json& json, GradeCellInput& cell);

// grades.save: {periodId, courseId, cells}.
struct GradeSaveParams {
  std::string periodId;
  std::string courseId;
  std::vector<GradeCellInput> cells;
};
void fromJson(const Json& json, GradeSaveParams& params);

// grades.submit and grades.lock: {periodId, courseId}; grades.unlock adds {reason}.
struct CoursePeriodParams {
  std::string periodId;
  std::string courseId;
  std::string reason;
};
void fromJson(const Json& json, CoursePeriodParams& params);

// evaluations.options: {courseId}; evaluations.formData: {evaluationId}.
struct EvaluationOptionsParams {
  std::string courseId;
};
void fromJson(const Json& json, EvaluationOptionsParams& params);
struct EvaluationFormDataParams {
  std::string evaluationId;
};
void fromJson(const Json& json, EvaluationFormDataParams& params);

// evaluations.save and evaluations.validate: {form: {id (""), schoolId (ignored: the open
// school), yearId (""), courseId, periodId, evaluationTypeId, title, occurredOn, scale,
// position, status ("draft"), version (0)}}. Texts may be blank; scale and position come as
// numbers or as the typed text, and one that is missing, null or not a number is kept so for
// the form's checks to word.
struct EvaluationFormParams {
  EvaluationForm form;
};
void fromJson(const Json& json, EvaluationFormParams& params);

}  // namespace vantrel
