#include "local_api/brotli.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <stdexcept>

namespace vantrel {

std::string brotliCompress(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  // The bound is 0 only when it would overflow; the encoder still needs room for an empty input.
  if (out.empty()) out.resize(data.size() + 1024);
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::optional<std::string> brotliDecompress(std::string_view compressed, size_t originalSize) {
  // One byte more than expected, so that a stream longer than announced is noticed.
  std::string out(originalSize + 1, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(
          compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()), &size,
          reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      size != originalSize) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace vantrel
