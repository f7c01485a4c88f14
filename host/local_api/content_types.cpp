/*
 * Gives a file's content type from the extension of its last path segment, looked up in a fixed
 * table.
 */
#include "local_api/content_types.h"

#include <cctype>

namespace vantrel {

// Only the text after the last "/" is searched for a dot. "/a.b/file" has no extension and yields
// octet-stream, while "/x/App.JS" gives "js" and so text/javascript.
std::string contentTypeForPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // For "x.tar.gz" the extension is "gz", which is not in the table. A name ending in "." gives an
  // empty extension, and neither matches an entry.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension;
  for (char c : name.substr(dot + 1))
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  struct Entry {
    const char* extension;
    const char* type;
  };
  static constexpr Entry kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"webmanifest", "application/manifest+json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
  };
  // A linear scan where the first equal entry wins; the lowercased extension must match exactly.
  for (const auto& entry : kTypes)
    if (extension == entry.extension) return entry.type;
  return "application/octet-stream";
}

}  // namespace vantrel
