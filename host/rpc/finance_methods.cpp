// feePlans.list, feePlans.get, feePlans.formData, feePlans.classes, feePlans.save,
// optionalFees.list, optionalFees.assign, enrollments.register, enrollments.registerExport,
// enrollments.registerExportFile.

#include "export_files.h"
#include "local_api/file_registry.h"
#include "rpc/area_methods.h"
#include "rpc/finance_protocol.h"

namespace vantrel {
namespace {

// A text parameter that may be absent or null.
int64_t optionalInteger(const Json& json, const char* name, int64_t fallback) {
  // An absent key and an explicit null both give the fallback. Any other value must satisfy
  // integerParam, so a non-integer such as "2" is rejected rather than defaulted.
  if (!json.contains(name) || json[name].is_null()) return fallback;
  return integerParam(json, name);
}

}  // namespace

void fromJson(const Json& json, FeePlanParams& params) {
  params.planId = textParam(json, "planId");
}

void fromJson(const Json& json, FeePlanFormParams& params) {
  params.planId = optionalText(json, "planId");
}

void fromJson(const Json& json, FeePlanSaveParams& params) {
  params.draft = feePlanDraftFromJson(objectParam(json, "draft"));
}

void fromJson(const Json& json, OptionalFeesParams& params) {
  params.studentId = textParam(json, "studentId");
}

void fromJson(const Json& json, OptionalFeeAssignParams& params) {
  // schoolId may be empty. The header describes that as the open school; the facade receives the
  // empty text as is.
  params.schoolId = optionalText(json, "schoolId");
  params.studentId = textParam(json, "studentId");
  params.planId = textParam(json, "planId");
}

void fromJson(const Json& json, EnrollmentRegisterQuery& query) {
  query.search = optionalText(json, "search");
  query.classId = optionalText(json, "classId");
  query.enrollmentType = optionalText(json, "enrollmentType");
  // The empty text passes as "no filter". Only a non-empty value outside the two known types is
  // refused.
  if (!query.enrollmentType.empty() && query.enrollmentType != "registration" &&
      query.enrollmentType != "re_registration") {
    throw InvalidParams{"Paramètre « enrollmentType » invalide."};
  }
  query.situation = optionalText(json, "situation");
  // Same rule as enrollmentType: empty means unfiltered, and any other value must be one of the
  // four situations.
  if (!query.situation.empty() && query.situation != "free" && query.situation != "paid" &&
      query.situation != "partial" && query.situation != "unpaid") {
    throw InvalidParams{"Paramètre « situation » invalide."};
  }
  // Missing page and pageSize default to 1 and 20. No range or allowed-size check is made here, so
  // values such as 0 or 37 reach the facade unchanged.
  query.page = optionalInteger(json, "page", 1);
  query.pageSize = optionalInteger(json, "pageSize", 20);
}

void fromJson(const Json& json, EnrollmentRegisterFileParams& params) {
  // The file export reuses the register's parser, so it accepts the same filters and refuses the
  // same bad values before the format is checked.
  fromJson(json, params.query);
  const std::optional<ExportFormat> format = exportFormatNamed(textParam(json, "format"));
  // An unknown format name is refused as an invalid parameter instead of falling back to the
  // struct's xlsx default.
  if (!format) throw InvalidParams{"Paramètre « format » invalide."};
  params.format = *format;
}

void addFinanceMethods(RpcBinder& binder, Application& app, FileRegistry& files) {
  FinanceFacade& finance = app.finance();
  const ExportFiles& exports = app.exportFiles();
  binder.add("feePlans.list", [&finance] { return Json{{"rows", listJson(finance.feePlans())}}; });
  binder.add<FeePlanParams>("feePlans.get", [&finance](const FeePlanParams& params) {
    const std::optional<FeePlanDetail> plan = finance.feePlan(params.planId);
    // An unknown plan id is not an error: the answer is {"plan": null}.
    return Json{{"plan", plan ? toJson(*plan) : Json(nullptr)}};
  });
  binder.add<FeePlanFormParams>("feePlans.formData", [&finance](const FeePlanFormParams& params) {
    return toJson(finance.feePlanForm(params.planId));
  });
  binder.add("feePlans.classes", [&finance] {
    return Json{{"classes", listJson(finance.feePlanClasses())}};
  });
  binder.add<FeePlanSaveParams>("feePlans.save", [&finance](const FeePlanSaveParams& params) {
    return Json{{"planId", finance.saveFeePlan(params.draft)}};
  });
  binder.add<OptionalFeesParams>("optionalFees.list", [&finance](const OptionalFeesParams& params) {
    return Json{{"fees", listJson(finance.optionalFees(params.studentId))}};
  });
  binder.add<OptionalFeeAssignParams>(
      "optionalFees.assign", [&finance](const OptionalFeeAssignParams& params) {
        return Json{{"assignmentId",
                     finance.assignOptionalFee(params.schoolId, params.studentId, params.planId)}};
      });
  binder.add<EnrollmentRegisterQuery>(
      "enrollments.register", [&finance](const EnrollmentRegisterQuery& query) {
        // The page's slice fields are spread flat into the answer beside the rows, and its class
        // list is reduced to id and name pairs for the filter control.
        const EnrollmentRegisterPage page = finance.enrollmentRegister(query);
        Json classes = Json::array();
        for (const EnrollmentRegisterClass& cls : page.classes) {
          classes.push_back({{"id", cls.id}, {"name", cls.name}});
        }
        return Json{{"rows", listJson(page.rows)},     {"total", page.slice.total},
                    {"page", page.slice.page},         {"pageCount", page.slice.pageCount},
                    {"pageSize", page.slice.pageSize}, {"rangeText", page.slice.rangeText},
                    {"classes", std::move(classes)}};
      });
  binder.add<EnrollmentRegisterQuery>(
      "enrollments.registerExport", [&finance](const EnrollmentRegisterQuery& query) {
        // This variant returns the export dataset inline; registerExportFile below writes the same
        // dataset to a file instead.
        return Json{{"dataset", finance.enrollmentRegisterExport(query)}};
      });
  binder.add<EnrollmentRegisterFileParams>(
      "enrollments.registerExportFile",
      [&finance, &exports, &files](const EnrollmentRegisterFileParams& params) {
        // The file is written first and then registered. The registry's id is the only link the
        // client gets, used both as "id" and in the "/local/files/<id>" url.
        const ExportedFile file =
            exports.write(finance.enrollmentRegisterExport(params.query), params.format);
        const std::string id = files.registerFile(file.path, file.name, file.contentType);
        return Json{{"file",
                     {{"id", id},
                      {"name", file.name},
                      {"contentType", file.contentType},
                      {"url", "/local/files/" + id}}}};
      });
}

}  // namespace vantrel
