/*
 * Supplies the program's random bytes and builds UUIDs from them: SystemRandom draws from OpenSSL,
 * SeededRandomForTest derives each byte from a counter it advances, and newUuid works with either
 * through RandomSource.
 */
#include "support/random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace vantrel {

void SystemRandom::fill(uint8_t* out, size_t size) {
  // RAND_bytes returns 1 on success; any other result becomes the exception RandomSource promises.
  if (RAND_bytes(out, static_cast<int>(size)) != 1) {
    throw std::runtime_error("OpenSSL RAND_bytes failed");
  }
}

void SeededRandomForTest::fill(uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    state_ += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    out[i] = static_cast<uint8_t>(z ^ (z >> 31));
  }
}

std::string newUuid(RandomSource& random) {
  uint8_t bytes[16];
  random.fill(bytes, sizeof bytes);
  // The high nibble of byte 6 becomes 4, and the top two bits of byte 8 become 10, so its first
  // hex digit is 8, 9, a or b.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 shape, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace vantrel
