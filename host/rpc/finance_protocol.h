#pragma once
// The fee plans', optional fees' and registration register's methods on the wire:
// feePlans.*, optionalFees.*, enrollments.register, enrollments.registerExport and
// enrollments.registerExportFile (the table
// in host/README.md). The fee plan draft reads as finance/finance_json.h says
// (feePlanDraftFromJson); rows are written in snake_case by the finance area's toJson.

#include <string>

#include "export_files.h"
#include "finance/finance_json.h"
#include "finance_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// feePlans.get: {planId}.
struct FeePlanParams {
  std::string planId;
};
void fromJson(const Json& json, FeePlanParams& params);

// feePlans.formData: {planId?}; none or "" for a new plan.
struct FeePlanFormParams {
  std::string planId;
};
void fromJson(const Json& json, FeePlanFormParams& params);

// feePlans.save: {draft: {id?, name, kind, status, classIds, items}}.
struct FeePlanSaveParams {
  FeePlanDraft draft;
};
void fromJson(const Json& json, FeePlanSaveParams& params);

// optionalFees.list: {studentId}.
struct OptionalFeesParams {
  std::string studentId;
};
void fromJson(const Json& json, OptionalFeesParams& params);

// optionalFees.assign: {schoolId? (the open school), studentId, planId}.
struct OptionalFeeAssignParams {
  std::string schoolId;
  std::string studentId;
  std::string planId;
};
void fromJson(const Json& json, OptionalFeeAssignParams& params);

// enrollments.register and enrollments.registerExport: {search (""), classId (""),
// enrollmentType ("" | "registration" | "re_registration"), situation ("" | "free" | "paid" |
// "partial" | "unpaid"), page (1), pageSize (20: 20, 50 or 100)}.
void fromJson(const Json& json, EnrollmentRegisterQuery& query);

// enrollments.registerExportFile: the register's filters with {format: "xlsx" | "pdf" | "csv"}.
struct EnrollmentRegisterFileParams {
  EnrollmentRegisterQuery query;
  ExportFormat format = ExportFormat::kXlsx;
};
void fromJson(const Json& json, EnrollmentRegisterFileParams& params);

}  // namespace vantrel
