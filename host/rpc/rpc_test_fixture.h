#pragma once
// The fixture of the RPC methods' tests: one device's program as the interface speaks to it,
// the real binder with every method bound, over a real application on a fresh data folder,
// talking to the real service on loopback. A test file derives its own suite from it:
//   class TariffsMethodsTest : public RpcApplicationTest { … helpers that set a school up … };
// Test executables only.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "application.h"
#include "local_api/file_registry.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_methods.h"
#include "support/json.h"
#include "support/random.h"
#include "testing/loopback_service.h"

namespace vantrel {

class RpcApplicationTest : public ::testing::Test {
 protected:
  // The data folder is named after the running test, so that no two tests share one.
  RpcApplicationTest()
      : folder_(std::filesystem::temp_directory_path() /
                ("vantrel-rpc-" + std::to_string(getpid()) + "-" + runningTestName())) {
    std::filesystem::remove_all(folder_);
    application_ = std::make_unique<Application>(
        ApplicationOptions{.dataFolder = folder_, .serviceUrl = service_.baseUrl()},
        [this](const std::string& event, const Json& data) {
          std::lock_guard lock(eventsMutex_);
          events_.push_back({{"event", event}, {"data", data}});
        });
    registerRpcMethods(binder_, *application_, files_);
  }
  ~RpcApplicationTest() override {
    application_.reset();  // its background work ends before the folder goes
    std::filesystem::remove_all(folder_);
  }

  // The reply's result, or its error for a status other than 200; the status is checked.
  Json call(const std::string& method, const Json& params, int status = 200) {
    const RpcReply reply = binder_.call(method, params);
    EXPECT_EQ(reply.status, status) << method << " " << params.dump() << " → " << reply.body.dump();
    return status == 200 ? reply.body.value("result", Json()) : reply.body.value("error", Json());
  }

  // Registers the account of `email` (Aïcha HOUNKPÈ), founds the primary school "EPP Akpakpa"
  // with its 2026 – 2027 year through onboarding, Direction's code 2580, and chooses the
  // Direction's post with that code. Answers the post's id.
  std::string foundSchool(const std::string& email) {
    call("session.register", {{"firstName", "Aïcha"},
                              {"lastName", "HOUNKPÈ"},
                              {"email", email},
                              {"password", "motdepasse-sûr"},
                              {"confirmation", "motdepasse-sûr"}});
    call("onboarding.create", {{"draft",
                                {{"schoolName", "EPP Akpakpa"},
                                 {"schoolTypes", {"Primaire"}},
                                 {"year", "2026 – 2027"},
                                 {"city", "Cotonou"},
                                 {"country", "Bénin"}}},
                               {"directionPin", "2580"},
                               {"directionPinConfirmation", "2580"}});
    const std::string direction = call("posts.choices", Json::object())["posts"][0]["id"];
    call("posts.select", {{"roleKey", "direction"}, {"postId", direction}, {"pin", "2580"}});
    return direction;
  }

  // The core's notifications so far, in order: [{"event": …, "data": …}, …].
  Json events() {
    std::lock_guard lock(eventsMutex_);
    return events_;
  }

  LoopbackServiceForTest service_;
  std::filesystem::path folder_;
  std::mutex eventsMutex_;
  Json events_ = Json::array();
  std::unique_ptr<Application> application_;
  SystemRandom random_;
  FileRegistry files_{random_};
  RpcBinder binder_;

 private:
  static std::string runningTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "-" + test->name();
  }
};

}  // namespace vantrel
