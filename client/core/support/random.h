#pragma once
// Randomness as the program sees it: identifiers and salts come from a RandomSource so that
// tests can make them repeatable.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `size` bytes at `out`. Throws std::runtime_error if no randomness can be had.
  virtual void fill(uint8_t* out, size_t size) = 0;
};

// Cryptographic randomness from OpenSSL. Safe to call from any thread.
class SystemRandom final : public RandomSource {
 public:
  void fill(uint8_t* out, size_t size) override;
};

// A repeatable stream (splitmix64) for tests; never for secrets.
class SeededRandomForTest final : public RandomSource {
 public:
  explicit SeededRandomForTest(uint64_t seed) : state_(seed) {}
  void fill(uint8_t* out, size_t size) override;

 private:
  uint64_t state_;
};

// A random UUID, version 4, lower-case hex with hyphens.
std::string newUuid(RandomSource& random);

}  // namespace vantrel
