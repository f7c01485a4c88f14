// schools.refresh, schools.create, schools.open, schools.recover.

#include "rpc/area_methods.h"
#include "rpc/schools_protocol.h"
#include "rpc/shell_protocol.h"

namespace vantrel {

// Each field is read with the two-argument textParam, which, unlike the three-argument form used
// for `search` in the list parameters, gives it no fallback value.
void fromJson(const Json& json, SchoolCreationParams& params) {
  params.name = textParam(json, "name");
  params.city = textParam(json, "city");
  params.country = textParam(json, "country");
}

void fromJson(const Json& json, SchoolParams& params) {
  params.schoolId = textParam(json, "schoolId");
}

Json toJson(const DamagedCopy& copy) {
  Json kinds = Json::array();
  for (const UnsentKindCount& kind : copy.kinds()) {
    kinds.push_back({{"kind", kind.kind}, {"count", kind.count}});
  }
  return Json{{"keptFile", copy.keptFile.string()},
              {"reportFile", copy.reportFile.string()},
              {"changesReadable", copy.changesReadable},
              {"unsentCount", copy.unsent.size()},
              {"kinds", std::move(kinds)}};
}

// The handlers capture references to the facades that `app` hands out, so `app` must outlive every
// call made through `binder`.
void addSchoolsMethods(RpcBinder& binder, Application& app) {
  SchoolsFacade& schools = app.schools();
  ShellFacade& shell = app.shell();
  // The answer is the shell's app state read after `refresh` returns, not anything `refresh`
  // itself gives back.
  binder.add("schools.refresh", [&schools, &shell] {
    schools.refresh();
    return toJson(shell.appState());
  });
  binder.add<SchoolCreationParams>("schools.create", [&schools](const SchoolCreationParams& p) {
    return Json{{"schoolId", schools.create(p.name, p.city, p.country)}};
  });
  // `open` runs before the state is read, so the answer shows the school just opened.
  binder.add<SchoolParams>("schools.open", [&schools, &shell](const SchoolParams& params) {
    schools.open(params.schoolId);
    return toJson(shell.appState());
  });
  // "Récupérer depuis le service", offered when the local database is damaged.
  binder.add<SchoolParams>("schools.recover", [&schools, &shell](const SchoolParams& params) {
    // The recovery runs first so that the app state read next already reflects it. The recovery
    // report is then added to that state under the extra key "recovery", beside the state's own
    // keys.
    const DamagedCopy copy = schools.recover(params.schoolId);
    Json answer = toJson(shell.appState());
    answer["recovery"] = toJson(copy);
    return answer;
  });
}

}  // namespace vantrel
