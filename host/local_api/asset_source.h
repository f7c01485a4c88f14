#pragma once
// Where the local API finds the interface's files: the table compiled into the program, or a
// small set a test builds.

#include <string_view>

#include "local_api/embedded_assets.h"

namespace vantrel {

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file at `path` ("/index.html", "/assets/index-4f1c2a9b.js"), or null. The asset and its
  // bytes must stay valid as long as the source; called from several threads at once.
  virtual const EmbeddedAsset* find(std::string_view path) const = 0;
};

}  // namespace vantrel
