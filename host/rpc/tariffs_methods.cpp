// tariffs.list, tariffs.classConfiguration, tariffs.split, tariffs.summary, tariffs.save.

#include "rpc/area_methods.h"
#include "rpc/tariffs_protocol.h"

namespace vantrel {

// Search and state fall back to "". A state outside "", "configured" and "unconfigured" is
// refused; the test shows "toutes" answered with 400. The page is set only when present and not
// null, so otherwise the query's own default stays.
void fromJson(const Json& json, TariffListQuery& query) {
  query.search = textParam(json, "search", "");
  query.state = textParam(json, "state", "");
  if (query.state != "" && query.state != "configured" && query.state != "unconfigured") {
    throw InvalidParams{"Paramètre « state » invalide."};
  }
  if (json.contains("page") && !json["page"].is_null()) query.page = integerParam(json, "page");
}

void fromJson(const Json& json, TariffClassParams& params) {
  params.classId = textParam(json, "classId");
}

void fromJson(const Json& json, TariffSplitParams& params) {
  // The line is read with "" as its second argument, since a split does not depend on the line's
  // kind.
  params.line = tariffLineFromJson(objectParam(json, "line"), "");
  params.count = integerParam(json, "count");
}

void fromJson(const Json& json, TariffSummaryParams& params) {
  params.configuration = classTariffConfigurationFromJson(objectParam(json, "configuration"));
}

void fromJson(const Json& json, TariffSaveParams& params) {
  params.configuration = classTariffConfigurationFromJson(objectParam(json, "configuration"));
  // Leaving out the flag reads as false, so a save that would change what pupils are charged
  // answers with a confirmation instead.
  params.applyTuitionChangeToStudents = boolParam(json, "applyTuitionChangeToStudents", false);
}

void addTariffsMethods(RpcBinder& binder, Application& app) {
  TariffsFacade& tariffs = app.tariffs();
  binder.add<TariffListQuery>("tariffs.list", [&tariffs](const TariffListQuery& query) {
    return toJson(tariffs.list(query));
  });
  // The configuration and a summary computed from that same configuration come back together, so
  // one call fills the whole screen.
  binder.add<TariffClassParams>(
      "tariffs.classConfiguration", [&tariffs](const TariffClassParams& params) {
        const ClassTariffConfiguration configuration = tariffs.classConfiguration(params.classId);
        return Json{{"configuration", toJson(configuration)},
                    {"summary", toJson(tariffs.summary(configuration))}};
      });
  // The new installments are put into a copy of the line and serialised through the line's own
  // toJson. They are therefore worded as a saved line's are. Only that array is returned: the test
  // splits 100000 into 3 and gets a third tranche of 33334 with an empty due date.
  binder.add<TariffSplitParams>("tariffs.split", [&tariffs](const TariffSplitParams& params) {
    TariffLine line = params.line;
    line.installments = tariffs.split(params.line, params.count);
    return Json{{"installments", toJson(line)["installments"]}};
  });
  binder.add<TariffSummaryParams>("tariffs.summary", [&tariffs](const TariffSummaryParams& params) {
    return Json{{"summary", toJson(tariffs.summary(params.configuration))}};
  });
  binder.add<TariffSaveParams>("tariffs.save", [&tariffs](const TariffSaveParams& params) {
    const std::optional<TuitionChangeConfirmation> confirmation =
        tariffs.save(params.configuration, params.applyTuitionChangeToStudents);
    // A confirmation means the save is waiting for the user's answer; the test shows nothing is
    // written then. Both answers carry all three keys, with null in whichever does not apply.
    if (confirmation) {
      return Json{{"saved", false}, {"confirmation", toJson(*confirmation)}, {"message", nullptr}};
    }
    return Json{{"saved", true},
                {"confirmation", nullptr},
                {"message", "Les tarifs de la classe ont été enregistrés."}};
  });
}

}  // namespace vantrel
