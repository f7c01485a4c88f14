// The local API's RPC methods as the interface speaks to them: request bodies sent to the real
// binder, over a real application on a fresh data folder and the real service on loopback.
// A conversation is a list of steps; each gives a request, the reply's status and the values
// expected at some places of the reply (JSON pointers), and may keep a value of its reply for
// the steps that follow ("${name}" in a later request or expectation).

#include "rpc/rpc_methods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/api_error.h"
#include "application.h"
#include "finance_facade.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_test_fixture.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace rpc_methods_test {

// One step of a conversation. Its ${name} placeholders are replaced by values kept by earlier
// steps and the request is sent. Then the reply's status and the values at the listed JSON
// pointers are checked. Last, the values named in keep are read from this reply for the steps
// after it.
struct Step {
  std::string request;      // the body of POST /local/rpc
  int status;               // the reply's HTTP status
  // Also substituted before parsing, and "{}" checks the status only. Each pointer must exist in
  // the reply, and its value must equal the expected JSON as a whole, so an expected object such
  // as the /error one lists all four of its fields.
  std::string expect;       // {"<JSON pointer>": expected value, …}
  // Pointers here are not substituted, and each must lead to a string, since the kept value is
  // read as one and later pasted as plain text into requests. For example {"school":
  // "/result/schoolId"} makes ${school} usable from the next step on.
  std::string keep = "{}";  // {"<name>": "<JSON pointer>", …}
};

// Replaces every ${name} of each kept name by its value; a placeholder whose name was never kept
// stays as written and reaches the binder literally. With kept {"school": "s1"}, {"schoolId":
// "${school}"} becomes {"schoolId": "s1"}. The value goes in as is, between the quotes the text
// already has around the placeholder.
std::string substitute(std::string text, const std::map<std::string, std::string>& kept) {
  for (const auto& [name, value] : kept) {
    const std::string placeholder = "${" + name + "}";
    // The next search starts just after the inserted value, so text inside the value is never
    // searched again. A value containing its own placeholder would otherwise be found at the same
    // place and replaced without end.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// Runs the steps in order against `binder`, keeping values across steps.
void converse(const RpcBinder& binder, const std::vector<Step>& steps) {
  // Names kept by any step stay for the rest of the conversation; a later keep of the same name
  // replaces the value.
  std::map<std::string, std::string> kept;
  for (size_t index = 0; index < steps.size(); ++index) {
    const Step& step = steps[index];
    // Substitution happens before the call, so a step can use values kept by earlier steps but not
    // by its own keep, which is read only after its reply.
    const std::string request = substitute(step.request, kept);
    const RpcReply reply = binder.call(request);
    // Declared after the call so the trace can carry the reply. Every failure below is reported
    // with the step's 1-based number, the request as sent and the reply's body.
    SCOPED_TRACE("step " + std::to_string(index + 1) + ": " + request +
                 "\nreply: " + reply.body.dump());
    // A nonfatal check, so the expected values are still compared when the status differs, which
    // puts the body of an unexpected refusal in the failure output.
    EXPECT_EQ(reply.status, step.status);
    // Parsed once per step, after substitution, so expected values may contain kept ones such as
    // "${school}".
    const Json expectations = Json::parse(substitute(step.expect, kept));
    for (const auto& [pointer, expected] : expectations.items()) {
      // Each key is a JSON pointer such as "/result/posts/0/id": slash-separated object keys and
      // array indexes into the reply body.
      const Json::json_pointer at(pointer);
      // A missing place ends converse at once, because ASSERT returns from the enclosing function,
      // so the remaining steps don't run.
      ASSERT_TRUE(reply.body.contains(at)) << "nothing at " << pointer;
      // JSON equality goes by kind as well as value: a boolean true does not equal the number 1,
      // so has_pin is expected as 1 and not as true.
      EXPECT_EQ(reply.body.at(at), expected) << "at " << pointer;
    }
    // Keep pointers are used as written, without substitution.
    const Json keep = Json::parse(step.keep);
    for (const auto& [name, pointer] : keep.items()) {
      const Json::json_pointer at(pointer.get<std::string>());
      ASSERT_TRUE(reply.body.contains(at)) << "nothing to keep at " << pointer;
      // Reading as a string fails with an exception when the value there is a number, object or
      // null, so only string ids and labels can be kept.
      kept[name] = reply.body.at(at).get<std::string>();
    }
    // Stops after the current step once the test holds any fatal failure, including one raised by
    // an earlier converse in the same test. No further requests then run on a state already known
    // to be wrong.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The binder's error replies, with handlers that fail in each way a method can.
TEST(RpcBinderTest, RepliesWithOneErrorShapePerKindOfFailure) {
  // A bare binder with no application behind it. Each handler fails in one of the ways a method
  // can, and the steps below check the reply each failure becomes.
  RpcBinder binder;
  // Reads its one parameter with textParam, so a missing pin gives the "manquant" message and a
  // non-text pin the "invalide" one, both as 400.
  binder.add("echo.pin", [](const Json& params) {
    return Json{{"pin", textParam(params, "pin")}};
  });
  // A rule's refusal without a service status: the reply is 422 with the rule's message and code,
  // status 0 and empty details.
  binder.add("fail.rule", [](const Json&) -> Json {
    throw UserError("Le nom du rôle doit contenir au moins 2 caractères.", "invalid_role");
  });
  // A service failure: still a 422 reply, but it carries the service's HTTP status (409), its code
  // and its details object.
  binder.add("fail.service", [](const Json&) -> Json {
    throw VantrelApiError(409, "scope_changed", "Vos accès ont changé.", {{"scopeVersion", 4}});
  });
  // Any other exception is a 500 whose message is the fixed French sentence. The step checks that
  // message and the empty details, so the exception's own text must not appear there.
  binder.add("fail.bug", [](const Json&) -> Json {
    throw std::runtime_error("index 7 out of range in /home/secret");
  });
  // A body that is not JSON, one without a method, and params given as an array all get the same
  // 400 "Requête invalide.", unlike a wrong parameter, whose message names it. An unknown method
  // is 404. Only for a known method with an object of params do the handler's readers and throws
  // decide the reply.
  converse(
      binder,
      {
          {R"({"method": "echo.pin", "params": {"pin": "1234"}})", 200,
           R"({"/result/pin": "1234"})"},
          {R"(ceci n’est pas du JSON)", 400,
           R"({"/error": {"message": "Requête invalide.", "code": "invalid_params", "status": 0,
                      "details": {}}})"},
          {R"({"params": {}})", 400, R"({"/error/message": "Requête invalide."})"},
          {R"({"method": "echo.pin", "params": ["1234"]})", 400,
           R"({"/error/message": "Requête invalide."})"},
          {R"({"method": "echo.nothing"})", 404, R"({"/error/code": "unknown_method"})"},
          {R"({"method": "echo.pin"})", 400,
           R"({"/error/message": "Paramètre « pin » manquant.", "/error/code": "invalid_params"})"},
          {R"({"method": "echo.pin", "params": {"pin": 1234}})", 400,
           R"({"/error/message": "Paramètre « pin » invalide."})"},
          {R"({"method": "fail.rule"})", 422,
           R"({"/error": {"message": "Le nom du rôle doit contenir au moins 2 caractères.",
                      "code": "invalid_role", "status": 0, "details": {}}})"},
          {R"({"method": "fail.service"})", 422,
           R"({"/error": {"message": "Vos accès ont changé.", "code": "scope_changed",
                      "status": 409, "details": {"scopeVersion": 4}}})"},
          {R"({"method": "fail.bug"})", 500,
           R"({"/error/message": "Une erreur inattendue est survenue.", "/error/details": {}})"},
      });
}

