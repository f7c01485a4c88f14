#pragma once
// The few cryptographic primitives the product needs, through OpenSSL: PBKDF2-HMAC-SHA-256
// for passwords and PINs, SHA-256 and HMAC-SHA-256 for tokens, base64 for their texts, and a
// comparison whose time does not depend on where the texts differ.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/random.h"

namespace vantrel {

// Derives `length` bytes from a password and salt.
std::string pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations,
                         size_t length);
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);
// The URL-safe alphabet without padding, as JSON Web Tokens use it.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string hexEncode(std::string_view bytes);

// A UUID named by `key`: the first 16 bytes of its SHA-256 with the version nibble 8 and the
// RFC 4122 variant, as "xxxxxxxx-xxxx-8xxx-yxxx-xxxxxxxxxxxx". The same key always gives the
// same id, so two devices making the same record offline make one.
std::string nameBasedUuid(std::string_view key);

// A secret (password, PIN) kept as "pbkdf2-sha256$<iterations>$<base64 salt>$<base64 key>":
// PBKDF2-HMAC-SHA-256 over a fresh 16-byte salt, 32-byte key.
std::string pbkdf2Text(std::string_view secret, RandomSource& random, int iterations);
// False for a wrong secret and for any text not of that form.
bool verifyPbkdf2Text(std::string_view secret, std::string_view text);

// Compares every byte whatever the differences, so that timing reveals nothing.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace vantrel
