#pragma once
// Preparing a school that comes from the older version: the service copies it on request
// (migrateLegacySchool) and the client waits until the school list shows it ready, asking for
// the copy again now and then, until a deadline.

#include <cstdint>
#include <functional>
#include <string>

#include "support/clock.h"
#include "support/json.h"

namespace vantrel {

// Waits between two looks at a school being prepared; injected so that tests run instantly.
class PreparationWaiter {
 public:
  virtual ~PreparationWaiter() = default;
  // Returns after `millis` milliseconds (at once for 0 or less).
  virtual void waitMillis(int64_t millis) = 0;
};

// Blocks the calling thread for the time asked.
class SleepingPreparationWaiter final : public PreparationWaiter {
 public:
  void waitMillis(int64_t millis) override;
};

// The two service calls the preparation makes. Each returns the answer or raises what the
// service client raises (VantrelApiError, NetworkError, …).
struct SchoolPreparationCalls {
  // The service's migrateLegacySchool answer: `state`, `schoolId`, `migration.error`.
  std::function<Json(const std::string& legacySchoolId)> migrate;
  // The school list: a JSON array of school choices (anything else holds no school).
  std::function<Json()> listSchools;
};

struct PreparationTiming {
  int64_t pollMillis = 1200;           // between two looks at the school list
  int64_t migrateAgainMillis = 15000;  // from one copy request to the next
  int64_t deadlineMillis = 120000;     // from the start; no call is made after it
};

// The identifier of the school behind `choice` (a school choice of the school list), once the
// service has prepared it.
//
// A choice in state "ready" with a schoolId is answered at once, without a call. Otherwise the
// choice's legacySchoolId is sent to `calls.migrate`, then the school list is read every
// `pollMillis` and the copy requested again every `migrateAgainMillis`; the first answer (copy
// or list entry with the same legacySchoolId) in state "ready" with a schoolId gives the
// result. The last look happens at the deadline at the latest.
//
// Raises UserError:
// - "no_legacy_source" "Cette école ne dispose pas d’une source V1." when the choice has no
//   legacySchoolId;
// - "preparation_failed" with the migration's error message (migration.error), else
//   "La préparation a échoué.", as soon as an answer says state "failed";
// - "preparation_timeout" "La préparation prend plus de temps que prévu. Vous pouvez réessayer
//   sans perdre les informations déjà préparées." at the deadline when no call failed.
// A VantrelApiError with a status below 500 from either call is raised at once, unchanged: the
// service will not answer differently later. Other failures of a call (NetworkError, status 500
// and above, any std::exception) do not stop the wait; at the deadline the last of them is
// raised again, as it was raised.
//
// Runs on the calling thread and blocks it through `waiter`; `clock` measures the schedule.
std::string prepareSchool(const Json& choice, const SchoolPreparationCalls& calls,
                          const Clock& clock, PreparationWaiter& waiter,
                          PreparationTiming timing = {});

}  // namespace vantrel