// Each reader against the values a request may carry.
TEST(RpcBinderTest, ParamReadersRefuseWhatTheyCannotRead) {
  // One value of each JSON kind. "big" is 2^64 − 1, above the largest int64 (2^63 − 1), so
  // integerParam must refuse it although it is a whole number. "nothing" is null, which the
  // readers treat like an absent key.
  const Json params = Json::parse(
      R"({"text": "é", "flag": true, "count": 3, "big": 18446744073709551615, "list": ["a"],
          "mixed": ["a", 1], "object": {}, "nothing": null})");
  // A read that either passes its own EXPECT or throws InvalidParams; error holds the message
  // expected, and is empty when the read must succeed.
  struct Case {
    std::function<void()> read;
    std::string error;  // "" when the read succeeds
  };
  // A fallback covers only an absent or null value: "count" with a text fallback is still refused
  // because it is a number, while boolParam with a fallback returns it for "absent".
  const std::vector<Case> cases = {
      {[&] { EXPECT_EQ(textParam(params, "text"), "é"); }, ""},
      {[&] { textParam(params, "flag"); }, "Paramètre « flag » invalide."},
      {[&] { textParam(params, "absent"); }, "Paramètre « absent » manquant."},
      {[&] { textParam(params, "nothing"); }, "Paramètre « nothing » manquant."},
      {[&] { EXPECT_EQ(textParam(params, "nothing", "x"), "x"); }, ""},
      {[&] { textParam(params, "count", "x"); }, "Paramètre « count » invalide."},
      {[&] { EXPECT_FALSE(boolParam(params, "absent", false)); }, ""},
      {[&] { boolParam(params, "text", false); }, "Paramètre « text » invalide."},
      {[&] { boolParam(params, "absent"); }, "Paramètre « absent » manquant."},
      {[&] { EXPECT_EQ(integerParam(params, "count"), 3); }, ""},
      {[&] { integerParam(params, "big"); }, "Paramètre « big » invalide."},
      {[&] { integerParam(params, "text"); }, "Paramètre « text » invalide."},
      {[&] { EXPECT_EQ(textListParam(params, "list"), std::vector<std::string>{"a"}); }, ""},
      {[&] { textListParam(params, "mixed"); }, "Paramètre « mixed » invalide."},
      {[&] { objectParam(params, "object"); }, ""},
      {[&] { objectParam(params, "list"); }, "Paramètre « list » invalide."},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    // The 1-based case number, since the lambdas themselves don't say which read failed.
    SCOPED_TRACE("case " + std::to_string(index + 1));
    // Stays empty when the read returns normally, so a read that should fail but doesn't shows as
    // "" against the expected message.
    std::string error;
    // Only InvalidParams is caught; any other exception leaves the test as an error rather than as
    // a mismatched message.
    try {
      cases[index].read();
    } catch (const InvalidParams& invalid) {
      error = invalid.message;
    }
    EXPECT_EQ(error, cases[index].error);
  }
}

// One device's program (rpc_test_fixture.h); the conversations go through its binder.
class RpcConversationTest : public RpcApplicationTest {};

// Every request here is refused: by the decoders (400), by the method lookup (404) or by the
// forms' own checks (422). The last step shows that none of them signed anyone in.
TEST_F(RpcConversationTest, RefusesMalformedRequestsBeforeAnyMethodRuns) {
  // The 400 cases are a missing identifier, roleKey sent as a number, receiptPrintLimit sent as
  // the text "2" where the posts decoder takes only a number, and online missing from
  // sync.setOnline. session.connect is not a bound method, so it is 404.
  converse(
      binder_,
      {
          {R"({"method": "session.login", "params": {"password": "x"}})", 400,
           R"({"/error/message": "Paramètre « identifier » manquant."})"},
          {R"({"method": "posts.select", "params": {"roleKey": 3, "postId": "p"}})", 400,
           R"({"/error/message": "Paramètre « roleKey » invalide."})"},
          {R"({"method": "posts.save", "params": {"label": "Caisse", "holderName": "Koffi",
           "roleId": "role-accounting", "receiptPrintLimit": "2"}})",
           400, R"({"/error/message": "Paramètre « receiptPrintLimit » invalide."})"},
          {R"({"method": "sync.setOnline", "params": {}})", 400,
           R"({"/error/message": "Paramètre « online » manquant."})"},
          {R"({"method": "session.connect"})", 404, R"({"/error/code": "unknown_method"})"},
          // The form's own checks answer before anything reaches the service.
          {R"({"method": "session.login", "params": {"identifier": "direction@ecole", "password": "secret"}})",
           422, R"({"/error/message": "Renseignez votre email et votre mot de passe."})"},
          {R"({"method": "session.register", "params": {"firstName": "Aïcha", "lastName": "HOUNKPÈ",
           "email": "direction@ecole.bj", "password": "motdepasse", "confirmation": "autre"}})",
           422, R"({"/error/message": "Les deux mots de passe ne correspondent pas."})"},
          // Nothing was signed in by the refused requests.
          {R"({"method": "app.state"})", 200, R"({"/result/workstation/webAuthenticated": false})"},
      });
}

