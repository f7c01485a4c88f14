/*
 * Wraps OpenSSL's PBKDF2, SHA-256 and HMAC into byte strings, and adds base64 in two alphabets,
 * hex, name-based UUIDs and a stored form for secrets. pbkdf2Text joins the iterations, salt and
 * derived key into one "$"-separated text. verifyPbkdf2Text splits it, derives a key of the stored
 * length from the stored salt and iterations, and compares with constantTimeEquals.
 */
#include "support/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/random.h"

namespace vantrel {

std::string pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                         size_t length) {
  std::string key(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return key;
}

std::string sha256(std::string_view data) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
  // The buffer is sized for OpenSSL's largest digest, then cut to the written length, 32 for
  // SHA-256.
  std::string mac(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(),
       reinterpret_cast<unsigned char*>(mac.data()), &length);
  mac.resize(length);
  return mac;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(std::string_view bytes, bool url) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto symbol = [&](uint32_t index) {
    // index & 63 keeps the low six bits after each shift, so every symbol encodes one 6-bit group
    // of n.
    char c = kAlphabet[index & 63];
    if (url && c == '+') c = '-';
    if (url && c == '/') c = '_';
    text += c;
  };
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                       uint8_t(bytes[i + 2]);
    symbol(n >> 18), symbol(n >> 12), symbol(n >> 6), symbol(n);
  }
  // One leftover byte gives two symbols and two give three; only the standard form pads to four,
  // so "M" is "TQ==" there and "TQ" in the URL form.
  if (i + 1 == bytes.size()) {
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    symbol(n >> 18), symbol(n >> 12);
    if (!url) text += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    symbol(n >> 18), symbol(n >> 12), symbol(n >> 6);
    if (!url) text += '=';
  }
  return text;
}

std::optional<std::string> decode(std::string_view text, bool url) {
  while (!url && !text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == (url ? '-' : '+'))
      value = 62;
    else if (c == (url ? '_' : '/'))
      value = 63;
    else
      return std::nullopt;
    buffer = buffer << 6 | uint32_t(value);
    bits += 6;
    // Each symbol adds 6 bits; once 8 are pending, the top 8 become a byte and the rest stay
    // buffered.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  // After n symbols, 6, 4, 2 or 0 bits remain for n mod 4 = 1, 2, 3, 0.
  if (bits >= 6) return std::nullopt;  // a lone trailing symbol
  return bytes;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  return encode(bytes, false);
}
std::optional<std::string> base64Decode(std::string_view text) {
  return decode(text, false);
}
std::string base64UrlEncode(std::string_view bytes) {
  return encode(bytes, true);
}
std::optional<std::string> base64UrlDecode(std::string_view text) {
  return decode(text, true);
}

std::string hexEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  return text;
}

std::string nameBasedUuid(std::string_view key) {
  std::string bytes = sha256(key).substr(0, 16);
  // Byte 6's high nibble becomes 8 and byte 8's top bits become 10, so 122 bits come from the
  // hash.
  bytes[6] = static_cast<char>((static_cast<uint8_t>(bytes[6]) & 0x0F) | 0x80);
  bytes[8] = static_cast<char>((static_cast<uint8_t>(bytes[8]) & 0x3F) | 0x80);
  const std::string hex = hexEncode(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::string pbkdf2Text(std::string_view secret, RandomSource& random, int iterations) {
  std::string salt(16, '\0');
  // A fresh salt per call makes each text differ for the same secret; verification reads the salt
  // back.
  random.fill(reinterpret_cast<uint8_t*>(salt.data()), salt.size());
  const std::string key = pbkdf2Sha256(secret, salt, iterations, 32);
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64Encode(salt) + "$" +
         base64Encode(key);
}

bool verifyPbkdf2Text(std::string_view secret, std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('$', start);
    // Empty pieces are kept, so any text without exactly three '$' fails the count below.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = 0;
  const auto [end, error] =
      std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // The whole field must be digits, so "12x" or "" is refused; the bound limits the work a stored
  // text can ask for.
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
      iterations > 10'000'000) {
    return false;
  }
  const auto salt = base64Decode(parts[2]);
  const auto expected = base64Decode(parts[3]);
  // The key length comes from the stored text, so keys of 1 to 64 bytes verify.
  if (!salt || !expected || expected->empty() || expected->size() > 64) return false;
  return constantTimeEquals(pbkdf2Sha256(secret, *salt, iterations, expected->size()), *expected);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // A length mismatch is flagged up front, but the loop still compares the shorter length in full.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const size_t length = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < length; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace vantrel
