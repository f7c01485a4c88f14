// prepareSchool against a scripted service: each call is answered according to the time it is
// made and logged with that time; waiting moves a test clock, so the two minutes run at once.

#include "session/school_preparation.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "api/api_error.h"
#include "api/transport.h"

namespace vantrel {
namespace school_preparation_test {

// Fixed start of the test clock; run logs every call and the outcome in milliseconds elapsed since
// it, so the expected strings use times such as 0, 1200 or 120000.
constexpr int64_t kStart = 1'790'000'000'000;
const std::string kLegacyId = "v1-42";

// Instead of sleeping, each wait moves the shared test clock forward by exactly the asked amount,
// so prepareSchool's schedule and deadline elapse instantly and every call lands on an exact
// millisecond.
class ClockAdvancingWaiter final : public PreparationWaiter {
 public:
  explicit ClockAdvancingWaiter(ManualClockForTest& clock) : clock_(clock) {}
  void waitMillis(int64_t millis) override { clock_.advance(millis); }

 private:
  ManualClockForTest& clock_;
};

// One scripted answer: a JSON body, or a failure to raise.
struct Reply {
  Json answer;
  // When set, this failure is raised and the answer is ignored (see run).
  std::exception_ptr failure;
};
Reply answer(Json body) {
  return {std::move(body), nullptr};
}
template <typename Error>
Reply failure(Error error) {
  return {Json(), std::make_exception_ptr(std::move(error))};
}

// The replies of one call keyed by the time it is made (ms after the start); `otherwise` at any
// other time.
struct Script {
  // Matched only on the exact elapsed millisecond, so an entry fires for a call made at that time
  // and no other.
  std::map<int64_t, Reply> at;
  Reply otherwise;
};

// A copy answer, or a school list entry once given a legacySchoolId.
Json progress(const std::string& state, const std::string& schoolId = "") {
  // schoolId defaults to empty, which prepareSchool treats as not yet prepared even in state
  // ready.
  return Json{{"state", state}, {"schoolId", schoolId}};
}
Json failed(const std::string& error) {
  return Json{{"state", "failed"}, {"schoolId", ""}, {"migration", {{"error", error}}}};
}

// The school list with our school in `entry`'s state, after a ready school of another source.
Json listing(Json entry) {
  // Our school goes second, behind a ready school of another source, so a match has to come from
  // the legacySchoolId, not from the first ready entry.
  entry["legacySchoolId"] = kLegacyId;
  return Json::array({{{"legacySchoolId", "v1-7"}, {"state", "ready"}, {"schoolId", "s-other"}},
                      std::move(entry)});
}

// The default state legacy is neither ready nor failed, so the choice goes through the copy
// request.
Json legacyChoice(const std::string& state = "legacy") {
  return Json{{"schoolId", ""},
              {"legacySchoolId", kLegacyId},
              {"name", "CEG Les Lauriers"},
              {"state", state}};
}

// With the defaults every copy answer and every list says preparing, so a run lasts to the
// deadline and times out; each test overrides only the fields it needs through designated
// initialisers.
struct Scenario {
  Json choice = legacyChoice();
  Script migrate{{}, answer(progress("preparing"))};
  Script list{{}, answer(listing(progress("preparing")))};
  PreparationTiming timing;
};

// A failure as one line: its type, what it carries, its message.
std::string describe(const std::exception_ptr& failure) {
  // Rethrows to recover the type; the catch clauses are tried in the order written, so each kind
  // prints the fields it carries, and a VantrelApiError also shows its status and details.
  try {
    std::rethrow_exception(failure);
  } catch (const VantrelApiError& error) {
    return "VantrelApiError " + std::to_string(error.status()) + " [" + error.code() + "] " +
           error.what() + " " + error.details().dump();
  } catch (const NetworkError& error) {
    return "NetworkError [" + error.cause() + "] " + error.what();
  } catch (const UserError& error) {
    return "UserError [" + error.code() + "] " + error.what();
  } catch (const std::exception& error) {
    return std::string("exception ") + error.what();
  }
}

struct Recorded {
  std::string outcome;  // "school s-7 at 3600" or a failure and the time it was raised
  // Each call's name with its arguments and its elapsed time, in call order, failed calls
  // included.
  std::vector<std::pair<std::string, int64_t>> calls;

