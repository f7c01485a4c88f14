#pragma once
// The settings overview: one card per settings screen, each opening its route, and whether the
// active post may open it. A card is allowed exactly when the route guard would let the post
// through (routing/route_access.h), so that the overview never offers a screen the guard then
// refuses, nor hides one the post may open (the synchronisation screen is open to every post).
//
// Fixed at build time; callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct SettingsCard {
  std::string key;  // "account", "sync", "school", "posts", "grading", "about"
  std::string title;
  std::string description;
  std::string route;
  std::string icon;  // one of the shell's icon names
  bool allowed = false;
};

// Every card, in the overview's order, with `allowed` decided for a post holding `roleKey` and
// its effective permissions.
std::vector<SettingsCard> settingsCards(std::string_view roleKey,
                                        const std::vector<std::string>& permissions);

}  // namespace vantrel