// The Direction's path from an empty device: sign-up, a new school, its initial Direction post, a
// new role (a second role of the same label is refused), a PIN for the Direction, then a
// secretariat post. That post is opened with its own PIN; a wrong one is a 422 carrying the
// service's status 403.
TEST_F(RpcConversationTest, DirectionFoundsASchoolThenASecretariatPostOpensWithItsPin) {
  // The guard's answer for /app/finance moves with the state. It is /login before sign-up, /poste
  // once a school is open without a post, and null (allowed) after the Direction post is selected.
  // A signed-in device asking for /login is sent to /welcome. The Direction post starts without a
  // PIN, so it opens with an empty one, and a second post is refused (direction_pin_missing) until
  // the Direction gets one.
  converse(
      binder_,
      {
          {R"({"method": "routes.table"})", 200,
           R"({"/result/routes/0/path": "/", "/result/routes/0/redirect": "/launch"})"},
          {R"({"method": "routes.guard", "params": {"path": "/app/finance"}})", 200,
           R"({"/result/redirect": "/login"})"},
          {R"({"method": "session.register", "params": {"firstName": "Aïcha",
           "lastName": "HOUNKPÈ", "email": "direction@ecole.bj", "password": "motdepasse-sûr",
           "confirmation": "motdepasse-sûr"}})",
           200, R"({"/result/workstation/webAuthenticated": true})"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/workstation/webAuthenticated": true,
           "/result/workstation/currentUserName": "HOUNKPÈ Aïcha",
           "/result/workstation/activeSchoolId": "", "/result/sync/online": true})"},
          {R"({"method": "schools.create", "params": {"name": "Complexe scolaire Les Palmiers",
           "city": "Cotonou", "country": "Bénin"}})",
           200, "{}", R"({"school": "/result/schoolId"})"},
          {R"({"method": "schools.open", "params": {"schoolId": "${school}"}})", 200,
           R"({"/result/workstation/activeSchoolId": "${school}",
           "/result/workstation/postRole": ""})"},
          {R"({"method": "routes.guard", "params": {"path": "/app/finance"}})", 200,
           R"({"/result/redirect": "/poste"})"},
          {R"({"method": "posts.choices"})", 200,
           R"({"/result/posts/0/label": "Direction initiale", "/result/posts/0/role_key": "direction",
           "/result/posts/0/scopeText": "Toutes les sections de l’établissement"})",
           R"({"direction": "/result/posts/0/id"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction",
           "postId": "${direction}", "pin": ""}})",
           200, R"({"/result/workstation/postRole": "direction",
                "/result/workstation/postRoleLabel": "Direction initiale"})"},
          {R"({"method": "routes.guard", "params": {"path": "/app/finance"}})", 200,
           R"({"/result/redirect": null})"},
          {R"({"method": "routes.guard", "params": {"path": "/login"}})", 200,
           R"({"/result/redirect": "/welcome"})"},
          {R"({"method": "routes.home"})", 200, R"({"/result/path": "/app"})"},

          {R"({"method": "roles.create", "params": {"label": "Surveillance",
           "templateRoleId": "role-administration"}})",
           200, "{}", R"({"role": "/result/roleId"})"},
          {R"({"method": "roles.list"})", 200,
           R"({"/result/roles/4/id": "${role}", "/result/roles/4/label": "Surveillance",
           "/result/roles/4/isSystem": false})"},
          {R"({"method": "roles.create", "params": {"label": "Surveillance",
           "templateRoleId": "role-administration"}})",
           422, R"({"/error/message": "Un rôle porte déjà ce nom."})"},

          // No second post while the Direction opens without a code.
          {R"({"method": "posts.save", "params": {"label": "Secrétariat", "holderName": "Koffi ADJOVI",
           "roleId": "role-administration", "receiptPrintLimit": 2, "pin": "2468"}})",
           422, R"({"/error/code": "direction_pin_missing"})"},
          {R"({"method": "posts.save", "params": {"id": "${direction}", "label": "Direction initiale",
           "holderName": "Aïcha HOUNKPÈ", "roleId": "role-direction", "pin": "2580"}})",
           200, "{}"},
          {R"({"method": "posts.save", "params": {"label": "Secrétariat", "holderName": "Koffi ADJOVI",
           "roleId": "role-administration", "receiptPrintLimit": 2, "pin": "2468"}})",
           200, "{}", R"({"secretariat": "/result/postId"})"},
          {R"({"method": "posts.list", "params": {"activeOnly": true}})", 200,
           R"({"/result/posts/1/id": "${secretariat}", "/result/posts/1/has_pin": 1,
           "/result/posts/1/receipt_print_limit": 2})"},
          // Sent before the post is locked: a locked device may not push.
          {R"({"method": "sync.synchronize"})", 200, "{}"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/sync/pending": 0, "/result/sync/state": "synced",
           "/result/sync/label": "Synchronisé"})"},
          {R"({"method": "posts.lock"})", 200, R"({"/result/workstation/postRole": ""})"},
          // The post that was locked is the only one preselected.
          {R"({"method": "posts.choices"})", 200,
           R"({"/result/posts/0/id": "${direction}", "/result/preselectedId": "${direction}"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "administration",
           "postId": "${secretariat}", "pin": "1357"}})",
           422, R"({"/error": {"message": "Code d’accès incorrect.", "code": "invalid_pin",
                           "status": 403, "details": {}}})"},
          {R"({"method": "posts.select", "params": {"roleKey": "administration",
           "postId": "${secretariat}", "pin": "2468"}})",
           200, R"({"/result/workstation/postRole": "administration",
                "/result/workstation/postAccountId": "${secretariat}"})"},
          // Managing posts stays with the Direction: the secretariat is sent to its own home.
          {R"({"method": "routes.guard", "params": {"path": "/app/settings/posts"}})", 200,
           R"({"/result/redirect": "/app/administration"})"},
          {R"({"method": "routes.canOpen", "params": {"path": "/app/administration"}})", 200,
           R"({"/result/allowed": true})"},
          // Recovering from the service is for a damaged database only; this one stays open.
          {R"({"method": "schools.recover", "params": {"schoolId": "${school}"}})", 422,
           R"({"/error/code": "storage_not_damaged"})"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/workstation/postRole": "administration"})"},
      });

  // Opening the school was passed on to the interface as the core's two notifications.
  const Json school =
      binder_.call("app.state", Json::object()).body["result"]["workstation"]["activeSchoolId"];
  // Each flag is set by any one matching event, wherever it falls among the events the fixture
  // recorded during the whole test.
  bool syncState = false;
  bool dataChanged = false;
  for (const Json& event : events()) {
    // The sync-state event must name the school read back from app.state, which is the one the
    // conversation opened.
    syncState |= event["event"] == "vantrel-sync-state" && event["data"]["schoolId"] == school;
    // Any data-changed event that carries a scope counts; the scope's value is not checked here.
    dataChanged |= event["event"] == "vantrel:data-changed" && event["data"].contains("scope");
  }
  // On failure the whole event list is printed, to show what was sent instead.
  EXPECT_TRUE(syncState) << events().dump();
  EXPECT_TRUE(dataChanged) << events().dump();
}

