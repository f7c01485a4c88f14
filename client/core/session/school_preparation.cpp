#include "session/school_preparation.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "api/api_error.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

constexpr const char* kNoLegacySourceMessage = "Cette école ne dispose pas d’une source V1.";
constexpr const char* kPreparationFailedMessage = "La préparation a échoué.";
constexpr const char* kPreparationTimeoutMessage =
    "La préparation prend plus de temps que prévu. Vous pouvez réessayer sans perdre les "
    "informations déjà préparées.";

// The text under `key`: a string as it is, a whole number in decimal (the older version's
// identifiers may arrive as numbers), "" for anything else.
std::string textOf(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  if (found == object.end()) return "";
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer() || found->is_number_unsigned()) return found->dump();
  return "";
}

// The schoolId of `school` (a copy answer or a school choice) once it is ready; nullopt while
// it is still being prepared. Raises the migration's message when it failed.
std::optional<std::string> preparedSchoolId(const Json& school) {
  const std::string state = textOf(school, "state");
  if (state == "failed") {
    const auto migration = school.find("migration");
    std::string message = migration != school.end() ? textOf(*migration, "error") : "";
    if (message.empty()) message = kPreparationFailedMessage;
    throw UserError(std::move(message), "preparation_failed");
  }
  std::string schoolId = textOf(school, "schoolId");
  if (state == "ready" && !schoolId.empty()) return schoolId;
  return std::nullopt;
}

// The answer of `call`, or nullopt when it failed in a way that may pass; that failure is kept
// in `lastFailure`. A refusal of the service (status below 500) will not pass and is raised.
std::optional<Json> answerOf(const std::function<Json()>& call, std::exception_ptr& lastFailure) {
  try {
    return call();
  } catch (const VantrelApiError& error) {
    if (error.status() < 500) throw;
    lastFailure = std::current_exception();
  } catch (const std::exception&) {
    lastFailure = std::current_exception();
  }
  return std::nullopt;
}

// The entry of `schools` for the older version's school, or null.
const Json* choiceFor(const Json& schools, const std::string& legacySchoolId) {
  if (!schools.is_array()) return nullptr;
  for (const Json& school : schools) {
    if (textOf(school, "legacySchoolId") == legacySchoolId) return &school;
  }
  return nullptr;
}

}  // namespace

void SleepingPreparationWaiter::waitMillis(int64_t millis) {
  if (millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

std::string prepareSchool(const Json& choice, const SchoolPreparationCalls& calls,
                          const Clock& clock, PreparationWaiter& waiter, PreparationTiming timing) {
  if (textOf(choice, "state") == "ready") {
    std::string schoolId = textOf(choice, "schoolId");
    if (!schoolId.empty()) return schoolId;
  }
  const std::string legacySchoolId = textOf(choice, "legacySchoolId");
  if (legacySchoolId.empty()) throw UserError(kNoLegacySourceMessage, "no_legacy_source");

  const int64_t deadline = clock.nowMillis() + timing.deadlineMillis;
  std::exception_ptr lastFailure;
  int64_t lastCopyRequest = 0;
  const std::function<Json()> migrate = [&] { return calls.migrate(legacySchoolId); };
  // The copy is requested again on a schedule counted from the previous request, not from
  // its answer, so that a slow service is not asked more often.
  const auto requestCopy = [&]() -> std::optional<std::string> {
    lastCopyRequest = clock.nowMillis();
    const std::optional<Json> answer = answerOf(migrate, lastFailure);
    return answer ? preparedSchoolId(*answer) : std::nullopt;
  };

  if (auto schoolId = requestCopy()) return *schoolId;
  for (int64_t now = clock.nowMillis(); now < deadline; now = clock.nowMillis()) {
    // The last wait is cut short so that the last look happens at the deadline, not after it.
    waiter.waitMillis(std::min(timing.pollMillis, deadline - now));
    if (const std::optional<Json> schools = answerOf(calls.listSchools, lastFailure)) {
      if (const Json* entry = choiceFor(*schools, legacySchoolId)) {
        if (auto schoolId = preparedSchoolId(*entry)) return *schoolId;
      }
    }
    now = clock.nowMillis();
    if (now <= deadline && now - lastCopyRequest >= timing.migrateAgainMillis) {
      if (auto schoolId = requestCopy()) return *schoolId;
    }
  }
  if (lastFailure) std::rethrow_exception(lastFailure);
  throw UserError(kPreparationTimeoutMessage, "preparation_timeout");
}

}  // namespace vantrel
