// A device for the sync crash test: opens a school from its folder and sends what is pending,
// again and again, until the test kills it. Arguments: service address, account identifier,
// school identifier, data folder; the access token comes in VANTREL_TEST_TOKEN.

#include <cstdlib>
#include <iostream>

#include "api/http_transport.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "sync/fixed_session_for_test.h"
#include "sync/workspace_store.h"

int main(int argc, char** argv) {
  using namespace vantrel;
  const char* token = std::getenv("VANTREL_TEST_TOKEN");
  if (argc != 5 || !token) {
    std::cerr
        << "usage: sync_crash_device URL ACCOUNT SCHOOL FOLDER (token in VANTREL_TEST_TOKEN)\n";
    return 2;
  }
  SystemClock clock;
  SystemRandom random;
  ThreadRetryTimer timer;
  OfflineStateStore offline(argv[4], clock);
  LocalValues values(argv[4]);
  HttpTransport transport;
  ApiClient client(transport, argv[1]);
  client.setAccessToken(std::string(token));
  FixedSessionForTest session(client, argv[2]);
  WorkspaceStore store({offline, values, session, clock, random, timer});
  store.openSchool(argv[3]);
  for (int round = 0;; ++round) {
    // Keeps editing while it sends, so that kills land between edits, seals and answers.
    store.upsert("class", "extra", {{"round", round}});
    try {
      store.flushPending();
    } catch (const std::exception&) {
    }
    std::cout << round << std::endl;
  }
}