// The work context, a school year or a holiday session, as the switcher and the route changes set
// it, over data written straight into the workspace store.
TEST_F(RpcConversationTest, WorkContextFollowsTheSwitcherAndTheHolidayScreens) {
  // Opening a fresh school reports a null work context; the Direction post is then selected with
  // an empty PIN.
  converse(binder_, {
                        {R"({"method": "session.register", "params": {"firstName": "Aïcha",
                "lastName": "HOUNKPÈ", "email": "contexte@ecole.bj", "password": "motdepasse-sûr",
                "confirmation": "motdepasse-sûr"}})",
                         200, "{}"},
                        {R"({"method": "schools.create", "params": {"name": "EPP Akpakpa",
                "city": "Cotonou", "country": "Bénin"}})",
                         200, "{}", R"({"school": "/result/schoolId"})"},
                        {R"({"method": "schools.open", "params": {"schoolId": "${school}"}})", 200,
                         R"({"/result/workContext": null})"},
                        {R"({"method": "posts.choices"})", 200, "{}",
                         R"({"direction": "/result/posts/0/id"})"},
                        {R"({"method": "posts.select", "params": {"roleKey": "direction",
                "postId": "${direction}", "pin": ""}})",
                         200, R"({"/result/workstation/postRole": "direction"})"},
                    });

  // The years, the session and the class are upserted directly, not through RPC, so the app.state
  // that follows is the first request to see them.
  WorkspaceStore& store = application_->workspace();
  // A closed year; once selected it gives a context that is not writable.
  store.upsert("school_year", "y-old", {{"name", "2025 – 2026"}, {"status", "closed"}});
  // The active year, which app.state then reports as the work context.
  store.upsert("school_year", "y-now", {{"name", "2026 – 2027"}, {"status", "active"}});
  // An open holiday session, listed as the third context option.
  store.upsert("holiday_session", "s-1",
               {{"name", "Vacances 2027"}, {"startsOn", "2027-07-01"}, {"status", "open"}});
  // Tied to the session by sessionId, so global search finds "CM2 Renforcement" only while the
  // session is the work context.
  store.upsert("holiday_class", "c-1",
               {{"sessionId", "s-1"}, {"name", "CM2 Renforcement"}, {"amount", 15000}});

  // Asking the guard about /app/holiday/finance leaves the context on the year, while navigating
  // there moves it to session s-1; from the session, /app/finance is redirected to the holiday
  // finance screen. Selecting the closed year gives a read-only context in which /app/finance
  // opens. A year's id under the holiday_session kind is refused as an unknown context.
  converse(
      binder_,
      {
          {R"({"method": "app.state"})", 200,
           R"({"/result/workContext/kind": "school_year", "/result/workContext/id": "y-now"})"},
          {R"({"method": "context.get"})", 200,
           R"({"/result/options/0/description": "Année disponible · consultation",
                "/result/options/1/description": "Année active par défaut",
                "/result/options/2/kind": "holiday_session", "/result/activeYearId": "y-now"})"},
          {R"({"method": "search.global", "params": {"query": "cm2"}})", 200,
           R"({"/result/results": []})"},
          // Menus ask without moving; the router's navigation to a holiday screen moves.
          {R"({"method": "routes.guard", "params": {"path": "/app/holiday/finance"}})", 200,
           R"({"/result/redirect": null})"},
          {R"({"method": "app.state"})", 200, R"({"/result/workContext/kind": "school_year"})"},
          {R"({"method": "routes.navigate", "params": {"path": "/app/holiday/finance"}})", 200,
           R"({"/result/redirect": null})"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/workContext/kind": "holiday_session", "/result/workContext/id": "s-1"})"},
          {R"({"method": "routes.navigate", "params": {"path": "/app/finance"}})", 200,
           R"({"/result/redirect": "/app/holiday/finance"})"},
          {R"({"method": "search.global", "params": {"query": "cm2"}})", 200,
           R"({"/result/results/0/section": "Classes de la session",
                "/result/results/0/to": "/app/holiday/classes/c-1"})"},
          // Back to a year: the closed one, for consultation.
          {R"({"method": "context.select", "params": {"kind": "school_year", "id": "y-old"}})", 200,
           R"({"/result/current/id": "y-old", "/result/current/writable": false,
                "/result/contextYearId": "y-old",
                "/result/options/0/description": "Année ouverte · consultation"})"},
          {R"({"method": "routes.navigate", "params": {"path": "/app/finance"}})", 200,
           R"({"/result/redirect": null})"},
          {R"({"method": "context.select", "params": {"kind": "holiday_session", "id": "y-old"}})",
           422, R"({"/error/message": "Contexte de travail introuvable."})"},
      });
}

