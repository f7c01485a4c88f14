#pragma once
// Time as the program sees it. Everything that stamps or schedules takes a Clock so that
// tests run with a fixed or stepped time.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch, UTC. Safe to call from any thread.
  virtual int64_t nowMillis() const = 0;
};

// The wall clock of the machine.
class SystemClock final : public Clock {
 public:
  int64_t nowMillis() const override;
};

// A clock that stands still until told to move; for tests.
class ManualClockForTest final : public Clock {
 public:
  explicit ManualClockForTest(int64_t millis) : millis_(millis) {}
  int64_t nowMillis() const override { return millis_; }
  void advance(int64_t millis) { millis_ += millis; }
  void set(int64_t millis) { millis_ = millis; }

 private:
  int64_t millis_;
};

// The machine's time, moved forward when a test says so (to pass a window or a delay while a
// real service keeps its own time); safe to read from any thread.
class ShiftedClockForTest final : public Clock {
 public:
  int64_t nowMillis() const override { return system_.nowMillis() + shift_.load(); }
  void advance(int64_t millis) { shift_ += millis; }

 private:
  SystemClock system_;
  std::atomic<int64_t> shift_{0};
};

// "2026-01-01T00:00:00.000Z": UTC, extended ISO 8601, milliseconds, trailing Z.
std::string formatIsoTimestamp(int64_t millisSinceEpoch);

// Milliseconds since the epoch of a time stamp in that form (the milliseconds and the Z may
// be left out, for UTC); nullopt for anything else.
std::optional<int64_t> parseIsoTimestamp(std::string_view text);

// The time stamp of now on the given clock.
inline std::string isoNow(const Clock& clock) {
  return formatIsoTimestamp(clock.nowMillis());
}

}  // namespace vantrel
