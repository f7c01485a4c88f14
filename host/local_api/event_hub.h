#pragma once
// Passes the core's notifications ("vantrel-sync-state", "vantrel:data-changed", …) to every
// page listening on GET /local/events. Thread-safe: the core publishes from its own threads.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "support/json.h"

namespace vantrel {

class EventHub {
 public:
  // Called with the event's name and its JSON data; must not block.
  using Subscriber = std::function<void(const std::string& event, const Json& data)>;

  // Returns the subscription's number, for unsubscribe().
  int subscribe(Subscriber subscriber);
  void unsubscribe(int subscription);
  // Calls every subscriber, outside the hub's lock.
  void publish(const std::string& event, const Json& data);

 private:
  std::mutex mutex_;
  int next_ = 1;
  std::map<int, Subscriber> subscribers_;
};

}  // namespace vantrel
