#pragma once
// The class tariffs' methods on the wire: tariffs.* (the table in host/README.md). A
// configuration and its lines read and write as finance/class_tariffs.h says
// (classTariffConfigurationFromJson, toJson); the list's page as class_tariffs_list.h says.

#include <cstdint>
#include <string>

#include "rpc/rpc_binder.h"
#include "tariffs_facade.h"

namespace vantrel {

// tariffs.list: {search (""), state ("", "configured" or "unconfigured"), page (1)}.
void fromJson(const Json& json, TariffListQuery& query);

// tariffs.classConfiguration: {classId}.
struct TariffClassParams {
  std::string classId;
};
void fromJson(const Json& json, TariffClassParams& params);

// tariffs.split: {line, count}; the line's kind does not matter.
struct TariffSplitParams {
  TariffLine line;
  int64_t count = 0;
};
void fromJson(const Json& json, TariffSplitParams& params);

// tariffs.summary: {configuration}.
struct TariffSummaryParams {
  ClassTariffConfiguration configuration;
};
void fromJson(const Json& json, TariffSummaryParams& params);

// tariffs.save: {configuration, applyTuitionChangeToStudents (false)}.
struct TariffSaveParams {
  ClassTariffConfiguration configuration;
  bool applyTuitionChangeToStudents = false;
};
void fromJson(const Json& json, TariffSaveParams& params);

}  // namespace vantrel
