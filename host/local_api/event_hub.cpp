#include "local_api/event_hub.h"

#include <utility>
#include <vector>

namespace vantrel {

int EventHub::subscribe(Subscriber subscriber) {
  std::lock_guard lock(mutex_);
  const int subscription = next_++;
  subscribers_.emplace(subscription, std::move(subscriber));
  return subscription;
}

void EventHub::unsubscribe(int subscription) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(subscription);
}

void EventHub::publish(const std::string& event, const Json& data) {
  // A copy, so that a subscriber may subscribe or unsubscribe from inside its call. A
  // subscriber removed while this copy is being called may still receive this one event:
  // subscribers keep what they need alive themselves.
  std::vector<Subscriber> subscribers;
  {
    std::lock_guard lock(mutex_);
    subscribers.reserve(subscribers_.size());
    for (const auto& [subscription, subscriber] : subscribers_) subscribers.push_back(subscriber);
  }
  for (const auto& subscriber : subscribers) subscriber(event, data);
}

}  // namespace vantrel
