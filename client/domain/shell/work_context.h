#pragma once
// The work context of the shell: the school year or the holiday session the screens work in.
// The options are the school's years followed by its holiday sessions; the choice is kept per
// school on this device under "vantrel:work-context:<schoolId>" as {"kind", "id"}.

#include <optional>
#include <string>
#include <vector>

#include "records/read_view.h"
#include "school/school_context.h"
#include "store/local_values.h"
#include "support/json.h"

namespace vantrel {

enum class WorkContextKind { SchoolYear, HolidaySession };

struct WorkContextOption {
  WorkContextKind kind = WorkContextKind::SchoolYear;
  std::string id;
  std::string label;
  std::string status;
  bool writable = true;  // a closed year or session is read-only
  // What the switcher says of the option: "Année active par défaut", "Année en préparation",
  // "Année ouverte · consultation", "Année disponible · consultation" or "Cours de vacances".
  std::string description;
};

std::string workContextKindName(WorkContextKind kind);
std::string workContextKey(const std::string& schoolId);

// The years (list order) then the holiday sessions (newest first). `contextYear` is the year
// the screens show, described as open for consultation when it is not the active one.
std::vector<WorkContextOption> workContextOptions(const ReadView& view,
                                                  const std::optional<std::string>& contextYear);

// The option in force: the stored one when it still exists, else the context's year, else
// the first option; none when the school has neither year nor session.
std::optional<WorkContextOption> resolveWorkContext(const std::vector<WorkContextOption>& options,
                                                    const std::optional<Json>& stored,
                                                    const std::optional<std::string>& contextYear);

Json toJson(const WorkContextOption& option);

}  // namespace vantrel
