#pragma once
// How the year screens word a change of a year's status (the year page's button, its
// confirmation dialog and the notice once done, "Rendre active" on the years list) and the
// statuses the period dialog offers. The rules behind the words are year_changes.h's: an
// activated year closes the others and opens its first period; a year closes once every
// period is locked or closed; a reopened year is a draft again.

#include <span>
#include <string_view>

namespace vantrel {

struct YearStatusChange {
  std::string_view status;   // the status the year moves to: "active", "closed", "draft"
  std::string_view button;   // the year page's button
  std::string_view title;    // the confirmation's question
  std::string_view message;  // what the change does or requires
  std::string_view confirmLabel;
  std::string_view busyLabel;  // the confirmation's button while the change runs
  std::string_view done;       // the notice once the change is made
  bool danger = false;         // the confirmation is drawn as a dangerous one
};

// The three changes, in the order active, closed, draft.
std::span<const YearStatusChange> yearStatusChanges();

// The statuses the period dialog offers, in this order: "draft", "open", "locked", "closed"
// (each labelled by periodStatusLabel).
std::span<const std::string_view> offeredPeriodStatuses();

}  // namespace vantrel