// Founding through onboarding: the draft's checks, the Direction's code, the school's sections
// edited afterwards, then the next year created and made active.
TEST_F(RpcConversationTest, AFoundedSchoolIsSetUpThenGetsItsNextYear) {
  // Refusals come one at a time: the empty city, then the missing Direction code, then two codes
  // that differ (2580 against 2589), and schools.refresh shows none of them created a school.
  // After creation the draft is empty, and the Direction post has a PIN, so an empty one is
  // refused. Saving a section with id "" and version 0 adds Maternelle and turns the school's kind
  // from secondary to mixed. Once the proposed next year is active, the earlier one is listed as
  // closed.
  converse(
      binder_,
      {
          {R"({"method": "session.register", "params": {"firstName": "Aïcha", "lastName": "HOUNKPÈ",
           "email": "fondation@ecole.bj", "password": "motdepasse-sûr", "confirmation": "motdepasse-sûr"}})",
           200, "{}"},
          {R"({"method": "onboarding.toggleType", "params": {"label": "Primaire"}})", 200,
           R"({"/result/hasContent": true})"},
          {R"({"method": "onboarding.draft"})", 200,
           R"({"/result/draft/schoolTypes/0": "Primaire", "/result/schoolTypes/3": "Secondaire général"})"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "", "country": "Bénin"}}})",
           422, R"({"/error/message": "La ville est obligatoire."})"},
          {R"({"method": "onboarding.check", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"}}})",
           200, R"({"/result/hasContent": true})"},
          // The access step: the Direction's code, typed twice, is required.
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"}}})",
           422, R"({"/error/message": "Choisissez le code d’accès de la Direction."})"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"},
           "directionPin": "2580", "directionPinConfirmation": "2589"}})",
           422, R"({"/error/message": "Les deux codes ne correspondent pas."})"},
          {R"({"method": "schools.refresh"})", 200, R"({"/result/workstation/schools": []})"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"},
           "directionPin": "2580", "directionPinConfirmation": "2580"}})",
           200, "{}", R"({"school": "/result/schoolId"})"},
          {R"({"method": "onboarding.draft"})", 200, R"({"/result/hasContent": false})"},
          // Nothing is preselected on a first visit; the Direction's post asks for its code.
          {R"({"method": "posts.choices"})", 200,
           R"({"/result/posts/0/label": "Direction", "/result/posts/0/has_pin": 1, "/result/preselectedId": null})",
           R"({"direction": "/result/posts/0/id"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "${direction}", "pin": ""}})",
           422, R"({"/error/message": "Code d’accès incorrect."})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "${direction}", "pin": "2580"}})",
           200,
           R"({"/result/context/year/name": "2026 – 2027", "/result/context/period/name": "Premier trimestre"})"},
          {R"({"method": "settings.school"})", 200,
           R"({"/result/school/name": "CS Les Palmiers", "/result/school/kind": "secondary",
           "/result/sections/0/name": "Primaire", "/result/sections/1/name": "Secondaire général"})",
           R"({"primary": "/result/sections/0/id", "secondary": "/result/sections/1/id"})"},
          {R"({"method": "settings.saveSchool", "params": {"form": {"name": "CS Les Palmiers", "city": "Cotonou"},
           "sections": [
             {"id": "${primary}", "name": "Primaire", "sector": "general", "type_keys": ["primary"], "version": 1},
             {"id": "${secondary}", "name": "Secondaire général", "sector": "general", "type_keys": ["secondary"], "version": 1},
             {"id": "", "name": "Maternelle", "sector": "preschool", "type_keys": ["preschool"], "version": 0}]}})",
           200,
           R"({"/result/message": "Configuration enregistrée et journalisée.", "/result/sections/2/name": "Maternelle",
           "/result/school/kind": "mixed"})"},
          {R"({"method": "grading.sections"})", 200,
           R"({"/result/sections/2/name": "Maternelle", "/result/sections/2/periods/0/name": "Période 1"})"},
          {R"({"method": "years.newForm"})", 200,
           R"({"/result/name": "2027 – 2028", "/result/periods/0/name": "Premier trimestre"})"},
          {R"({"method": "years.create", "params": {"form": {"name": "2027 – 2028", "startsOn": "2027-09-01",
           "endsOn": "2028-06-30", "periods": [
             {"name": "Premier trimestre", "position": 1, "startsOn": "2027-09-01", "endsOn": "2027-12-20", "status": "draft"},
             {"name": "Deuxième trimestre", "position": 2, "startsOn": "2028-01-05", "endsOn": "2028-03-31", "status": "draft"},
             {"name": "Troisième trimestre", "position": 3, "startsOn": "2028-04-01", "endsOn": "2028-06-30", "status": "draft"}]}}})",
           200, "{}", R"({"next": "/result/yearId"})"},
          {R"({"method": "years.setStatus", "params": {"yearId": "${next}", "status": "active"}})",
           200, "{}"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/workContext/label": "2027 – 2028", "/result/context/year/status": "active"})"},
          {R"({"method": "years.list"})", 200,
           R"({"/result/years/0/name": "2027 – 2028", "/result/years/1/status": "closed"})"},
          {R"({"method": "years.workspace", "params": {"yearId": "${next}"}})", 200, "{}"},
          {R"({"method": "sync.synchronize"})", 200, "{}"},
          {R"({"method": "app.state"})", 200,
           R"({"/result/sync/pending": 0, "/result/sync/state": "synced"})"},
      });

  // Every section of the new year got its periods: three trimesters for the primary and the
  // secondary, three periods for the nursery.
  const Json page = binder_.call(R"({"method": "years.list"})").body;
  // The list's first row, checked above to be "2027 – 2028", is the year just created.
  const std::string nextYear = page["result"]["years"][0]["id"];
  // Built as a JSON value and dumped into a request body, the same kind of text converse sends.
  const Json workspace =
      binder_.call(Json{{"method", "years.workspace"}, {"params", {{"yearId", nextYear}}}}.dump())
          .body;
  // Three sections with three periods each give 3 × 3 = 9; the u suffix matches the unsigned
  // size().
  EXPECT_EQ(workspace["result"]["periods"].size(), 9u) << workspace.dump();
}

// The class screens over a founded school: the form's choices, a refused and two saved
// classes, the list in class order, the class file and its export, archiving, programs.
TEST_F(RpcConversationTest, ClassesAreSavedListedOpenedAndArchived) {
  // Starts from a founded school and the Direction post, keeping each cycle's grading profile id.
  // A name of one space is refused as empty, while capacity sent as the text "45" is saved and
  // listed as the number 45. The students tab exports as CSV with a leading byte-order mark and
  // quoted, semicolon-separated fields, and an unknown tab is a 400. An archived class leaves the
  // list but still opens; an archived program stays listed, and its name is saved trimmed.
  converse(
      binder_,
      {
          {R"({"method": "session.register", "params": {"firstName": "Aïcha", "lastName": "HOUNKPÈ",
           "email": "classes@ecole.bj", "password": "motdepasse-sûr", "confirmation": "motdepasse-sûr"}})",
           200, "{}"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire", "Secondaire général"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"},
           "directionPin": "2580", "directionPinConfirmation": "2580"}})",
           200, "{}"},
          {R"({"method": "posts.choices"})", 200, "{}", R"({"direction": "/result/posts/0/id"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "${direction}", "pin": "2580"}})",
           200, "{}"},
          {R"({"method": "classes.formOptions"})", 200,
           R"({"/result/cycleChoices/0/cycle": "Primaire", "/result/cycleChoices/1/cycle": "Secondaire",
           "/result/cycleChoices/1/secondary": true, "/result/rooms": [],
           "/result/description": "Niveaux, effectifs et responsables de classe."})",
           R"({"primary": "/result/cycleChoices/0/gradingProfileId", "secondary": "/result/cycleChoices/1/gradingProfileId"})"},
          {R"({"method": "classes.formData"})", 200,
           R"({"/result/capacity": 40, "/result/cycle": "Primaire", "/result/id": ""})"},
          {R"({"method": "classes.save", "params": {"form": {"name": " ", "cycle": "Primaire", "level": "CM2"}}})",
           422,
           R"({"/error/message": "Le nom de la classe est obligatoire.", "/error/code": "invalid_form"})"},
          {R"({"method": "classes.save", "params": {"form": {"name": "6e A", "cycle": "Secondaire", "level": "6e",
           "capacity": "45", "gradingProfileId": "${secondary}", "groupKind": "class"}}})",
           200, "{}", R"({"sixth": "/result/classId"})"},
          {R"({"method": "classes.save", "params": {"form": {"name": "CM2 B", "cycle": "Primaire", "level": "CM2",
           "capacity": 30, "gradingProfileId": "${primary}", "tuitionAmount": 0}}})",
           200, "{}"},
          {R"({"method": "lists.page", "params": {"port": "classes.list", "search": "", "filters": {"cycle": ""}}})",
           200,
           R"({"/result/total": 2, "/result/rows/0/name": "CM2 B", "/result/rows/1/name": "6e A",
           "/result/rows/1/capacity": 45, "/result/rows/1/is_secondary": true, "/result/rows/1/occupancy": 0})"},
          {R"({"method": "lists.page", "params": {"port": "classes.list", "filters": {"cycle": "Secondaire"}}})",
           200, R"({"/result/total": 1, "/result/rows/0/id": "${sixth}"})"},
          {R"({"method": "lists.export", "params": {"port": "classes.list", "filters": {"cycle": "Secondaire"}}})",
           200,
           R"({"/result/dataset/columns/2/label": "Niveau", "/result/dataset/columns/12/label": "Statut",
           "/result/dataset/rows/0/name": "6e A", "/result/dataset/rows/0/status": "Active"})"},
          {R"({"method": "classes.choices"})", 200,
           R"({"/result/classes/0/label": "CM2 B", "/result/classes/1/id": "${sixth}"})"},
          {R"({"method": "classes.workspace", "params": {"classId": "${sixth}"}})", 200,
           R"({"/result/record/name": "6e A", "/result/record/year_name": "2026 – 2027", "/result/students": []})"},
          {R"({"method": "classes.exportTab", "params": {"classId": "${sixth}", "tab": "students", "search": ""}})",
           200,
           R"({"/result/fileName": "6e A-students.csv",
           "/result/content": "\ufeff\"Élève\";\"Matricule\";\"Sexe\";\"Responsable\";\"Téléphone\";\"Statut\""})"},
          {R"({"method": "classes.exportTab", "params": {"classId": "${sixth}", "tab": "courses"}})",
           400, R"({"/error/message": "Paramètre « tab » invalide."})"},
          {R"({"method": "classes.archive", "params": {"classId": "${sixth}", "reason": "Fusion"}})",
           200, "{}"},
          {R"({"method": "lists.page", "params": {"port": "classes.list"}})", 200,
           R"({"/result/total": 1})"},
          {R"({"method": "classes.workspace", "params": {"classId": "${sixth}"}})", 200,
           R"({"/result/record/status": "archived"})"},
          {R"({"method": "classes.archive", "params": {"classId": "inconnue"}})", 422,
           R"({"/error/message": "Classe introuvable."})"},
          {R"({"method": "programs.save", "params": {"name": " Développement web ", "shortName": "DEV WEB"}})",
           200, "{}", R"({"program": "/result/programId"})"},
          {R"({"method": "programs.list"})", 200,
           R"({"/result/rows/0/id": "${program}", "/result/rows/0/name": "Développement web",
           "/result/rows/0/active_group_count": 0, "/result/rows/0/status": "active"})"},
          {R"({"method": "programs.archive", "params": {"programId": "${program}", "reason": "Fin"}})",
           200, "{}"},
          {R"({"method": "programs.list"})", 200, R"({"/result/rows/0/status": "archived"})"},
      });
}

