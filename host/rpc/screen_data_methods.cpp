// screens.settingsCards, screens.abilities, lists.page, lists.export, lists.exportOptions,
// lists.exportFile, years.statusChanges, settings.blankSchool, settings.newSection.

#include "rpc/screen_data_methods.h"

#include "rpc/area_methods.h"
#include "rpc/screen_data_protocol.h"

namespace vantrel {

// `port` is always read. `search` falls back to an empty string. `filters` is read only when it is
// present and not null, and each of its values must be a string, so {"status": 1} fails with
// "Paramètre « filters » invalide.". `page` and `pageSize` keep the defaults of ListRequest unless
// they are given.
void fromJson(const Json& json, ListParams& params) {
  ListRequest& request = params.request;
  request.port = textParam(json, "port");
  request.search = textParam(json, "search", "");
  if (json.contains("filters") && !json["filters"].is_null()) {
    for (const auto& [key, value] : objectParam(json, "filters").items()) {
      if (!value.is_string()) throw InvalidParams{"Paramètre « filters » invalide."};
      request.filters[key] = value.get<std::string>();
    }
  }
  // A key sent as null counts as missing, so "page": null asks for the same page as leaving `page`
  // out.
  const auto given = [&](const char* name) { return json.contains(name) && !json[name].is_null(); };
  if (given("page")) request.page = integerParam(json, "page");
  if (given("pageSize")) request.pageSize = integerParam(json, "pageSize");
}

// The list fields are parsed by the ListParams reader and moved across, so both methods read them
// the same way. `format` must be a name that exportFormatNamed recognises, so "docx" is refused.
// `detailed` defaults to false.
void fromJson(const Json& json, ListFileParams& params) {
  ListParams list;
  fromJson(json, list);
  params.request = std::move(list.request);
  const std::optional<ExportFormat> format = exportFormatNamed(textParam(json, "format"));
  if (!format) throw InvalidParams{"Paramètre « format » invalide."};
  params.format = *format;
  params.detailed = boolParam(json, "detailed", false);
}

void fromJson(const Json& json, ListPortParams& params) {
  params.port = textParam(json, "port");
}

void fromJson(const Json& json, NewSectionParams& params) {
  params.sectionCount = integerParam(json, "sectionCount");
}

Json toJson(const SettingsCard& card) {
  return Json{{"key", card.key},     {"title", card.title}, {"description", card.description},
              {"route", card.route}, {"icon", card.icon},   {"allowed", card.allowed}};
}

Json toJson(const ListPage& page) {
  // `rows` is a variant of typed row lists. std::visit calls listJson on whichever alternative it
  // holds, so each list keeps its own row shape. The paging fields are copied from `slice`
  // unchanged.
  Json rows = std::visit([](const auto& list) { return listJson(list); }, page.rows);
  return Json{{"rows", std::move(rows)},         {"total", page.slice.total},
              {"page", page.slice.page},         {"pageCount", page.slice.pageCount},
              {"pageSize", page.slice.pageSize}, {"rangeText", page.slice.rangeText}};
}

namespace {

// A port that names no declared list is a fault of the request's parameters.
template <typename Call>
auto forListPort(Call call) {
  // InvalidListPort is rethrown as InvalidParams, so an unknown port answers as a bad parameter.
  // The tests see this as a 400 with "Paramètre « port » invalide.". Every other exception passes
  // through as it is, and the return type is whatever `call` returns.
  try {
    return call();
  } catch (const InvalidListPort&) {
    throw InvalidParams{"Paramètre « port » invalide."};
  }
}

}  // namespace

// `screens`, `exports` and `files` are all captured by reference, so both `app` and `files` must
// outlive the binder's calls.
void addScreenDataMethods(RpcBinder& binder, Application& app, FileRegistry& files) {
  ScreenDataFacade& screens = app.screenData();
  const ExportFiles& exports = app.exportFiles();
  binder.add("screens.settingsCards", [&screens] {
    return Json{{"cards", listJson(screens.settingsCards())}};
  });
  binder.add("screens.abilities", [&screens] {
    Json abilities = Json::object();
    // Each ability name is copied into a std::string to serve as a JSON object key, and maps to
    // its granted flag.
    for (const auto& [name, granted] : screens.abilities()) abilities[std::string(name)] = granted;
    return Json{{"abilities", std::move(abilities)}};
  });
  binder.add<ListParams>("lists.page", [&screens](const ListParams& params) {
    return toJson(forListPort([&] { return screens.listPage(params.request); }));
  });
  binder.add<ListParams>("lists.export", [&screens](const ListParams& params) {
    return Json{{"dataset", forListPort([&] { return screens.listExport(params.request); })}};
  });
  binder.add<ListPortParams>("lists.exportOptions", [&screens](const ListPortParams& params) {
    const ListExportOptions options =
        forListPort([&] { return screens.listExportOptions(params.port); });
    return Json{{"allowed", options.allowed}, {"detailed", options.detailed}};
  });
  binder.add<ListFileParams>(
      "lists.exportFile", [&screens, &exports, &files](const ListFileParams& params) {
        // The order of steps matters. The dataset is built first, honouring `detailed`. The export
        // writer then turns it into a file in the chosen format, and registering that file's path
        // yields the id that forms the download URL /local/files/<id>.
        const Json dataset =
            forListPort([&] { return screens.listExport(params.request, params.detailed); });
        const ExportedFile file = exports.write(dataset, params.format);
        const std::string id = files.registerFile(file.path, file.name, file.contentType);
        return Json{{"file",
                     {{"id", id},
                      {"name", file.name},
                      {"contentType", file.contentType},
                      {"url", "/local/files/" + id}}}};
      });
  // Two catalogues are returned in one answer: the wording of each year status change, and the
  // selectable period statuses as value/label pairs.
  binder.add("years.statusChanges", [&screens] {
    Json changes = Json::array();
    for (const YearStatusChange& change : screens.yearStatusChanges()) {
      changes.push_back({{"status", change.status},
                         {"button", change.button},
                         {"title", change.title},
                         {"message", change.message},
                         {"confirmLabel", change.confirmLabel},
                         {"busyLabel", change.busyLabel},
                         {"done", change.done},
                         {"danger", change.danger}});
    }
    Json periodStatuses = Json::array();
    for (const PeriodStatusOption& option : screens.periodStatusOptions()) {
      periodStatuses.push_back({{"value", option.value}, {"label", option.label}});
    }
    return Json{{"changes", std::move(changes)}, {"periodStatuses", std::move(periodStatuses)}};
  });
  binder.add("settings.blankSchool", [&screens] {
    return Json{{"school", toJson(screens.blankSchool())}};
  });
  binder.add<NewSectionParams>("settings.newSection", [&screens](const NewSectionParams& params) {
    // `sectionCount` is passed on unchanged; in the tests a count of 2 yields a section at
    // position 3.
    return Json{{"section", toJson(screens.newSection(params.sectionCount))}};
  });
}

}  // namespace vantrel
