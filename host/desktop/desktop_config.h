#pragma once
// What the desktop program is built with: its names, its window, the hosted interface's
// address and the updater's settings. The last three are deployment values, set as CMake cache
// variables (see host/CMakeLists.txt); `vantrel --hosted-url` overrides the hosted address at
// run time.
//
// The updater settings exist for the platform's update facility; nothing in this release asks
// for an update, so no code reads them yet.

#include <string>
#include <string_view>

#include "desktop_build_settings.h"
#include "store/data_folder.h"

namespace vantrel::desktop {

inline constexpr std::string_view kProductName = "Tembra School Vantrel";
inline constexpr std::string_view kApplicationId = kApplicationIdentifier;
inline constexpr std::string_view kWindowLabel = "main";
// Logical pixels.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
// The icon among the interface's files, when the interface ships one.
inline constexpr std::string_view kWindowIconPath = "/icons/icon-128.png";

// The hosted copy of the interface ("" when none); see isValidHostedAddress for what counts.
inline constexpr std::string_view kBuiltHostedAddress = VANTREL_BUILT_HOSTED_URL;

// The service's base address ("https://service.example", no trailing slash) and the path the
// updater appends; the updater fills the three placeholders.
inline constexpr std::string_view kUpdaterBase = VANTREL_BUILT_UPDATER_BASE;
inline constexpr std::string_view kUpdaterEndpointPath =
    "/api/vantrel/releases/latest/{{target}}/{{arch}}/{{current_version}}?channel=alpha";
// The minisign public key that signs the updates: base64 of the two-line public-key file.
inline constexpr std::string_view kUpdaterPublicKey = VANTREL_BUILT_UPDATER_PUBLIC_KEY;

inline std::string updaterEndpoint() {
  return std::string(kUpdaterBase) + std::string(kUpdaterEndpointPath);
}

}  // namespace vantrel::desktop