// A pupil's file from creation to deletion, over a founded school with two classes. The events
// checked at the end come from the saves in between.
TEST_F(RpcConversationTest, APupilIsCreatedListedEditedMovedAndArchived) {
  // A create without a last name is a 422 rule refusal, while a photo the decoder can't read is a
  // 400 before any rule runs. Gender other is listed as "Non renseigné", and the list's full name
  // puts the last name first. A GIF photo is refused, but a PNG given as base64 instead of a data
  // URL is saved. Moving to CM1 withdraws the CM2 enrollment. Deleting one known and one unknown
  // id is a 200 that counts the refusal.
  converse(
      binder_,
      {
          {R"({"method": "session.register", "params": {"firstName": "Aïcha", "lastName": "HOUNKPÈ",
           "email": "eleves@ecole.bj", "password": "motdepasse-sûr", "confirmation": "motdepasse-sûr"}})",
           200, "{}"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"},
           "directionPin": "2580", "directionPinConfirmation": "2580"}})",
           200, "{}"},
          {R"({"method": "posts.choices"})", 200, "{}", R"({"direction": "/result/posts/0/id"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "${direction}", "pin": "2580"}})",
           200, "{}"},
          {R"({"method": "classes.formOptions"})", 200, "{}",
           R"({"primary": "/result/cycleChoices/0/gradingProfileId"})"},
          {R"({"method": "classes.save", "params": {"form": {"name": "CM1", "cycle": "Primaire", "level": "CM1",
           "gradingProfileId": "${primary}"}}})",
           200, "{}", R"({"cm1": "/result/classId"})"},
          {R"({"method": "classes.save", "params": {"form": {"name": "CM2", "cycle": "Primaire", "level": "CM2",
           "gradingProfileId": "${primary}"}}})",
           200, "{}", R"({"cm2": "/result/classId"})"},
          {R"({"method": "students.formOptions", "params": {"classId": "${cm2}"}})", 200,
           R"({"/result/defaultClassId": "${cm2}", "/result/nationality": "Béninoise",
           "/result/relationships/0": "Mère", "/result/classes/0/label": "CM1"})"},
          {R"({"method": "students.create", "params": {"form": {"firstName": "Aïcha",
           "enrollment": {"classId": "${cm2}"}}}})",
           422,
           R"({"/error/message": "Le nom de l’élève est obligatoire.", "/error/code": "invalid_form"})"},
          {R"({"method": "students.create", "params": {"form": {"firstName": "Aïcha", "lastName": "Bello",
           "photo": {"fileName": "aicha-7x9.jpg", "dataUrl": "data:image/jpeg;base64,%%%"}}}})",
           400, R"({"/error/message": "Paramètre « photo » invalide."})"},
          {R"({"method": "students.create", "params": {"form": {"firstName": "Aïcha", "lastName": "Bello",
           "gender": "other", "guardian": {"lastName": "Bello", "phone": "97 00 00 01"},
           "enrollment": {"classId": "${cm2}", "enrolledOn": "2026-09-14"},
           "photo": {"fileName": "aicha-7x9.jpg", "mediaType": "image/jpeg", "dataUrl": "data:image/jpeg;base64,/9j/4AAQ"}}}})",
           200, "{}", R"({"aicha": "/result/studentId"})"},
          {R"({"method": "lists.page", "params": {"port": "students.list", "search": "bello", "filters": {"classId": "${cm2}"}}})",
           200,
           R"({"/result/total": 1, "/result/rows/0/id": "${aicha}", "/result/rows/0/class_name": "CM2",
           "/result/rows/0/gender_label": "Non renseigné", "/result/rows/0/photo_media_type": "image/jpeg",
           "/result/rows/0/photo_storage_key": "data:image/jpeg;base64,/9j/4AAQ"})"},
          {R"({"method": "lists.export", "params": {"port": "students.list", "filters": {"classId": "${cm2}"}}})",
           200,
           R"({"/result/dataset/columns/0/label": "Nom complet", "/result/dataset/columns/16/label": "Statut élève",
           "/result/dataset/rows/0/full_name": "Bello Aïcha", "/result/dataset/filters/0": "CM2"})"},
          {R"({"method": "students.workspace", "params": {"studentId": "${aicha}"}})", 200,
           R"({"/result/record/class_name": "CM2", "/result/record/enrollment_type": "registration",
           "/result/record/average_label": "Non calculée", "/result/results": []})",
           R"({"enrollment": "/result/record/enrollment_id"})"},
          {R"({"method": "students.formData", "params": {"studentId": "${aicha}"}})", 200,
           R"({"/result/lastName": "Bello", "/result/guardian/relationship": "Mère", "/result/status": "active"})"},
          {R"({"method": "students.saveProfile", "params": {"form": {"id": "${aicha}", "firstName": "Aïcha",
           "lastName": "Bello", "birthDate": "2015-03-12"}}})",
           200, "{}"},
          {R"({"method": "students.savePhoto", "params": {"studentId": "${aicha}", "fileName": "a.gif",
           "mediaType": "image/gif", "dataUrl": "data:image/gif;base64,R0lGOD"}})",
           422, R"({"/error/message": "La photo doit être au format JPG, PNG ou WebP."})"},
          {R"({"method": "students.savePhoto", "params": {"studentId": "${aicha}", "fileName": "a.png",
           "mediaType": "image/png", "base64": "iVBORw0K"}})",
           200, "{}"},
          {R"({"method": "students.changeEnrollmentType", "params": {"studentId": "${aicha}"}})",
           422, R"({"/error/message": "Sélectionnez un type d’inscription."})"},
          {R"({"method": "students.assignClass", "params": {"studentId": "${aicha}", "classId": "${cm1}", "enrolledOn": "2026-10-01"}})",
           200, "{}"},
          {R"({"method": "students.workspace", "params": {"studentId": "${aicha}"}})", 200,
           R"({"/result/record/class_name": "CM1", "/result/record/birth_date": "2015-03-12",
           "/result/record/photo_media_type": "image/png", "/result/enrollments/0/status": "withdrawn",
           "/result/enrollments/0/exit_reason": "Changement de classe"})"},
          {R"({"method": "students.withdrawEnrollment", "params": {"enrollmentId": "inconnue"}})",
           422, R"({"/error/message": "Inscription introuvable."})"},
          {R"({"method": "students.confirmations", "params": {"count": 2}})", 200,
           R"({"/result/archive/message": "2 dossiers seront retirés du registre actif. Les informations, paiements et historiques seront conservés."})"},
          {R"({"method": "students.archive", "params": {"studentIds": ["${aicha}"], "reason": "Erreur"}})",
           200, "{}"},
          {R"({"method": "lists.page", "params": {"port": "students.list"}})", 200,
           R"({"/result/total": 0})"},
          {R"({"method": "students.delete", "params": {"studentIds": ["${aicha}", "inconnu"]}})",
           200,
           R"({"/result/deleted/0": "${aicha}", "/result/refused": 1,
           "/result/message": "1 supprimé(s) · 1 refusé(s) : Élève introuvable."})"},
          {R"({"method": "students.workspace", "params": {"studentId": "${aicha}"}})", 200,
           R"({"/result": null})"},
      });
  // Each save told the screens which data changed.
  std::vector<std::string> scopes;
  // Gathers the scope of every data-changed event the test produced, in order and with repeats.
  for (const Json& event : events()) {
    if (event["event"] == "vantrel:data-changed") scopes.push_back(event["data"]["scope"]);
  }
  // Each scope must appear at least once; how often and in which order are not checked.
  for (const char* scope : {"students", "student.profile", "student.photo"}) {
    EXPECT_NE(std::find(scopes.begin(), scopes.end(), scope), scopes.end()) << scope;
  }
}

