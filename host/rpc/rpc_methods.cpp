/*
 * Fills a binder with every method of the local API by calling each area's adder in turn with the
 * application. The student import, finance and screen data areas also get the file registry. Names
 * must not repeat across areas, since the binder asserts on a second method of the same name.
 */
#include "rpc/rpc_methods.h"

#include "rpc/area_methods.h"
#include "rpc/screen_data_methods.h"

namespace vantrel {

void registerRpcMethods(RpcBinder& binder, Application& application, FileRegistry& files) {
  addShellMethods(binder, application);
  addAccountMethods(binder, application);
  addSchoolsMethods(binder, application);
  addOnboardingMethods(binder, application);
  addSchoolSettingsMethods(binder, application);
  addPostsMethods(binder, application);
  addRoutesMethods(binder, application);
  addYearsMethods(binder, application);
  addGradingMethods(binder, application);
  addClassesMethods(binder, application);
  addTariffsMethods(binder, application);
  addStudentsMethods(binder, application);
  addStudentImportMethods(binder, application, files);
  addFinanceMethods(binder, application, files);
  addTeachingMethods(binder, application);
  addScreenDataMethods(binder, application, files);
  addSyncMethods(binder, application);
  addAttendanceMethods(binder, application);
  addGradesMethods(binder, application);
}

}  // namespace vantrel
