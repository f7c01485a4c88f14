/*
 * Hashes and checks numeric PINs. hashPin draws a 16-byte random salt, derives a 32-byte
 * PBKDF2-SHA256 key and writes "pbkdf2-sha256$iterations$salt$key" with salt and key in base64.
 * verifyPin splits such a string on "$", checks the scheme and the iteration range, then derives a
 * key of the stored key's length from the stored salt and compares the two with
 * constantTimeEquals.
 */
#include "session/pin_hash.h"

#include <charconv>
#include <vector>

#include "support/crypto.h"

namespace vantrel {

bool isValidPin(std::string_view pin) {
  // Only 4 to 8 ASCII digits pass; "123", "123456789" and "12a4" fail.
  if (pin.size() < 4 || pin.size() > 8) return false;
  for (char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string hashPin(std::string_view pin, RandomSource& random, int iterations) {
  std::string salt(16, '\0');
  random.fill(reinterpret_cast<uint8_t*>(salt.data()), salt.size());
  const std::string key = pbkdf2Sha256(pin, salt, iterations, 32);
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64Encode(salt) + "$" +
         base64Encode(key);
}

bool verifyPin(std::string_view pin, std::string_view storedHash) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = storedHash.find('$', start);
    // When no "$" remains, substr with npos takes the rest, so "a$b$" gives an empty last field
    // and a string without "$" gives one field, rejected below.
    parts.push_back(storedHash.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = 0;
  const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
      iterations > 10'000'000) {
    return false;
  }
  const auto salt = base64Decode(parts[2]);
  const auto expected = base64Decode(parts[3]);
  if (!salt || !expected || expected->empty()) return false;
  return constantTimeEquals(pbkdf2Sha256(pin, *salt, iterations, expected->size()), *expected);
}

}  // namespace vantrel
