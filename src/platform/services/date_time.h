#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An instant together with the UTC offset it was observed at, in 100 ns ticks. Values range over the years
// 0001 to 9999 (UTC); anything further out is clamped to that range.
//
// Two values are equal only when both the instant and the offset match; use SecondsSince to compare
// instants.
class DateTime {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  // Offsets are whole minutes within this magnitude, as on every real zone in use.
  static constexpr int kMaxOffsetMinutes = 14 * 60;

  // 1970-01-01T00:00:00+00:00.
  DateTime() = default;

  // `utcTicks` counts from 1970-01-01T00:00:00Z; the offset is clamped to kMaxOffsetMinutes.
  static DateTime FromUtcTicks(int64_t utcTicks, int offsetMinutes);

  // The system clock shifted by ClockOffsetSeconds(), with the local zone's offset at that instant. The
  // zone follows TZ when it is set (zone names, or any POSIX rule the C library understands) and the
  // system zone otherwise.
  static DateTime Now();

  // Moves Now() for tests and scripted runs. Non-finite values and shifts beyond a few thousand years are
  // refused (logged, previous offset kept).
  static void SetClockOffsetSeconds(double seconds);
  static double ClockOffsetSeconds();

  // Invariant-culture formatting. Standard forms: "O"/"o" round trip (2026-12-23T04:05:06.1234567+01:00;
  // also used for an empty format), "s" sortable (2026-12-23T04:05:06), "u" universal, converted to UTC
  // (2026-12-23 03:05:06Z). Anything else is a custom pattern of yyyy yy y, MMMM MMM MM M, dddd ddd dd d,
  // HH H, hh h, mm m, ss s, f to fffffff, tt, zzz zz z, K; text in '...' or "..." and characters after \ are
  // copied, as is every other character.
  std::string ToString(std::string_view format) const;

  // Reads the round-trip form exactly: seven fraction digits and an offset (±HH:MM, or Z for +00:00).
  static std::optional<DateTime> Parse(std::string_view text);

  // Elapsed time between the two instants, whatever offsets they carry; negative when `earlier` is later.
  double SecondsSince(const DateTime& earlier) const;

  // Keeps the offset; the result saturates at the ends of the range.
  DateTime AddSeconds(double seconds) const;

  int64_t UtcTicks() const { return utcTicks; }
  int OffsetMinutes() const { return offsetMinutes; }

  // Calendar fields of the local time (the instant shifted by its offset).
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  bool operator==(const DateTime& other) const = default;

 private:
  DateTime(int64_t ticks, int offset) : utcTicks(ticks), offsetMinutes(offset) {}

  int64_t LocalTicks() const;

  int64_t utcTicks = 0;
  int offsetMinutes = 0;
};

}  // namespace engine
