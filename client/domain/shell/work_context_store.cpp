/*
 * Implements WorkContextStore on top of a ValueStore, which holds values on this device, and a
 * WorkspaceStore, which holds the open school and its records. view rebuilds the options and the
 * option in force from the records on every call. select, enterHolidayPath and isHolidayContext go
 * through view, so a choice is checked against the current options before it is written. The
 * selected period is the only state the store keeps itself, and mutex_ guards it.
 */
#include "shell/work_context_store.h"

#include <algorithm>

#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace {

// select writes the chosen session id here as plain text, next to the {kind, id} value under the
// work-context key.
std::string holidaySessionKey(const std::string& schoolId) {
  return "vantrel:holiday-session:" + schoolId;
}

}  // namespace

Json toJson(const WorkContextView& view) {
  Json options = Json::array();
  for (const WorkContextOption& option : view.options) options.push_back(toJson(option));
  return Json{{"current", view.current ? toJson(*view.current) : Json(nullptr)},
              {"options", std::move(options)},
              {"contextYearId", view.contextYearId ? Json(*view.contextYearId) : Json(nullptr)},
              {"activeYearId", view.activeYearId ? Json(*view.activeYearId) : Json(nullptr)}};
}

WorkContextStore::WorkContextStore(ValueStore& values, WorkspaceStore& workspace)
    : values_(values), workspace_(workspace) {}

WorkContextView WorkContextStore::view() const {
  const WorkspacePtr workspace = workspace_.workspace();
  // No open school gives an empty view with no option in force.
  if (!workspace) return {};
  const ReadView records = workspace_.readView();
  WorkContextView view;
  view.contextYearId = contextYearId(records, workspace->selectedYearId);
  view.options = workContextOptions(records, view.contextYearId);
  view.current = resolveWorkContext(
      view.options, values_.getJson(workContextKey(workspace->schoolId)), view.contextYearId);
  // activeYearId is the first year with status "active", whichever option is in force.
  for (const WorkContextOption& option : view.options) {
    if (option.kind == WorkContextKind::SchoolYear && option.status == "active") {
      view.activeYearId = option.id;
      break;
    }
  }
  return view;
}

WorkContextView WorkContextStore::select(const std::string& kind, const std::string& id) {
  const WorkspacePtr workspace = workspace_.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  // The choice is checked against the options as they are now, so an id that a sync removed is
  // refused with "not_found".
  const WorkContextView before = view();
  const WorkContextOption* chosen = nullptr;
  for (const WorkContextOption& option : before.options) {
    if (workContextKindName(option.kind) == kind && option.id == id) chosen = &option;
  }
  if (!chosen) throw UserError("Contexte de travail introuvable.", "not_found");
  if (chosen->kind == WorkContextKind::SchoolYear) {
    // Choosing a year changes the workspace's selected year, so the next view takes it as the
    // context year.
    workspace_.selectYear(id);
  } else {
    values_.setText(holidaySessionKey(workspace->schoolId), id);
  }
  // The {kind, id} value is written after the year or session change, in the shape
  // resolveWorkContext reads back.
  values_.setJson(workContextKey(workspace->schoolId), Json{{"kind", kind}, {"id", id}});
  return view();
}

bool WorkContextStore::enterHolidayPath() {
  const WorkContextView current = view();
  if (!current.current) return false;
  if (current.current->kind == WorkContextKind::HolidaySession) return true;
  for (const WorkContextOption& option : current.options) {
    if (option.kind == WorkContextKind::HolidaySession) {
      // Takes the first session in option order. select then stores it and switches the holiday
      // session key.
      select(workContextKindName(option.kind), option.id);
      return true;
    }
  }
  return false;
}

SchoolContext WorkContextStore::schoolContext() const {
  const WorkspacePtr workspace = workspace_.workspace();
  if (!workspace) return {};
  std::optional<std::string> period;
  {
    // The period is copied under the lock, so the school context is built without holding it.
    std::lock_guard lock(mutex_);
    period = selectedPeriodId_;
  }
  return vantrel::schoolContext(workspace_.readView(), workspace->schoolId,
                                workspace->selectedYearId, period);
}

SchoolContext WorkContextStore::selectPeriod(const std::string& periodId) {
  const SchoolContext current = schoolContext();
  // Only a period listed in the current school context is accepted.
  const bool known =
      std::any_of(current.periods.begin(), current.periods.end(),
                  [&](const PeriodSummary& period) { return period.id == periodId; });
  if (!known) throw UserError("Période introuvable.", "not_found");
  {
    std::lock_guard lock(mutex_);
    selectedPeriodId_ = periodId;
  }
  return schoolContext();
}

bool WorkContextStore::isHolidayContext() const {
  const WorkContextView current = view();
  return current.current && current.current->kind == WorkContextKind::HolidaySession;
}

}  // namespace vantrel
