#pragma once
// The interface's built files, compiled into the program: a source file generated at build
// time by tools/embed_assets.cpp from client/ui/dist defines the table and its lookup. Only
// the vantrel program links it; the local API reaches assets through AssetSource
// (asset_source.h), so that its tests give it their own small set.

#include <cstddef>
#include <span>
#include <string_view>

namespace vantrel {

struct EmbeddedAsset {
  std::string_view path;         // as requested, from the site's root: "/index.html", "/assets/…"
  std::string_view contentType;  // "text/html; charset=utf-8", …
  const unsigned char* data;     // the file compressed with Brotli
  size_t size;                   // bytes at `data`
  size_t originalSize;           // bytes of the file itself
};

// Every embedded file, sorted by path. Static storage: valid for the whole program.
std::span<const EmbeddedAsset> embeddedAssets();

// The file at `path` ("/index.html"), or null.
const EmbeddedAsset* findEmbeddedAsset(std::string_view path);

}  // namespace vantrel
