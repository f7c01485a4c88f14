#pragma once
// The application context the desktop program starts from: the hosted address in force (built
// in, or given on the command line) and the window icon found among the interface's files.

#include <optional>
#include <string>

#include "local_api/asset_source.h"

namespace vantrel::desktop {

struct DesktopContext {
  std::string hostedAddress;  // exactly as configured; "" when none or not valid
  std::string hostedOrigin;   // its origin, "" when none
  std::string iconPng;        // the icon's PNG bytes, "" when the interface has none
};

// `hostedOverride` (from --hosted-url) replaces the built-in address when given. An address
// that isValidHostedAddress refuses is dropped here, so that the rest of the program treats it
// as none; `invalidHostedAddress` then receives it (for one log line). `assets` is searched for
// the window icon.
DesktopContext buildDesktopContext(const std::optional<std::string>& hostedOverride,
                                   const AssetSource& assets,
                                   std::string* invalidHostedAddress = nullptr);

}  // namespace vantrel::desktop
