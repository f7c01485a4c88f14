#pragma once
// The RPC methods of each area, in host/rpc/<area>_methods.cpp: each method decodes its
// parameters (the binder, with the area's protocol header), calls the area's facade and
// encodes the answer — nothing else. registerRpcMethods (rpc_methods.h) adds them all.

#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

class FileRegistry;

void addAccountMethods(RpcBinder& binder, Application& app);     // session.*, account.*
void addSchoolsMethods(RpcBinder& binder, Application& app);     // schools.*
void addOnboardingMethods(RpcBinder& binder, Application& app);  // onboarding.*
void addPostsMethods(RpcBinder& binder, Application& app);       // posts.*, roles.*
void addRoutesMethods(RpcBinder& binder, Application& app);      // routes.*, screens.*
void addShellMethods(RpcBinder& binder,
                     Application& app);  // app.state, school.*, context.*, search.*
void addYearsMethods(RpcBinder& binder, Application& app);     // years.*
void addGradingMethods(RpcBinder& binder, Application& app);   // grading.*
void addClassesMethods(RpcBinder& binder, Application& app);   // classes.*, programs.*
void addTariffsMethods(RpcBinder& binder, Application& app);   // tariffs.*
void addStudentsMethods(RpcBinder& binder, Application& app);  // students.*
// studentImport.*; the template's file is offered through `files`.
void addStudentImportMethods(RpcBinder& binder, Application& app, FileRegistry& files);
// feePlans.*, optionalFees.*, enrollments.register*; the register's file is offered through
// `files`.
void addFinanceMethods(RpcBinder& binder, Application& app, FileRegistry& files);
void addTeachingMethods(RpcBinder& binder,
                        Application& app);  // teachers.*, subjects.*, courses.*, schedule.*
void addSchoolSettingsMethods(RpcBinder& binder, Application& app);  // settings.*
void addSyncMethods(RpcBinder& binder, Application& app);            // sync.*
// attendance.*, discipline.*
void addAttendanceMethods(RpcBinder& binder, Application& app);
// grades.*, evaluations.*
void addGradesMethods(RpcBinder& binder, Application& app);

// Decoding and encoding helpers of the protocols.
// A text parameter that may be missing or null: "" then.
inline std::string optionalText(const Json& json, const char* name) {
  if (!json.contains(name) || json[name].is_null()) return "";
  return textParam(json, name);
}
inline Json optionalJson(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}
// Each item by its toJson, found beside its type.
template <typename Item>
Json listJson(const std::vector<Item>& items) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(toJson(item));
  return list;
}
// Each item through `encode`.
template <typename Item, typename Encode>
Json listOf(const std::vector<Item>& items, Encode encode) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(encode(item));
  return list;
}

}  // namespace vantrel
