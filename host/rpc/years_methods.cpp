// years.list, years.workspace, years.newForm, years.addFormPeriod, years.removeFormPeriod,
// years.create, years.update, years.savePeriod, years.setStatus.

#include "rpc/area_methods.h"
#include "rpc/years_protocol.h"

namespace vantrel {

// The year is required here, unlike the ids that the teaching forms leave optional.
void fromJson(const Json& json, YearParams& params) {
  params.yearId = textParam(json, "yearId");
}

void fromJson(const Json& json, YearFormParams& params) {
  params.form = yearFormFromJson(objectParam(json, "form"));
}

// The index is read as a signed integer and checked before the cast. A -1 would otherwise wrap
// around to a huge size_t. Only the lower bound is checked here.
void fromJson(const Json& json, YearFormPeriodParams& params) {
  const int64_t index = integerParam(json, "index");
  if (index < 0) throw InvalidParams{"Paramètre « index » invalide."};
  params.index = static_cast<size_t>(index);
  params.form = yearFormFromJson(objectParam(json, "form"));
}

// All four fields are required. The dates stay as text here and are not parsed by this reader.
void fromJson(const Json& json, YearEdit& edit) {
  edit.yearId = textParam(json, "yearId");
  edit.name = textParam(json, "name");
  edit.startsOn = textParam(json, "startsOn");
  edit.endsOn = textParam(json, "endsOn");
}

void fromJson(const Json& json, PeriodFormParams& params) {
  params.form = periodFormFromJson(objectParam(json, "form"));
}

void fromJson(const Json& json, YearStatusParams& params) {
  params.yearId = textParam(json, "yearId");
  params.status = textParam(json, "status");
}

// Both period handlers take the whole form and answer with a whole form, so the form's state
// travels with each request.
void addYearsMethods(RpcBinder& binder, Application& app) {
  YearsFacade& years = app.years();
  binder.add("years.list", [&years] { return Json{{"years", listJson(years.list())}}; });
  binder.add<YearParams>("years.workspace", [&years](const YearParams& params) {
    return toJson(years.page(params.yearId));
  });
  binder.add("years.newForm", [&years] { return toJson(years.newForm()); });
  binder.add<YearFormParams>("years.addFormPeriod", [&years](const YearFormParams& params) {
    return toJson(years.withAddedPeriod(params.form));
  });
  binder.add<YearFormPeriodParams>("years.removeFormPeriod",
                                   [&years](const YearFormPeriodParams& params) {
                                     return toJson(years.withoutPeriod(params.form, params.index));
                                   });
  binder.add<YearFormParams>("years.create", [&years](const YearFormParams& params) {
    return Json{{"yearId", years.create(params.form)}};
  });
  // Update and status changes answer with an empty object once the facade returns.
  binder.add<YearEdit>("years.update", [&years](const YearEdit& edit) {
    years.update(edit);
    return Json::object();
  });
  binder.add<PeriodFormParams>("years.savePeriod", [&years](const PeriodFormParams& params) {
    return Json{{"periodId", years.savePeriod(params.form)}};
  });
  binder.add<YearStatusParams>("years.setStatus", [&years](const YearStatusParams& params) {
    years.setStatus(params.yearId, params.status);
    return Json::object();
  });
}

}  // namespace vantrel
