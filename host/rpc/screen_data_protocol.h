#pragma once
// The screen data's methods on the wire: screens.settingsCards, screens.abilities, lists.page,
// lists.export, lists.exportOptions, lists.exportFile, years.statusChanges, settings.blankSchool,
// settings.newSection (the table in host/README.md).

#include <cstdint>

#include "export_files.h"
#include "rpc/rpc_binder.h"
#include "screen_data_facade.h"

namespace vantrel {

// lists.page, lists.export: {port, search?, filters?: {field: value}, page?, pageSize?}.
struct ListParams {
  ListRequest request;
};
void fromJson(const Json& json, ListParams& params);

// lists.exportFile: the list's parameters and {format: "xlsx" | "pdf" | "csv", detailed?}.
struct ListFileParams {
  ListRequest request;
  ExportFormat format = ExportFormat::kXlsx;
  bool detailed = false;  // the "Données complètes" dataset rather than the list's own
};
void fromJson(const Json& json, ListFileParams& params);

// lists.exportOptions: {port}.
struct ListPortParams {
  std::string port;
};
void fromJson(const Json& json, ListPortParams& params);

// settings.newSection: {sectionCount}.
struct NewSectionParams {
  int64_t sectionCount = 0;
};
void fromJson(const Json& json, NewSectionParams& params);

Json toJson(const SettingsCard& card);
// {rows, total, page, pageCount, pageSize, rangeText}.
Json toJson(const ListPage& page);

}  // namespace vantrel
