#pragma once
// Brotli compression of the interface's assets: once at build time (the embedding tool, at the
// highest quality) and back at request time for a client that does not accept "br".

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Quality 11 and the largest standard window: slow, but it runs once per build.
// Throws std::runtime_error when the encoder fails (out of memory).
std::string brotliCompress(std::string_view data);

// The original bytes; nullopt when `compressed` is not a Brotli stream that decodes to exactly
// `originalSize` bytes.
std::optional<std::string> brotliDecompress(std::string_view compressed, size_t originalSize);

}  // namespace vantrel
