/*
 * Checks DateTime as a UTC tick count paired with an offset in minutes: parsing, printing,
 * differences, clamping, the adjustable clock and the local zone. Most tests turn text into a
 * value with MustParse, then compare ticks, offset or the printed form. The clock offset and the
 * TZ variable affect the whole process, so the fixture zeroes the first after each test and
 * ScopedTimeZone puts back the second. SystemTicks supplies a clock reading that bypasses
 * DateTime.
 */
#include "platform/services/date_time.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/services/log.h"

namespace engine {
namespace {

// Sets TZ for one test and puts the previous value back, so other tests see the machine's zone.
class ScopedTimeZone {
 public:
  // nullptr unsets TZ.
  explicit ScopedTimeZone(const char* zone) {
    // Copied before TZ changes, since the pointer from getenv may not survive setenv or unsetenv.
    if (const char* old = std::getenv("TZ")) previous = old;
    if (zone) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    // The C library keeps the parsed zone, and localtime_r is not required to look at TZ again, so
    // it has to be told of the change.
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous) {
      setenv("TZ", previous->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Restoring the variable alone could leave the C library on the test's zone.
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous;
};

// Text that does not parse records a failure and yields a default DateTime, so the caller runs on
// without reading an empty optional.
DateTime MustParse(std::string_view text) {
  const auto parsed = DateTime::Parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(DateTime());
}

// Counts ticks since 1970 straight from the system clock, without the offset set by
// SetClockOffsetSeconds. That makes it the reference for what Now returns.
int64_t SystemTicks() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, DateTime::kTicksPerSecond>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::ClearMemory();
  }
  void TearDown() override {
    DateTime::SetClockOffsetSeconds(0);
    Log::SetEcho(true);
    Log::ClearMemory();
  }
};

class DateTimeRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DateTimeRoundTripTest, PrintsExactlyWhatItParsed) {
  const std::string text = GetParam();
  EXPECT_EQ(MustParse(text).ToString("O"), text);
}

// The rows include both ends of the supported range, the leap day of 2000, the tick just before
// 1970 and offsets that are not whole hours. Text ending in Z cannot be listed here, because it
// prints back as +00:00.
INSTANTIATE_TEST_SUITE_P(
    Known, DateTimeRoundTripTest,
    ::testing::Values("2026-12-23T04:05:06.1234567+01:00", "2000-02-29T23:59:59.9999999+05:30",
                      "1999-12-31T16:00:00.0000001-08:00", "2026-01-01T00:00:00.0000000+00:00",
                      "1969-12-31T23:59:59.9999999+00:00", "2024-06-15T12:00:00.5000000+14:00",
                      "2024-06-15T12:00:00.0000000-12:45", "0001-01-01T00:00:00.0000000+00:00",
                      "9999-12-31T23:59:59.9999999+00:00"));

TEST_F(DateTimeTest, ParsedTextMapsToTheRightInstant) {
  // The seventh fraction digit is one tick, so a tick is 100 ns.
  EXPECT_EQ(MustParse("1970-01-01T00:00:00.0000001Z").UtcTicks(), 1);
  EXPECT_EQ(MustParse("1970-01-01T05:30:00.0000000+05:30").UtcTicks(), 0);
  EXPECT_EQ(MustParse("1969-12-31T16:00:00.0000000-08:00").UtcTicks(), 0);
  // One second before 1970 is -10,000,000 ticks, and the fraction adds 9,999,999, which leaves -1.
  EXPECT_EQ(MustParse("1969-12-31T23:59:59.9999999+00:00").UtcTicks(), -1);

  const DateTime withOffset = MustParse("2026-12-23T04:05:06.1234567+01:00");
  EXPECT_EQ(withOffset.OffsetMinutes(), 60);
  // Taking the 60 minutes off 04:05:06 gives 03:05:06 in UTC.
  EXPECT_EQ(withOffset.UtcTicks(), MustParse("2026-12-23T03:05:06.1234567Z").UtcTicks());
}

TEST_F(DateTimeTest, ZuluReadsAsZeroOffset) {
  const DateTime zulu = MustParse("2026-12-23T04:05:06.1234567Z");
  EXPECT_EQ(zulu.OffsetMinutes(), 0);
  EXPECT_EQ(zulu.ToString("O"), "2026-12-23T04:05:06.1234567+00:00");
  EXPECT_EQ(zulu, MustParse("2026-12-23T04:05:06.1234567+00:00"));
}

TEST_F(DateTimeTest, RejectsAnythingButTheExactRoundTripForm) {
  const char* const invalid[] = {
      "",
      "garbage",
      "2026-12-23T04:05:06.123456+01:00",    // six fraction digits
      "2026-12-23T04:05:06.12345678+01:00",  // eight
      "2026-12-23T04:05:06+01:00",           // none
      "2026-12-23T04:05:06.1234567",         // no offset
      "2026-13-01T00:00:00.0000000+00:00",   // month 13
      "2026-00-01T00:00:00.0000000+00:00",   // month 0
      "2026-02-29T00:00:00.0000000+00:00",   // not a leap year
      "2026-04-31T00:00:00.0000000+00:00",   // April has 30 days
      "2026-12-00T00:00:00.0000000+00:00",   //
      "0000-06-01T00:00:00.0000000+00:00",   // year 0
      "2026-12-23T24:00:00.0000000+00:00",   // hour 24
      "2026-12-23T04:60:00.0000000+00:00",   //
      "2026-12-23T04:05:60.0000000+00:00",   // no leap seconds
      "2026-12-23T04:05:06.1234567+01:60",   //
      "2026-12-23T04:05:06.1234567+14:01",   // beyond the widest offset
      "2026-12-23T04:05:06.1234567+0100",    //
      "2026-12-23T04:05:06.1234567+1:00",    //
      "2026-12-23T04:05:06.1234567 +01:00",  //
      "2026-12-23T04:05:06.1234567z",        //
      "2026-12-23T04:05:06.1234567Z ",       // trailing space
      " 2026-12-23T04:05:06.1234567Z",       //
      "2026-12-23T04:05:06.1234567+01:00Z",  //
      "2026-12-23 04:05:06.1234567+01:00",   // space for T
      "2026-12-23T04:05:06,1234567+01:00",   // comma fraction
      "2026/12/23T04:05:06.1234567+01:00",   //
      "+026-12-23T04:05:06.1234567+01:00",   //
      "2026-12-23T04:05:06.12-4567+01:00",   //
      "0001-01-01T00:00:00.0000000+00:01",   // the instant falls before year 1
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(DateTime::Parse(text).has_value()) << '"' << text << '"';
  }
  // The text has 33 characters, so a length of 34 takes in the NUL after it. Without the explicit
  // length the view would stop before the NUL and the text would be valid.
  EXPECT_FALSE(DateTime::Parse(std::string_view("2026-12-23T04:05:06.1234567+01:00\0", 34)).has_value());
}

TEST_F(DateTimeTest, SecondsSinceComparesInstantsNotWallClocks) {
  struct Case {
    const char* later;
    const char* earlier;
    double seconds;
  };
  // In the second row midnight at -08:00 is 08:00 UTC, while midnight at +01:00 is 23:00 UTC on
  // the day before, hence 9 hours. The last row spans 2024, a leap year of 366 days.
  const Case cases[] = {
      {"2026-03-01T10:00:00.0000000+05:30", "2026-03-01T04:30:00.0000000+00:00", 0.0},
      {"2026-03-01T00:00:00.0000000-08:00", "2026-03-01T00:00:00.0000000+01:00", 9 * 3600.0},
      {"2026-03-01T00:00:00.0000000+01:00", "2026-03-01T00:00:00.0000000-08:00", -9 * 3600.0},
      {"2027-01-01T00:00:00.0000000+00:00", "2026-12-31T23:59:59.0000000+00:00", 1.0},
      {"2026-12-23T04:05:06.0000001+00:00", "2026-12-23T04:05:06.0000000+00:00", 1e-7},
      {"2025-01-01T00:00:00.0000000+00:00", "2024-01-01T00:00:00.0000000+00:00", 366 * 86400.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(MustParse(c.later).SecondsSince(MustParse(c.earlier)), c.seconds)
        << c.later << " - " << c.earlier;
  }
  // Equal instants with different offsets are the same moment but not the same value.
  EXPECT_NE(MustParse(cases[0].later), MustParse(cases[0].earlier));
}

TEST_F(DateTimeTest, FormatsStandardAndCustomPatterns) {
  const DateTime value = MustParse("2026-12-23T16:05:06.1234567+05:30");
  // An empty pattern gives the same result as the round-trip pattern.
  EXPECT_EQ(value.ToString(""), "2026-12-23T16:05:06.1234567+05:30");
  EXPECT_EQ(value.ToString("o"), "2026-12-23T16:05:06.1234567+05:30");
  EXPECT_EQ(value.ToString("s"), "2026-12-23T16:05:06");
  // This pattern prints UTC, so 16:05 at +05:30 becomes 10:35, while the one above keeps local
  // time.
  EXPECT_EQ(value.ToString("u"), "2026-12-23 10:35:06Z");
  EXPECT_EQ(value.ToString("yyyy-MM-dd"), "2026-12-23");
  EXPECT_EQ(value.ToString("dddd, d MMMM yy"), "Wednesday, 23 December 26");
  EXPECT_EQ(value.ToString("ddd MMM M/d"), "Wed Dec 12/23");
  EXPECT_EQ(value.ToString("h:mm tt H"), "4:05 PM 16");
  EXPECT_EQ(value.ToString("ss.fff|f|fffffff"), "06.123|1|1234567");
  EXPECT_EQ(value.ToString("z zz zzz K"), "+5 +05 +05:30 +05:30");
  // Quoted and backslashed letters are literal, so the last word is an escaped y followed by a
  // quoted yyy and not the year.
  EXPECT_EQ(value.ToString("'day' dd \\y\"yyy\""), "day 23 yyyy");
  // Hour 0 reads as 12 AM on the twelve-hour clock.
  EXPECT_EQ(MustParse("2026-01-02T00:07:08.0000000-03:00").ToString("hh tt, zzz"), "12 AM, -03:00");
}

TEST_F(DateTimeTest, CalendarFieldsAreLocal) {
  // In UTC this instant is 01:30:15 on 1 January 2027, so year, month, day and hour would each
  // differ if they were taken from UTC.
  const DateTime value = MustParse("2026-12-31T23:30:15.0000000-02:00");
  EXPECT_EQ(value.Year(), 2026);
  EXPECT_EQ(value.Month(), 12);
  EXPECT_EQ(value.Day(), 31);
  EXPECT_EQ(value.Hour(), 23);
  EXPECT_EQ(value.Minute(), 30);
  EXPECT_EQ(value.Second(), 15);
}

TEST_F(DateTimeTest, AddSecondsKeepsTheOffsetAndSaturates) {
  const DateTime start = MustParse("2026-12-31T23:59:59.5000000+09:00");
  EXPECT_EQ(start.AddSeconds(0.5).ToString("O"), "2027-01-01T00:00:00.0000000+09:00");
  EXPECT_EQ(start.AddSeconds(-86400).ToString("O"), "2026-12-30T23:59:59.5000000+09:00");

  const DateTime latest = MustParse("9999-12-31T23:59:59.9999999Z");
  const DateTime earliest = MustParse("0001-01-01T00:00:00.0000000Z");
  // Such a step does not fit in 64-bit ticks, so the result has to stop at the last representable
  // instant.
  EXPECT_EQ(latest.AddSeconds(1e300), latest);
  EXPECT_EQ(latest.AddSeconds(std::numeric_limits<double>::infinity()), latest);
  EXPECT_EQ(earliest.AddSeconds(-1e300), earliest);
  // NaN has no direction to clamp towards and leaves the value as it was.
  EXPECT_EQ(start.AddSeconds(std::nan("")), start);
  EXPECT_EQ(DateTime::FromUtcTicks(std::numeric_limits<int64_t>::max(), 0), latest);
  EXPECT_EQ(DateTime::FromUtcTicks(0, 10000).OffsetMinutes(), DateTime::kMaxOffsetMinutes);
}

TEST_F(DateTimeTest, ClockOffsetShiftsNow) {
  // Now is read between two clock readings, so it must lie between both plus three days and no
  // tolerance is needed.
  const int64_t before = SystemTicks();
  DateTime::SetClockOffsetSeconds(3 * 86400.0);
  const DateTime shifted = DateTime::Now();
  const int64_t after = SystemTicks();
  EXPECT_EQ(DateTime::ClockOffsetSeconds(), 3 * 86400.0);
  EXPECT_GE(shifted.UtcTicks(), before + 3 * 86400 * DateTime::kTicksPerSecond);
  EXPECT_LE(shifted.UtcTicks(), after + 3 * 86400 * DateTime::kTicksPerSecond);

  // A refused value must leave the earlier offset in force and log one error. The last one, -1e12
  // seconds, is over 31,000 years back and so before year 1.
  for (const double refused : {std::nan(""), std::numeric_limits<double>::infinity(), -1e12}) {
    Log::ClearMemory();
    DateTime::SetClockOffsetSeconds(refused);
    EXPECT_EQ(DateTime::ClockOffsetSeconds(), 3 * 86400.0);
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_TRUE(Log::Lines()[0].isError);
  }

  DateTime::SetClockOffsetSeconds(-90.5);
  const int64_t now = SystemTicks();
  // The one-second tolerance covers the time that passes between the two clock readings.
  EXPECT_NEAR(static_cast<double>(DateTime::Now().UtcTicks() - now) / DateTime::kTicksPerSecond, -90.5, 1.0);
}

TEST_F(DateTimeTest, NowFollowsTheZoneInTz) {
  struct Case {
    const char* zone;
    int minOffset;
    int maxOffset;
  };
  // Los Angeles needs a range because daylight saving moves it between -480 and -420. POSIX rules
  // count hours west of UTC as positive, so XYZ-05:45 lies east: 5 * 60 + 45 = 345.
  const Case cases[] = {
      {"Asia/Kolkata", 330, 330},
      {":Asia/Kolkata", 330, 330},
      {"UTC", 0, 0},
      {"America/Los_Angeles", -480, -420},
      {"Australia/Eucla", 525, 525},
      {"", 0, 0},               // empty TZ is UTC to the C library
      {"XYZ-05:45", 345, 345},  // a POSIX rule, not a zone name: the C library answers
      {"/usr/share/zoneinfo/Asia/Tokyo", 540, 540},
  };
  for (const Case& c : cases) {
    const ScopedTimeZone zone(c.zone);
    SCOPED_TRACE(c.zone);
    const DateTime now = DateTime::Now();
    EXPECT_GE(now.OffsetMinutes(), c.minOffset);
    EXPECT_LE(now.OffsetMinutes(), c.maxOffset);
    // Whatever the zone, the printed form must carry the same instant.
    EXPECT_EQ(MustParse(now.ToString("O")), now);
  }
}

TEST_F(DateTimeTest, SystemZoneAgreesWithTheCLibrary) {
  // With TZ removed, both sides have to fall back on the machine's own zone.
  const ScopedTimeZone zone(nullptr);
  const DateTime now = DateTime::Now();
  const time_t seconds = static_cast<time_t>(now.UtcTicks() / DateTime::kTicksPerSecond);
  tm parts{};
  ASSERT_NE(localtime_r(&seconds, &parts), nullptr);
  // tm_gmtoff is in seconds east of UTC, so the minutes are scaled by 60.
  EXPECT_EQ(now.OffsetMinutes() * 60L, parts.tm_gmtoff);
}

}  // namespace
}  // namespace engine