// The fee plans, optional fees and registration register as the finance screens ask for them.
TEST_F(RpcConversationTest, FeePlansOptionalFeesAndTheRegistrationRegister) {
  // Fee plans are checked through RPC first; then a pupil, an enrollment, a tuition assignment and
  // an optional canteen plan are written into the workspace. In the first save the installments
  // total 60000 + 50000 + 50000 = 160000, not the item's 150000, so it is refused; raising the
  // item to 160000 makes it valid. Item and installment ids come from the plan id and indexes:
  // ${plan}:installment:0:2 is the first item's third installment, whose empty due date reads as
  // null.
  converse(
      binder_,
      {
          {R"({"method": "session.register", "params": {"firstName": "Aïcha", "lastName": "HOUNKPÈ",
           "email": "finance@ecole.bj", "password": "motdepasse-sûr", "confirmation": "motdepasse-sûr"}})",
           200, "{}"},
          {R"({"method": "onboarding.create", "params": {"draft": {"schoolName": "CS Les Palmiers",
           "schoolTypes": ["Primaire"], "year": "2026 – 2027", "city": "Cotonou", "country": "Bénin"},
           "directionPin": "2580", "directionPinConfirmation": "2580"}})",
           200, "{}"},
          {R"({"method": "posts.choices"})", 200, "{}", R"({"direction": "/result/posts/0/id"})"},
          {R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "${direction}", "pin": "2580"}})",
           200, "{}"},
          {R"({"method": "classes.formOptions"})", 200, "{}",
           R"({"primary": "/result/cycleChoices/0/gradingProfileId"})"},
          {R"({"method": "classes.save", "params": {"form": {"name": "CM2 B", "cycle": "Primaire", "level": "CM2",
           "gradingProfileId": "${primary}"}}})",
           200, "{}", R"({"class": "/result/classId"})"},
          {R"({"method": "feePlans.classes"})", 200,
           R"({"/result/classes/0/id": "${class}", "/result/classes/0/name": "CM2 B"})"},
          {R"({"method": "feePlans.save", "params": {"draft": {"name": "Scolarité CM2", "kind": "tuition",
           "status": "active", "classIds": ["${class}"], "items": [{"label": "Scolarité", "amount": 150000,
           "installments": [{"label": "T1", "amount": 60000, "dueOn": "2026-09-30"},
           {"label": "T2", "amount": 50000, "dueOn": "2027-01-15"}, {"label": "T3", "amount": 50000, "dueOn": ""}]}]}}})",
           422,
           R"({"/error/message": "Les échéances de « Scolarité » doivent totaliser exactement 150000 F.",
           "/error/code": "invalid_fee_plan"})"},
          {R"({"method": "feePlans.save", "params": {"draft": {"name": "Scolarité CM2", "kind": "tuition",
           "status": "active", "classIds": ["${class}"], "items": [{"label": "Scolarité", "amount": 160000,
           "installments": [{"label": "T1", "amount": 60000, "dueOn": "2026-09-30"},
           {"label": "T2", "amount": 50000, "dueOn": "2027-01-15"}, {"label": "T3", "amount": 50000, "dueOn": ""}]}]}}})",
           200, "{}", R"({"plan": "/result/planId"})"},
          {R"({"method": "feePlans.save", "params": {"draft": "Scolarité"}})", 400,
           R"({"/error/message": "Paramètre « draft » invalide."})"},
          {R"({"method": "feePlans.get", "params": {"planId": "${plan}"}})", 200,
           R"({"/result/plan/total_amount": 160000, "/result/plan/installment_count": 3,
           "/result/plan/classes/0/name": "CM2 B", "/result/plan/items/0/id": "${plan}:item:0",
           "/result/plan/items/0/installments/2/id": "${plan}:installment:0:2",
           "/result/plan/items/0/installments/2/due_on": null, "/result/plan/locked": false,
           "/result/plan/can_edit": true})"},
          {R"({"method": "feePlans.get", "params": {"planId": "inconnu"}})", 200,
           R"({"/result/plan": null})"},
          {R"({"method": "feePlans.formData", "params": {"planId": "${plan}"}})", 200,
           R"({"/result/status": "active", "/result/items/0/amount": 160000,
           "/result/items/0/installments/1/dueOn": "2027-01-15", "/result/locked": false})"},
          {R"({"method": "feePlans.formData", "params": {"planId": "inconnu"}})", 422,
           R"({"/error/message": "Plan de frais introuvable."})"},
      });

  // A pupil enrolled in the class, charged the tuition, and an optional cantine.
  const std::string schoolId = application_->workspace().workspace()->schoolId;
  // The year of the current work context, so the records below land in the year the screens show.
  const std::string yearId = application_->workContext().schoolContext().year->id;
  // front() picks the one class and the one plan the conversation created.
  const std::string classId = application_->finance().feePlanClasses().front().id;
  const std::string planId = application_->finance().feePlans().front().id;
  // The school and year ids that with() merges into each year-bound record.
  const Json inSchool = {{"schoolId", schoolId}, {"schoolYearId", yearId}};
  // update() overwrites keys already present, so a schoolId or schoolYearId in data gives way to
  // the one in inSchool.
  const auto with = [&inSchool](Json data) {
    data.update(inSchool);
    return data;
  };
  // One batch of upserts, each given as table, id, operation and fields. The student carries only
  // the school id; the enrollment, the 160000 assignment to the tuition plan and the canteen plan
  // (kind extra, not mandatory, 15000) also carry the year.
  application_->workspace().mutate({
      {"student",
       "student-1",
       "upsert",
       {{"schoolId", schoolId},
        {"lastName", "Bello"},
        {"firstName", "Aïcha"},
        {"matricule", "M-1"}}},
      {"student_enrollment", "enrollment-1", "upsert",
       with({{"studentId", "student-1"},
             {"classId", classId},
             {"status", "active"},
             {"enrolledOn", "2026-09-02"},
             {"enrollmentType", "registration"}})},
      {"student_fee_assignment", "assignment-1", "upsert",
       with({{"studentId", "student-1"},
             {"enrollmentId", "enrollment-1"},
             {"feePlanId", planId},
             {"assignedAmount", 160000},
             {"status", "active"}})},
      {"fee_plan", "plan-cantine", "upsert",
       with({{"name", "Cantine"},
             {"kind", "extra"},
             {"status", "active"},
             {"mandatory", false},
             {"classIds", {classId}},
             {"items", {{{"label", "Cantine"}, {"amount", 15000}}}}})},
  });

  // The assignment locks the tuition plan, and its form says why. The plan id is spliced in by
  // concatenation because it was read from the facade, not kept from a reply. The canteen is
  // offered as an optional fee. Assigning it under another school id is refused, assigning it
  // twice returns the same id, and once assigned it is no longer offered. The situation "due" is
  // refused by the decoder.
  converse(
      binder_,
      {
          {R"({"method": "feePlans.list"})", 200,
           R"({"/result/rows/0/assignment_count": 1, "/result/rows/0/locked": true,
           "/result/rows/1/id": "plan-cantine", "/result/rows/1/automatic": false,
           "/result/rows/1/assignment_count": 0})"},
          {R"({"method": "feePlans.formData", "params": {"planId": ")" + planId + R"("}})", 200,
           R"({"/result/assignment_count": 1, "/result/locked": true, "/result/lock_message":
           "1 élève(s) sont affectés. Consultez ce plan et créez-en un nouveau pour changer les montants."})"},
          {R"({"method": "feePlans.get", "params": {"planId": ")" + planId + R"("}})", 200,
           R"({"/result/plan/can_edit": false})"},
          {R"({"method": "feePlans.save", "params": {"draft": {"id": ")" + planId +
               R"(", "name": "Scolarité CM2", "kind": "tuition", "status": "active", "classIds": [],
           "items": [{"label": "Scolarité", "amount": 1000}]}}})",
           422, R"({"/error/message": "Un plan actif doit être affecté à au moins une classe."})"},
          {R"({"method": "optionalFees.list", "params": {"studentId": "student-1"}})", 200,
           R"({"/result/fees": [{"id": "plan-cantine", "label": "Cantine", "amount": 15000}]})"},
          {R"({"method": "optionalFees.assign", "params": {"schoolId": "autre", "studentId": "student-1",
           "planId": "plan-cantine"}})",
           422, R"({"/error/message": "L’établissement actif a changé."})"},
          {R"({"method": "optionalFees.assign", "params": {"studentId": "student-1", "planId": "plan-cantine"}})",
           200, "{}", R"({"cantine": "/result/assignmentId"})"},
          {R"({"method": "optionalFees.assign", "params": {"studentId": "student-1", "planId": "plan-cantine"}})",
           200, R"({"/result/assignmentId": "${cantine}"})"},
          {R"({"method": "optionalFees.list", "params": {"studentId": "student-1"}})", 200,
           R"({"/result/fees": []})"},
          {R"({"method": "enrollments.register", "params": {"search": "bello"}})", 200,
           R"({"/result/total": 1, "/result/rows/0/full_name": "Bello Aïcha",
           "/result/rows/0/matricule": "M-1", "/result/rows/0/class_name": "CM2 B",
           "/result/rows/0/enrollment_type": "registration", "/result/rows/0/fee_amount": 0,
           "/result/rows/0/situation_label": "Gratuite", "/result/classes/0/name": "CM2 B",
           "/result/pageSize": 20})"},
          {R"({"method": "enrollments.register", "params": {"situation": "due"}})", 400,
           R"({"/error/message": "Paramètre « situation » invalide."})"},
          {R"({"method": "enrollments.registerExport", "params": {"enrollmentType": "registration"}})",
           200,
           R"({"/result/dataset/title": "Inscriptions et réinscriptions",
           "/result/dataset/filters": ["Type\u00a0: Inscription"],
           "/result/dataset/rows/0/full_name": "Bello Aïcha", "/result/dataset/rows/0/situation": "Gratuite"})"},
          {R"({"method": "enrollments.registerExportFile", "params": {"format": "csv"}})", 200,
           R"({"/result/file/contentType": "text/csv;charset=utf-8"})"},
      });
}

}  // namespace rpc_methods_test
}  // namespace vantrel
