#pragma once
// The class tariffs of the year the screens work in (client/domain/finance/class_tariffs*.h
// holds the rules): the tariffs list with its figures, a class's configuration, the instalment
// split and the summary the tariff screen shows as it is edited, and the save. The list's
// export is the list port "tariffs.list" of the screen data (lists.export, lists.exportFile).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finance/class_tariffs.h"
#include "finance/class_tariffs_list.h"
#include "finance/class_tariffs_save.h"

namespace vantrel {

class AccountSession;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct TariffsFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the permission it needs.
class TariffsFacade {
 public:
  explicit TariffsFacade(TariffsFacadeParts parts) : parts_(parts) {}

  // finance.read.
  TariffListPage list(const TariffListQuery& query);
  // finance.read; kClassUnavailableForYear for a class the year does not have.
  ClassTariffConfiguration classConfiguration(const std::string& classId);
  // Pure: the split and the summary of what the screen holds.
  std::vector<TariffInstallment> split(const TariffLine& line, int64_t count);
  ClassTariffSummary summary(const ClassTariffConfiguration& configuration);
  // saveRemoteClassTariffConfiguration; the confirmation when a tuition pupils are charged
  // would change without `applyTuitionChangeToStudents`, nothing written then.
  std::optional<TuitionChangeConfirmation> save(const ClassTariffConfiguration& configuration,
                                                bool applyTuitionChangeToStudents);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;

  TariffsFacadeParts parts_;
};

}  // namespace vantrel
