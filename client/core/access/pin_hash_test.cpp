/*
 * One test checks that a hash made here round-trips, that a foreign hash verifies, that malformed
 * stored texts are refused, and where the PIN length limits fall.
 */
#include "access/pin_hash.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace pin_hash_test {

TEST(PinHash, FormatAndVerification) {
  SeededRandomForTest random(11);
  const std::string hash = hashPin("4821", random, 1000);
  // rfind at position 0 is a prefix test: a result of 0 means the hash starts with the scheme and
  // the requested iteration count.
  EXPECT_EQ(hash.rfind("pbkdf2-sha256$1000$", 0), 0u) << hash;
  EXPECT_TRUE(verifyPin("4821", hash));
  EXPECT_FALSE(verifyPin("4822", hash));

  // Made by another implementation of the same derivation (Python's hashlib.pbkdf2_hmac,
  // 120 000 iterations, salt bytes 0..15, PIN "2468").
  const std::string foreign =
      "pbkdf2-sha256$120000$AAECAwQFBgcICQoLDA0ODw==$"
      "gC1BmzAsNUYZ6viKxnxXeZiDc59GN1m9VfaxZi4k1l0=";
  EXPECT_TRUE(verifyPin("2468", foreign));
  EXPECT_FALSE(verifyPin("2469", foreign));

  for (const char* broken :
       {"", "pbkdf2-sha256$1000$AAAA", "sha1$1000$AAAA$AAAA", "pbkdf2-sha256$x$AAAA$AAAA",
        "pbkdf2-sha256$1000$!!$AAAA", "pbkdf2-sha256$0$AAAA$AAAA"}) {
    // Each broken text must read as a mismatch rather than throw, including a zero iteration count
    // and an invalid salt.
    EXPECT_FALSE(verifyPin("4821", broken)) << broken;
  }
  const std::vector<std::pair<const char*, bool>> pins = {{"1234", true},  {"12345678", true},
                                                          {"123", false},  {"123456789", false},
                                                          {"12a4", false}, {"", false}};
  for (const auto& [pin, valid] : pins) EXPECT_EQ(isValidPin(pin), valid) << pin;
}

}  // namespace pin_hash_test
}  // namespace vantrel
