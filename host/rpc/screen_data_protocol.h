#pragma once
// The screen data's methods on the wire: screens.settingsCards, screens.abilities, lists.page,
// lists.export, years.statusChanges, settings.blankSchool, settings.newSection (the table in
// host/README.md).

#include <cstdint>

#include "rpc/rpc_binder.h"
#include "screen_data_facade.h"

namespace vantrel {

// lists.page, lists.export: {port, search?, filters?: {field: value}, page?, pageSize?}.
struct ListParams {
  ListRequest request;
};
void fromJson(const Json& json, ListParams& params);

// settings.newSection: {sectionCount}.
struct NewSectionParams {
  int64_t sectionCount = 0;
};
void fromJson(const Json& json, NewSectionParams& params);

Json toJson(const SettingsCard& card);
// {rows, total, page, pageCount, pageSize, rangeText}.
Json toJson(const ListPage& page);

}  // namespace vantrel