  // "school s-7 at 3600 | migrate(v1-42)@0 list@1200 …"
  std::string line() const {
    std::string text = outcome + " |";
    for (const auto& [call, when] : calls) text += " " + call + "@" + std::to_string(when);
    return text;
  }
  // The times of the calls whose name begins with `name`, separated by spaces.
  std::string timesOf(const std::string& name) const {
    std::string text;
    for (const auto& [call, when] : calls) {
      // rfind at position 0 is a prefix test, so "migrate" matches "migrate(v1-42)".
      if (call.rfind(name, 0) == 0) text += (text.empty() ? "" : " ") + std::to_string(when);
    }
    return text;
  }
};

Recorded run(const Scenario& scenario) {
  ManualClockForTest clock(kStart);
  ClockAdvancingWaiter waiter(clock);
  Recorded result;
  // Logs the call before choosing its reply, so a call that raises is still recorded; the reply is
  // the script entry for the current elapsed time, else `otherwise`.
  const auto reply = [&](const Script& script, std::string call) -> Json {
    const int64_t elapsed = clock.nowMillis() - kStart;
    result.calls.emplace_back(std::move(call), elapsed);
    const auto found = script.at.find(elapsed);
    const Reply& chosen = found != script.at.end() ? found->second : script.otherwise;
    if (chosen.failure) std::rethrow_exception(chosen.failure);
    return chosen.answer;
  };
  SchoolPreparationCalls calls;
  calls.migrate = [&](const std::string& legacySchoolId) {
    return reply(scenario.migrate, "migrate(" + legacySchoolId + ")");
  };
  calls.listSchools = [&] { return reply(scenario.list, "list"); };
  try {
    result.outcome =
        "school " + prepareSchool(scenario.choice, calls, clock, waiter, scenario.timing);
  } catch (...) {
    result.outcome = describe(std::current_exception());
  }
  // The time appended is the clock when prepareSchool finished, so a timeout shows the deadline
  // and an early stop shows the time of the deciding call.
  result.outcome += " at " + std::to_string(clock.nowMillis() - kStart);
  return result;
}

// Poll every 1000 ms, copy again every 3000 ms, deadline 6000 ms: looks at 1000 through 6000, copy
// requests at 0, 3000 and 6000, each later copy made just after the look of the same time.
const PreparationTiming kQuick{1000, 3000, 6000};

struct Case {
  const char* name;
  Scenario scenario;
  const char* expected;
};

void expectCases(const std::vector<Case>& cases) {
  // The case name is streamed into the failure message so that a mismatch shows which case broke.
  for (const Case& c : cases) EXPECT_EQ(run(c.scenario).line(), c.expected) << c.name;
}

// No call is logged in these cases: a ready choice with a schoolId returns at once even without a
// legacySchoolId, while ready with an empty schoolId, an empty or missing legacySchoolId, or a
// non-object choice (every field reads as empty) raises no_legacy_source at time 0.
TEST(SchoolPreparation, ChoicesSettledWithoutACall) {
  // Copies legacyChoice and overwrites only the given fields.
  const auto choice = [](Json fields) {
    Json choice = legacyChoice();
    for (const auto& [key, value] : fields.items()) choice[key] = value;
    return choice;
  };
  const char* noSource =
      "UserError [no_legacy_source] Cette école ne dispose pas d’une source V1. at 0 |";
  expectCases({
      {"ready with its school",
       {choice({{"state", "ready"}, {"schoolId", "s-1"}})},
       "school s-1 at 0 |"},
      {"ready from the start, without older source",
       {Json{{"state", "ready"}, {"schoolId", "s-1"}}},
       "school s-1 at 0 |"},
      {"no legacySchoolId", {Json{{"schoolId", ""}, {"state", "legacy"}}}, noSource},
      {"empty legacySchoolId", {choice({{"legacySchoolId", ""}})}, noSource},
      {"ready without a school and no source",
       {Json{{"state", "ready"}, {"schoolId", ""}}},
       noSource},
      {"not an object", {Json::array()}, noSource},
  });
}

// A failed state raises preparation_failed at once with migration.error, or with the default
// message when that is absent or empty; a choice that is already failed is still sent to migrate;
// the numeric legacySchoolId 42 is sent as the text "42"; a copy that is ready without a schoolId
// keeps the wait going.
TEST(SchoolPreparation, AnswersOfTheCopyAndOfTheList) {
  // Ready with s-7, used as the copy answer or as our list entry through listing; a list that is
  // not an array, or that lacks our legacySchoolId, holds no school, so the wait goes on to the
  // next look.
  const Json ready = progress("ready", "s-7");
  expectCases({
      {"copy ready at once",
       {.migrate = {{}, answer(ready)}},
       "school s-7 at 0 | migrate(v1-42)@0"},
      {"copy failed with its message",
       {.migrate = {{}, answer(failed("Les notes de 2019 sont illisibles."))}},
       "UserError [preparation_failed] Les notes de 2019 sont illisibles. at 0 | "
       "migrate(v1-42)@0"},
      {"copy failed without migration",
       {.migrate = {{}, answer(progress("failed"))}},
       "UserError [preparation_failed] La préparation a échoué. at 0 | migrate(v1-42)@0"},
      {"copy failed with an empty message",
       {.migrate = {{}, answer(failed(""))}},
       "UserError [preparation_failed] La préparation a échoué. at 0 | migrate(v1-42)@0"},
      {"a failed choice is asked again",
       {legacyChoice("failed"), {{}, answer(ready)}},
       "school s-7 at 0 | migrate(v1-42)@0"},
      {"numeric older identifier",
       {Json{{"legacySchoolId", 42}, {"state", "queued"}}, {{}, answer(ready)}},
       "school s-7 at 0 | migrate(42)@0"},
      {"copy ready without a school keeps waiting",
       {.migrate = {{}, answer(progress("ready"))},
        .list = {{{1200, answer(listing(ready))}}, answer(listing(progress("queued")))}},
       "school s-7 at 1200 | migrate(v1-42)@0 list@1200"},
      {"list ready on the third look",
       {.list = {{{3600, answer(listing(ready))}}, answer(listing(progress("preparing")))}},
       "school s-7 at 3600 | migrate(v1-42)@0 list@1200 list@2400 list@3600"},
      {"list failed on the second look",
       {.list = {{{2400, answer(listing(failed("Année 2018 incomplète.")))}},
                 answer(listing(progress("preparing")))}},
       "UserError [preparation_failed] Année 2018 incomplète. at 2400 | migrate(v1-42)@0 "
       "list@1200 list@2400"},
      {"list failed without message",
       {.list = {{{1200, answer(listing(progress("failed")))}}, answer(Json::array())}},
       "UserError [preparation_failed] La préparation a échoué. at 1200 | migrate(v1-42)@0 "
       "list@1200"},
      {"only another school is ready until ours appears",
       {.list = {{{2400, answer(listing(ready))}},
                 answer(Json::array({{{"legacySchoolId", "v1-7"},
                                      {"state", "ready"},
                                      {"schoolId", "s-other"}}}))}},
       "school s-7 at 2400 | migrate(v1-42)@0 list@1200 list@2400"},
      {"an answer that is not a list holds no school",
       {.list = {{{2400, answer(listing(ready))}}, answer(Json{{"schools", listing(ready)}})}},
       "school s-7 at 2400 | migrate(v1-42)@0 list@1200 list@2400"},
      {"copy asked again answers ready",
       {.migrate = {{{3000, answer(ready)}}, answer(progress("preparing"))}, .timing = kQuick},
       "school s-7 at 3000 | migrate(v1-42)@0 list@1000 list@2000 list@3000 migrate(v1-42)@3000"},
  });
}

TEST(SchoolPreparation, AsksForTheCopyAgainCountedFromEachRequest) {
  const Recorded result = run({});
  // 15 000 ms after the start falls between two looks: the request goes with the look at
  // 15 600, and the next one is due 15 000 ms after that request, not after the start.
  EXPECT_EQ(result.timesOf("migrate"), "0 15600 31200 46800 62400 78000 93600 109200");
  // A look every 1 200 ms, the last one at the deadline.
  std::string everyLook;
  // Looks every 1200 ms from 1200 through 120000, one hundred in all; there is no copy request at
  // 120000 because only 10800 ms have passed since the one at 109200.
  for (int64_t when = 1200; when <= 120000; when += 1200) {
    everyLook += (everyLook.empty() ? "" : " ") + std::to_string(when);
  }
  EXPECT_EQ(result.timesOf("list"), everyLook);
  EXPECT_EQ(result.outcome,
            "UserError [preparation_timeout] La préparation prend plus de temps que prévu. "
            "Vous pouvez réessayer sans perdre les informations déjà préparées. at 120000");
}

TEST(SchoolPreparation, NoCallAfterTheDeadline) {
  // The deadline is not a multiple of the wait: the last wait is cut short.
  EXPECT_EQ(run({.timing = {1000, 2000, 4500}}).line(),
            "UserError [preparation_timeout] La préparation prend plus de temps que prévu. "
            "Vous pouvez réessayer sans perdre les informations déjà préparées. at 4500 | "
            "migrate(v1-42)@0 list@1000 list@2000 migrate(v1-42)@2000 list@3000 list@4000 "
            "migrate(v1-42)@4000 list@4500");
  // With the default timing the run reaches the deadline, and every logged call, copy or list, is
  // at 120000 or before.
  const Recorded result = run({});
  for (const auto& [call, when] : result.calls) EXPECT_LE(when, 120000) << call;
}

// A status below 500 from either call is raised unchanged at the time of that call, and no call
// follows it; 499 is the highest such status, and a 503 kept earlier does not replace the later
// 403.
TEST(SchoolPreparation, RefusalsOfTheServiceStopAtOnce) {
  // Builds a refusal with the given status; its details keep their default, which describe prints
  // as {}.
  const auto refusal = [](int status) {
    return failure(VantrelApiError(status, "legacy_refused", "Source V1 refusée"));
  };
  expectCases({
      {"first copy request 404",
       {.migrate = {{{0, refusal(404)}}, {}}, .timing = kQuick},
       "VantrelApiError 404 [legacy_refused] Source V1 refusée {} at 0 | migrate(v1-42)@0"},
      {"copy asked again 409",
       {.migrate = {{{3000, refusal(409)}}, answer(progress("preparing"))}, .timing = kQuick},
       "VantrelApiError 409 [legacy_refused] Source V1 refusée {} at 3000 | migrate(v1-42)@0 "
       "list@1000 list@2000 list@3000 migrate(v1-42)@3000"},
      {"list 401",
       {.list = {{{2000, refusal(401)}}, answer(Json::array())}, .timing = kQuick},
       "VantrelApiError 401 [legacy_refused] Source V1 refusée {} at 2000 | migrate(v1-42)@0 "
       "list@1000 list@2000"},
      {"list 499",
       {.list = {{{1000, refusal(499)}}, answer(Json::array())}, .timing = kQuick},
       "VantrelApiError 499 [legacy_refused] Source V1 refusée {} at 1000 | migrate(v1-42)@0 "
       "list@1000"},
      {"refusal after a failure that could pass",
       {.migrate = {{{0, failure(VantrelApiError(503, "unavailable", "Service indisponible"))}},
                    answer(progress("preparing"))},
        .list = {{{2000, refusal(403)}}, answer(Json::array())},
        .timing = kQuick},
       "VantrelApiError 403 [legacy_refused] Source V1 refusée {} at 2000 | migrate(v1-42)@0 "
       "list@1000 list@2000"},
  });
}

TEST(SchoolPreparation, PassingFailuresAreRaisedAtTheDeadline) {
  // Carries details so that the test shows the failure raised at the deadline keeps them.
  const Reply unavailable =
      failure(VantrelApiError(503, "unavailable", "Service indisponible", {{"retryAfter", 30}}));
  const Reply badGateway = failure(VantrelApiError(502, "", "Bad Gateway"));
  const Reply offline = failure(NetworkError("Connexion impossible au service.", "refused"));
  const Reply preparing = answer(progress("preparing"));
  const Reply notYet = answer(listing(progress("preparing")));
  // Each case lasts to the 6000 ms deadline unless a look finds the school; the failure raised is
  // that of the last failing call, so the 502 at 3000 wins over the NetworkError at 2000, and when
  // every call fails it is the 503 of the copy request at 6000, made after the look at 6000.
  const struct {
    const char* name;
    Script migrate;
    Script list;
    const char* expected;
  } cases[] = {
      {"first copy request 503",
       {{{0, unavailable}}, preparing},
       {{}, notYet},
       "VantrelApiError 503 [unavailable] Service indisponible {\"retryAfter\":30} at 6000"},
      {"the later of two failures",
       {{{3000, badGateway}}, preparing},
       {{{2000, offline}}, notYet},
       "VantrelApiError 502 [] Bad Gateway {} at 6000"},
      {"network error after a 503",
       {{{0, unavailable}}, preparing},
       {{{5000, offline}}, notYet},
       "NetworkError [refused] Connexion impossible au service. at 6000"},
      {"status 500 exactly",
       {{}, preparing},
       {{{1000, failure(VantrelApiError(500, "", "Erreur interne"))}}, notYet},
       "VantrelApiError 500 [] Erreur interne {} at 6000"},
      {"any other exception",
       {{}, preparing},
       {{{4000, failure(std::runtime_error("réponse illisible"))}}, notYet},
       "exception réponse illisible at 6000"},
      {"every call failing",
       {{}, unavailable},
       {{}, offline},
       "VantrelApiError 503 [unavailable] Service indisponible {\"retryAfter\":30} at 6000"},
      {"a failure does not hide a later success",
       {{{0, unavailable}}, preparing},
       {{{2000, answer(listing(progress("ready", "s-7")))}}, notYet},
       "school s-7 at 2000"},
  };
  // Only the outcome is compared here, not the call log; later successful calls do not clear a
  // kept failure, as with the NetworkError at 5000 after the 503 at 0.
  for (const auto& c : cases) {
    EXPECT_EQ(run({.migrate = c.migrate, .list = c.list, .timing = kQuick}).outcome, c.expected)
        << c.name;
  }
}

}  // namespace school_preparation_test
}  // namespace vantrel
