#pragma once
// The school years' methods on the wire: years.* (the table in host/README.md). The forms
// read as year_forms.h says (yearFormFromJson, periodFormFromJson).

#include <cstddef>
#include <string>

#include "rpc/rpc_binder.h"
#include "years_facade.h"

namespace vantrel {

// years.workspace: {yearId}.
struct YearParams {
  std::string yearId;
};
void fromJson(const Json& json, YearParams& params);

// years.addFormPeriod, years.create: {form}, the new-year form.
struct YearFormParams {
  YearForm form;
};
void fromJson(const Json& json, YearFormParams& params);

// years.removeFormPeriod: {index (0 or more), form}.
struct YearFormPeriodParams {
  size_t index = 0;
  YearForm form;
};
void fromJson(const Json& json, YearFormPeriodParams& params);

// years.update: {yearId, name, startsOn, endsOn}.
void fromJson(const Json& json, YearEdit& edit);

// years.savePeriod: {form}, the period dialog.
struct PeriodFormParams {
  PeriodForm form;
};
void fromJson(const Json& json, PeriodFormParams& params);

// years.setStatus: {yearId, status}.
struct YearStatusParams {
  std::string yearId;
  std::string status;
};
void fromJson(const Json& json, YearStatusParams& params);

}  // namespace vantrel
