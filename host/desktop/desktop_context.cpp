/*
 * Builds the desktop context: the command-line address replaces the built-in one and is kept only
 * when isValidHostedAddress accepts it, and the window icon is decompressed from the interface's
 * brotli-compressed files.
 */
#include "desktop/desktop_context.h"

#include "desktop/desktop_config.h"
#include "desktop/host_commands.h"
#include "local_api/brotli.h"

namespace vantrel::desktop {

DesktopContext buildDesktopContext(const std::optional<std::string>& hostedOverride,
                                   const AssetSource& assets, std::string* invalidHostedAddress) {
  DesktopContext context;
  const std::string configured =
      hostedOverride ? *hostedOverride : std::string(kBuiltHostedAddress);
  // A refused, non-empty address goes to the out-parameter; an empty one is simply none and is
  // never reported.
  if (isValidHostedAddress(configured)) {
    context.hostedAddress = configured;
    context.hostedOrigin = hostedOrigin(configured);
  } else if (!configured.empty() && invalidHostedAddress) {
    *invalidHostedAddress = configured;
  }
  if (const EmbeddedAsset* icon = assets.find(kWindowIconPath)) {
    const auto png =
        brotliDecompress(std::string_view(reinterpret_cast<const char*>(icon->data), icon->size),
                         icon->originalSize);
    if (png) context.iconPng = *png;
  }
  return context;
}

}  // namespace vantrel::desktop
