// The binder's typed methods and the protocol decoders whose rules are their own: a request's
// parameters decoded into the area's struct before the handler runs, and a parameter of the
// wrong shape refused there as invalid params, the handler never reached.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rpc/grading_protocol.h"
#include "rpc/posts_protocol.h"
#include "rpc/rpc_binder.h"
#include "rpc/teaching_protocol.h"
#include "rpc/years_protocol.h"

namespace vantrel {
namespace protocol_test {

// The message of the InvalidParams a decoder raises, "" when it decodes.
template <typename Params>
std::string decodeError(const std::string& json, Params& params) {
  // Only InvalidParams is caught; any other exception, such as a malformed JSON text, escapes and
  // fails the test instead of passing as an error message.
  try {
    fromJson(Json::parse(json), params);
  } catch (const InvalidParams& invalid) {
    return invalid.message;
  }
  return "";
}

TEST(RpcProtocolTest, ATypedMethodRunsOnlyWithItsParametersDecoded) {
  RpcBinder binder;
  int calls = 0;
  // The counter records each time the handler actually runs, so the test can show that a refused
  // request never reaches it.
  binder.add<PostSelectionParams>("posts.select", [&](const PostSelectionParams& params) {
    ++calls;
    return Json{{"roleKey", params.roleKey}, {"postId", params.postId}, {"pin", params.pin}};
  });
  binder.add("app.ping", [] { return Json{{"pong", true}}; });

  // pin is left out here and must come back as "", its fallback.
  const RpcReply decoded = binder.call(
      R"({"method": "posts.select", "params": {"roleKey": "direction", "postId": "p"}})");
  EXPECT_EQ(decoded.status, 200);
  EXPECT_EQ(decoded.body["result"], (Json{{"roleKey", "direction"}, {"postId", "p"}, {"pin", ""}}));
  // Without postId the decoder throws, and the reply is a 400 whose status of 0 and empty details
  // are errorReply's defaults.
  const RpcReply refused =
      binder.call(R"({"method": "posts.select", "params": {"roleKey": "direction"}})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["error"], (Json{{"message", "Paramètre « postId » manquant."},
                                         {"code", "invalid_params"},
                                         {"status", 0},
                                         {"details", Json::object()}}));
  // Two posts.select calls were made, but only the one that decoded reached the handler.
  EXPECT_EQ(calls, 1) << "a request that does not decode never reaches the handler";
  // An untyped handler ignores its parameters, so an unknown field such as "any" does not refuse
  // the call.
  EXPECT_EQ(binder.call(R"({"method": "app.ping", "params": {"any": 1}})").body["result"]["pong"],
            true);
}

TEST(RpcProtocolTest, DecodersKeepTheirOwnRules) {
  struct Case {
    const char* name;
    std::function<std::string()> decode;  // the refusal, or a summary of what was decoded
    std::string expected;
  };
  // Sums up a decoded post form as "chosen" or "kept", followed by the limit or "unlimited", so
  // each receipt-limit case compares as one string.
  const auto post = [](const char* json) {
    return [json] {
      PostForm form;
      const std::string error = decodeError(json, form);
      if (!error.empty()) return error;
      return std::string(form.receiptPrintLimitChosen ? "chosen " : "kept ") +
             (form.receiptPrintLimit ? std::to_string(*form.receiptPrintLimit) : "unlimited");
    };
  };
  // 4294967296 is 2^32: it fits in an int64 but not in an int, so it exercises the posts decoder's
  // own range check.
  std::vector<Case> cases = {
      {"a limit of 2", post(R"({"label": "Caisse", "holderName": "K", "roleId": "r",
          "receiptPrintLimit": 2})"),
       "chosen 2"},
      {"null is unlimited", post(R"({"label": "Caisse", "holderName": "K", "roleId": "r",
          "receiptPrintLimit": null})"),
       "chosen unlimited"},
      {"absent keeps the stored one",
       post(R"({"label": "Caisse", "holderName": "K", "roleId": "r"})"), "kept unlimited"},
      {"a limit beyond an int", post(R"({"label": "Caisse", "holderName": "K", "roleId": "r",
          "receiptPrintLimit": 4294967296})"),
       "Paramètre « receiptPrintLimit » invalide."},
      {"a negative period index",
       [] {
         YearFormPeriodParams params;
         return decodeError(R"({"index": -1, "form": {}})", params);
       },
       "Paramètre « index » invalide."},
      {"a blank number of a form is not a number",
       [] {
         // An explicit null for a number must decode to NaN and raise no error; the summary turns
         // that into "NaN" or "number".
         GradingRulesParams params;
         const std::string error = decodeError(
             R"({"rules": {"defaultScale": null, "passingGrade": 10, "rankingMode": "dense",
                 "absentPolicy": "zero", "roundingMode": "nearest", "decimalPlaces": 2}})",
             params);
         return error.empty() ? (std::isnan(params.rules.defaultScale) ? "NaN" : "number") : error;
       },
       "NaN"},
      {"an absent number of a form is missing",
       [] {
         // Without defaultScale the decoder stops at the first field it reads, so the message
         // names defaultScale rather than one of the other four missing fields.
         GradingRulesParams params;
         return decodeError(R"({"rules": {"passingGrade": 10}})", params);
       },
       "Paramètre « defaultScale » manquant."},
  };
  // The timetable's day select sends "" for every day, or the day as text or as a number.
  const auto day = [](const char* json) {
    // Both "" and an absent weekday are expected to decode to 0, which stands for every day.
    return [json] {
      ScheduleQuery query;
      const std::string error = decodeError(json, query);
      return error.empty() ? std::to_string(query.weekday) : error;
    };
  };
  // An out-of-range day (8) and a text that is not a number ("lundi") are both expected to be
  // refused with the same message.
  const std::vector<Case> teaching = {
      {"every day", day(R"({"weekday": ""})"), "0"},
      {"no day", day(R"({"search": "6e"})"), "0"},
      {"a day as text", day(R"({"weekday": "3"})"), "3"},
      {"a day as number", day(R"({"weekday": 6})"), "6"},
      {"no such day", day(R"({"weekday": 8})"), "Paramètre « weekday » invalide."},
      {"a day that is no number", day(R"({"weekday": "lundi"})"),
       "Paramètre « weekday » invalide."},
      {"classes that are no list",
       [] {
         // A single string where a list is required must be refused, not wrapped into a
         // one-element list.
         BulkCourseRequest request;
         return decodeError(R"({"subjectId": "s", "classIds": "c1"})", request);
       },
       "Paramètre « classIds » invalide."},
      {"numbers of the bulk creation as the course form's",
       [] {
         // The expected "1.5 60 1" means the coefficient is read from text, weeklyMinutes takes 60
         // when it is not given, and one class id is kept from the list ["c1", 2].
         BulkCourseRequest request;
         const std::string error = decodeError(
             R"({"subjectId": "s", "coefficient": "1.5", "classIds": ["c1", 2]})", request);
         // std::to_string prints a double with six decimals ("1.500000"), so only the first three
         // characters are compared.
         return error.empty() ? std::to_string(request.coefficient).substr(0, 3) + " " +
                                    std::to_string(static_cast<int>(request.weeklyMinutes)) + " " +
                                    std::to_string(request.classIds.size())
                              : error;
       },
       "1.5 60 1"},
  };
  // The teaching cases join the same loop, and each failure is tagged with its case name.
  cases.insert(cases.end(), teaching.begin(), teaching.end());
  for (const Case& test : cases) EXPECT_EQ(test.decode(), test.expected) << test.name;
}

}  // namespace protocol_test
}  // namespace vantrel
