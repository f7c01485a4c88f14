/*
 * Builds the options of the work-context switcher from the records and picks the one in force.
 * workContextOptions lists each school year in the order the view returns them, then the holiday
 * sessions given by listHolidaySessions. resolveWorkContext chooses among those options from a
 * stored {kind, id} value and the context year. The kind names produced here are both written and
 * compared, so they must stay the same as those already stored on devices.
 */
#include "shell/work_context.h"

#include "holiday/holiday_records.h"
#include "records/accessors.h"

namespace vantrel {
namespace {

// Status is checked before `shown`, so an active or draft year keeps its own wording even when it
// is the year on screen.
std::string yearDescription(const std::string& status, bool shown) {
  if (status == "active") return "Année active par défaut";
  if (status == "draft") return "Année en préparation";
  if (shown) return "Année ouverte · consultation";
  return "Année disponible · consultation";
}

}  // namespace

std::string workContextKindName(WorkContextKind kind) {
  // Every kind other than SchoolYear maps to "holiday_session".
  return kind == WorkContextKind::SchoolYear ? "school_year" : "holiday_session";
}

std::string workContextKey(const std::string& schoolId) {
  return "vantrel:work-context:" + schoolId;
}

std::vector<WorkContextOption> workContextOptions(const ReadView& view,
                                                  const std::optional<std::string>& contextYear) {
  std::vector<WorkContextOption> options;
  for (const RecordPtr& year : view.records("school_year")) {
    WorkContextOption option;
    option.id = std::string(year->entityId());
    option.label = dataText(*year, {"name", "label"});
    // A year with neither name nor label still gets a readable label.
    if (option.label.empty()) option.label = "Année scolaire";
    option.status = dataText(*year, {"status"});
    // Only the exact status "closed" makes a year read-only. An empty or unknown status stays
    // writable.
    option.writable = option.status != "closed";
    option.description = yearDescription(option.status, contextYear == option.id);
    options.push_back(std::move(option));
  }
  for (HolidaySession& session : listHolidaySessions(view)) {
    WorkContextOption option;
    option.kind = WorkContextKind::HolidaySession;
    option.id = std::move(session.id);
    option.label = std::move(session.name);
    option.status = std::move(session.status);
    option.writable = session.writable;
    option.description = "Cours de vacances";
    options.push_back(std::move(option));
  }
  return options;
}

std::optional<WorkContextOption> resolveWorkContext(const std::vector<WorkContextOption>& options,
                                                    const std::optional<Json>& stored,
                                                    const std::optional<std::string>& contextYear) {
  if (options.empty()) return std::nullopt;
  // A stored value that is not an object, or whose kind and id do not match one option together,
  // is ignored rather than refused.
  if (stored && stored->is_object()) {
    const std::string kind = fieldText(*stored, {"kind"});
    const std::string id = fieldText(*stored, {"id"});
    for (const WorkContextOption& option : options) {
      // Kind and id must match together, so a session id stored under the year kind selects
      // nothing.
      if (workContextKindName(option.kind) == kind && option.id == id) return option;
    }
  }
  if (contextYear) {
    for (const WorkContextOption& option : options) {
      // Only years are compared, so the context year can never select a session.
      if (option.kind == WorkContextKind::SchoolYear && option.id == *contextYear) return option;
    }
  }
  // Years are added before sessions, so this is the first year whenever the school has one.
  return options.front();
}

Json toJson(const WorkContextOption& option) {
  return Json{{"kind", workContextKindName(option.kind)},
              {"id", option.id},
              {"label", option.label},
              {"status", option.status},
              {"writable", option.writable},
              {"description", option.description}};
}

}  // namespace vantrel
