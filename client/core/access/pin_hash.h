#pragma once
// The PIN of a workstation post, kept only as a hash in the text form
// "pbkdf2-sha256$<iterations>$<base64 salt>$<base64 key>" (PBKDF2-HMAC-SHA-256, 16-byte
// random salt, 32-byte key). The same form is written by the client and checked by the
// service, and by implementations elsewhere of the same standard derivation.

#include <string>
#include <string_view>

#include "support/random.h"

namespace vantrel {

inline constexpr int kPinIterations = 120000;

// True for 4 to 8 decimal digits.
bool isValidPin(std::string_view pin);
std::string hashPin(std::string_view pin, RandomSource& random, int iterations = kPinIterations);
// False for a wrong PIN and for any text not of the form above.
bool verifyPin(std::string_view pin, std::string_view storedHash);

}  // namespace vantrel
