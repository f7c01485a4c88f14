#pragma once
// The open school's school years and their periods, for the years screens: the list, a year's
// page, the new-year form and its periods, and every change (years/year_changes.h holds the
// rules). An activated year becomes the year the screens work in.

#include <cstddef>
#include <string>
#include <vector>

#include "years/school_years.h"
#include "years/year_forms.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct YearsFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
};

// A year's name and dates, as the year page edits them.
struct YearEdit {
  std::string yearId;
  std::string name;
  std::string startsOn;
  std::string endsOn;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open.
class YearsFacade {
 public:
  explicit YearsFacade(YearsFacadeParts parts) : parts_(parts) {}

  // Latest start first.
  std::vector<SchoolYearRow> list();
  // "Cette année scolaire n’existe pas dans l’école active." for a year the school lacks.
  YearPage page(const std::string& yearId);

  // The new-year form as it opens (newSchoolYearForm), and its "Ajouter une période" and
  // "Retirer la période".
  YearForm newForm();
  YearForm withAddedPeriod(const YearForm& form);
  YearForm withoutPeriod(const YearForm& form, size_t index);

  // Returns the new year's identifier.
  std::string create(const YearForm& form);
  void update(const YearEdit& edit);
  // Returns the period's identifier.
  std::string savePeriod(const PeriodForm& form);
  // One active year at a time; an activated year becomes the work context's year.
  void setStatus(const std::string& yearId, const std::string& status);

 private:
  std::string openSchoolId() const;

  YearsFacadeParts parts_;
};

}  // namespace vantrel
