#pragma once
// The work context of the open school as the shell switches it: reads the options from the
// records each time (a sync may add a year or close a session) and remembers the choice on
// this device. Choosing a year also makes it the workspace's selected year; choosing a
// session also makes it the holiday screens' selected session. The period the screens show
// within the year is chosen for this run of the program only.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/work_context.h"

namespace vantrel {

class WorkspaceStore;

struct WorkContextView {
  std::optional<WorkContextOption> current;
  std::vector<WorkContextOption> options;
  std::optional<std::string> contextYearId;  // the year the screens show
  std::optional<std::string> activeYearId;   // the school's default ("active") year
};

Json toJson(const WorkContextView& view);

class WorkContextStore {
 public:
  WorkContextStore(ValueStore& values, WorkspaceStore& workspace);

  // Nothing when no school is open.
  WorkContextView view() const;
  // Raises UserError "Contexte de travail introuvable." for an unknown option.
  WorkContextView select(const std::string& kind, const std::string& id);
  // Called before a holiday path opens: a school-year context moves to the first session.
  // Answers whether the context is (now) a holiday session.
  bool enterHolidayPath();
  bool isHolidayContext() const;

  // The school, year and period the screens work in (defaults when no school is open).
  SchoolContext schoolContext() const;
  // Shows another period of the context's year; "Période introuvable." for any other id.
  SchoolContext selectPeriod(const std::string& periodId);

 private:
  ValueStore& values_;
  WorkspaceStore& workspace_;
  mutable std::mutex mutex_;
  std::optional<std::string> selectedPeriodId_;
};

}  // namespace vantrel
