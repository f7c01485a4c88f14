/*
 * Validates the shape of a PIN and passes hashing and checking straight to the PBKDF2 text
 * helpers, which own the stored form.
 */
#include "access/pin_hash.h"

#include "support/crypto.h"

namespace vantrel {

bool isValidPin(std::string_view pin) {
  if (pin.size() < 4 || pin.size() > 8) return false;
  for (char c : pin) {
    // Any byte outside the ASCII digits fails.
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string hashPin(std::string_view pin, RandomSource& random, int iterations) {
  return pbkdf2Text(pin, random, iterations);
}

bool verifyPin(std::string_view pin, std::string_view storedHash) {
  return verifyPbkdf2Text(pin, storedHash);
}

}  // namespace vantrel
