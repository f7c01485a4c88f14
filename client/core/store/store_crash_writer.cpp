// Writes the durability test's stream of changes into a store, printing each step number
// once its write has returned, until it is killed. Continues from what the store holds.

#include <cstdio>
#include <cstdlib>

#include "store/offline_state_store.h"
#include "store/store_crash_script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_crash_writer DATA_FOLDER\n");
    return 2;
  }
  using namespace vantrel;
  SystemClock clock;
  OfflineStateStore store(argv[1], clock);
  OfflineState state = store.read("account-1", "school-1")
                           .value_or(newOfflineState("account-1", "school-1", {}, clock));
  for (int64_t i = state.cursor + 1;; ++i) {
    crash_script::applyStep(state, i);
    store.write(state);
    std::printf("%lld\n", static_cast<long long>(i));
    std::fflush(stdout);
  }
}
