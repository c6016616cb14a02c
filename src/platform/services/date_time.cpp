/*
 * Converts between instants, counted in ticks from 1970, and the local calendar dates and text
 * they stand for. A value is a UTC tick count held within years 1 to 9999 plus an offset in
 * minutes, and local fields are worked out from the two on demand. The current time comes from the
 * system clock plus a process-wide atomic shift, with its offset taken from the zone database or,
 * failing that, the C library. Text goes out through one pattern formatter, and the round-trip
 * pattern it writes is the only form the parser accepts.
 */
#include "platform/services/date_time.h"

#include <date/date.h>
#if GOO_ZONE_DATABASE
#include <date/tz.h>
#endif
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "platform/services/log.h"

namespace engine {
namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, DateTime::kTicksPerSecond>>;

constexpr int64_t kTicksPerMinute = 60 * DateTime::kTicksPerSecond;
constexpr int64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

// Days since 1970-01-01, which is day 0; earlier dates are negative. The date must be a real one,
// so Parse checks it before calling this.
constexpr int64_t DaysFromEpoch(date::year_month_day ymd) {
  return date::sys_days{ymd}.time_since_epoch().count();
}

constexpr int64_t kMinUtcTicks = DaysFromEpoch(date::year{1} / 1 / 1) * kTicksPerDay;
// The last tick of 9999-12-31: the start of the following day, less one.
constexpr int64_t kMaxUtcTicks = (DaysFromEpoch(date::year{9999} / 12 / 31) + 1) * kTicksPerDay - 1;

// Beyond this a shifted clock would leave the representable years; it is far past any useful test.
constexpr double kMaxClockOffsetSeconds = 1e11;

// Added to every Now(). It is atomic so that one thread can set it while others read the time.
std::atomic<double> clockOffsetSeconds{0.0};

int64_t ClampTicks(int64_t ticks) {
  return std::clamp(ticks, kMinUtcTicks, kMaxUtcTicks);
}

// Rounds towards minus infinity, for a positive divisor. Plain division would turn -1 tick into
// day 0, but it belongs to day -1, 1969-12-31.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

// Halves round away from zero on both sides: 1172 s becomes (1172 + 30) / 60 = 20 minutes, and
// -1172 s becomes -20.
int RoundToMinutes(long seconds) {
  // Historical local mean times carry odd seconds; the nearest minute keeps printed and stored offsets
  // identical, which the round-trip form relies on.
  const long minutes = seconds >= 0 ? (seconds + 30) / 60 : (seconds - 30) / 60;
  return static_cast<int>(
      std::clamp<long>(minutes, -DateTime::kMaxOffsetMinutes, DateTime::kMaxOffsetMinutes));
}

// Gives the zone database's offset at that instant, so daylight saving follows the date asked
// about. An empty result sends the caller to the C library; that happens when TZ is set but empty,
// when the lookup throws, or when no database is built in.
std::optional<long> ZoneOffsetSeconds(std::chrono::sys_seconds instant) {
#if GOO_ZONE_DATABASE
  // current_zone() reads only /etc/localtime, so TZ has to be looked up by name to be honoured.
  const char* tz = std::getenv("TZ");
  try {
    const date::time_zone* zone = nullptr;
    if (tz == nullptr) {
      zone = date::current_zone();
    } else if (*tz != '\0') {
      std::string name(tz);
      // POSIX allows a leading colon before a zone name; the database's names have none.
      if (name.front() == ':') name.erase(0, 1);
      zone = date::locate_zone(name);
    }
    if (zone != nullptr) {
      return static_cast<long>(zone->get_info(instant).offset.count());
    }
  } catch (const std::exception& error) {
    // Once per zone setting, since Now() may run every frame.
    static std::mutex mutex;
    static std::optional<std::string> reportedFor;
    const std::string setting = tz == nullptr ? "(system zone)" : tz;
    std::lock_guard lock(mutex);
    // Only the latest failing setting is remembered, so changing TZ to another unknown name is
    // reported again.
    if (reportedFor != setting) {
      reportedFor = setting;
      Log::Info("Time zone " + setting + " not found in the zone database (" + error.what() +
                "); using the C library's offset");
    }
  }
#else
  // No zone database is built in (a browser page): the C library asks the browser's own clock.
  (void)instant;
#endif
  return std::nullopt;
}

long CLibraryOffsetSeconds(std::chrono::sys_seconds instant) {
  // localtime_r does not promise to notice a changed TZ by itself.
  tzset();
  const time_t seconds = static_cast<time_t>(instant.time_since_epoch().count());
  tm parts{};
  // A time the C library cannot convert is treated as UTC.
  if (localtime_r(&seconds, &parts) == nullptr) {
    return 0;
  }
  return parts.tm_gmtoff;
}

int LocalOffsetMinutes(int64_t utcTicks) {
  // Floored so that an instant before 1970 with a fraction falls in the second that contains it,
  // not the one after.
  const std::chrono::sys_seconds instant{std::chrono::seconds{FloorDiv(utcTicks, DateTime::kTicksPerSecond)}};
  const std::optional<long> zoneSeconds = ZoneOffsetSeconds(instant);
  return RoundToMinutes(zoneSeconds ? *zoneSeconds : CLibraryOffsetSeconds(instant));
}

struct Civil {
  int year;
  int month;
  int day;
  int weekday;  // 0 = Sunday
  int hour;
  int minute;
  int second;
  int64_t fraction;  // ticks within the second
};

// Expects ticks already shifted to local time. The floored day leaves a remainder of zero or more,
// so the time fields are never negative: -1 tick gives day -1 and a remainder of one tick under a
// day, which is 23:59:59 on 1969-12-31.
Civil ToCivil(int64_t localTicks) {
  const int64_t days = FloorDiv(localTicks, kTicksPerDay);
  int64_t rest = localTicks - days * kTicksPerDay;
  const date::sys_days day{date::days{days}};
  const date::year_month_day ymd{day};
  Civil civil{};
  civil.year = static_cast<int>(ymd.year());
  civil.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  civil.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  civil.weekday = static_cast<int>(date::weekday{day}.c_encoding());
  civil.hour = static_cast<int>(rest / (60 * kTicksPerMinute));
  rest %= 60 * kTicksPerMinute;
  civil.minute = static_cast<int>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  civil.second = static_cast<int>(rest / DateTime::kTicksPerSecond);
  civil.fraction = rest % DateTime::kTicksPerSecond;
  return civil;
}

// The width is a minimum and nothing is cut off: 7 at width 2 gives "07", 2024 at width 3 gives
// "2024". A minus sign is not counted in the width.
void AppendNumber(std::string& out, int64_t value, int width) {
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    out.append(static_cast<size_t>(width) - digits.size(), '0');
  }
  out.append(digits);
}

// The sign is taken from the whole offset before it is split, so -30 keeps it and prints "-00:30"
// although its hour part is zero.
void AppendOffset(std::string& out, int offsetMinutes, bool withMinutes, int hourWidth) {
  out.push_back(offsetMinutes < 0 ? '-' : '+');
  const int magnitude = std::abs(offsetMinutes);
  AppendNumber(out, magnitude / 60, hourWidth);
  if (withMinutes) {
    out.push_back(':');
    AppendNumber(out, magnitude % 60, 2);
  }
}

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Walks the pattern by runs of one repeated character; the letter picks the field and the run
// length its form. Letters with no meaning here are copied, which is why the "T" and "Z" in the
// built-in patterns need no quotes.
std::string FormatCustom(std::string_view format, const Civil& civil, int offsetMinutes) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, i + 1);
      // A quote that is never closed makes the rest of the pattern literal.
      const size_t end = close == std::string_view::npos ? format.size() : close;
      out.append(format.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? end : end + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < format.size()) out.push_back(format[i + 1]);
      // After a lone backslash at the end this steps past the size, which the loop condition still
      // handles.
      i += 2;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    const int count = static_cast<int>(run);
    switch (c) {
      case 'y':
        if (count <= 2) {
          AppendNumber(out, civil.year % 100, count);
        } else {
          AppendNumber(out, civil.year, count);
        }
        break;
      case 'M':
        if (count <= 2) {
          AppendNumber(out, civil.month, count);
        } else {
          const std::string_view name = kMonthNames[static_cast<size_t>(civil.month - 1)];
          out.append(count == 3 ? name.substr(0, 3) : name);
        }
        break;
      case 'd':
        if (count <= 2) {
          AppendNumber(out, civil.day, count);
        } else {
          const std::string_view name = kDayNames[static_cast<size_t>(civil.weekday)];
          out.append(count == 3 ? name.substr(0, 3) : name);
        }
        break;
      case 'H':
        AppendNumber(out, civil.hour, std::min(count, 2));
        break;
      case 'h':
        // Midnight and noon both show as 12, and 13 shows as 1.
        AppendNumber(out, civil.hour % 12 == 0 ? 12 : civil.hour % 12, std::min(count, 2));
        break;
      case 'm':
        AppendNumber(out, civil.minute, std::min(count, 2));
        break;
      case 's':
        AppendNumber(out, civil.second, std::min(count, 2));
        break;
      case 'f': {
        const int digits = std::min(count, 7);
        int64_t value = civil.fraction;
        // Drops the low digits without rounding: a fraction of 1234567 under "fff" is divided by
        // ten four times and prints 123.
        for (int d = digits; d < 7; ++d) value /= 10;
        AppendNumber(out, value, digits);
        break;
      }
      case 't':
        out.append(civil.hour < 12 ? "AM" : "PM", count == 1 ? 1 : 2);
        break;
      case 'z':
        // For +05:30, "z" gives "+5", "zz" gives "+05" and "zzz" gives "+05:30".
        AppendOffset(out, offsetMinutes, count >= 3, count == 1 ? 1 : 2);
        break;
      case 'K':
        // The run length is no width here: each K writes a full offset of its own.
        for (int k = 0; k < count; ++k) AppendOffset(out, offsetMinutes, true, 2);
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

// Parses exactly `width` ASCII digits at `pos`.
std::optional<int> ReadDigits(std::string_view text, size_t pos, size_t width) {
  // Text that is too short fails here, so Parse can ask for every field without checking the
  // length first.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool HasChar(std::string_view text, size_t pos, char expected) {
  return pos < text.size() && text[pos] == expected;
}

}  // namespace

// Out-of-range input is moved to the nearest limit, whereas Parse refuses it.
DateTime DateTime::FromUtcTicks(int64_t utcTicks, int offsetMinutes) {
  return DateTime(ClampTicks(utcTicks), std::clamp(offsetMinutes, -kMaxOffsetMinutes, kMaxOffsetMinutes));
}

DateTime DateTime::Now() {
  const int64_t systemTicks =
      std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto shift = static_cast<int64_t>(std::llround(clockOffsetSeconds.load() * kTicksPerSecond));
  const int64_t ticks = ClampTicks(systemTicks + shift);
  // The offset is looked up for the shifted instant, so moving the clock into summer also brings
  // in summer time.
  return DateTime(ticks, LocalOffsetMinutes(ticks));
}

void DateTime::SetClockOffsetSeconds(double seconds) {
  // A refused value leaves the previous shift in force. The limit also keeps the conversion to
  // ticks in Now() within 64 bits.
  if (!std::isfinite(seconds) || std::abs(seconds) > kMaxClockOffsetSeconds) {
    Log::Error("Clock offset refused: " + std::to_string(seconds));
    return;
  }
  clockOffsetSeconds.store(seconds);
}

double DateTime::ClockOffsetSeconds() {
  return clockOffsetSeconds.load();
}

std::string DateTime::ToString(std::string_view format) const {
  if (format.empty() || format == "O" || format == "o") {
    return FormatCustom("yyyy-MM-ddTHH:mm:ss.fffffffzzz", ToCivil(LocalTicks()), offsetMinutes);
  }
  if (format == "s") {
    return FormatCustom("yyyy-MM-ddTHH:mm:ss", ToCivil(LocalTicks()), offsetMinutes);
  }
  if (format == "u") {
    // This form ends in a literal "Z", so it is built from the UTC ticks with offset 0 instead of
    // local time.
    return FormatCustom("yyyy-MM-dd HH:mm:ssZ", ToCivil(utcTicks), 0);
  }
  return FormatCustom(format, ToCivil(LocalTicks()), offsetMinutes);
}

// Every field sits at a fixed position, so the text is either 28 characters long, ending in "Z",
// or 33 with a numeric offset. Missing digits, shorter fractions and trailing characters all give
// an empty result.
std::optional<DateTime> DateTime::Parse(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss.fffffff then ±HH:MM or Z
  constexpr size_t kOffsetStart = 27;
  const auto year = ReadDigits(text, 0, 4);
  const auto month = ReadDigits(text, 5, 2);
  const auto day = ReadDigits(text, 8, 2);
  const auto hour = ReadDigits(text, 11, 2);
  const auto minute = ReadDigits(text, 14, 2);
  const auto second = ReadDigits(text, 17, 2);
  const auto fraction = ReadDigits(text, 20, 7);
  if (!year || !month || !day || !hour || !minute || !second || !fraction || !HasChar(text, 4, '-') ||
      !HasChar(text, 7, '-') || !HasChar(text, 10, 'T') || !HasChar(text, 13, ':') ||
      !HasChar(text, 16, ':') || !HasChar(text, 19, '.')) {
    return std::nullopt;
  }

  int offset = 0;
  if (text.size() == kOffsetStart + 1 && text[kOffsetStart] == 'Z') {
    offset = 0;
  } else {
    const auto offsetHours = ReadDigits(text, kOffsetStart + 1, 2);
    const auto offsetMinutes = ReadDigits(text, kOffsetStart + 4, 2);
    const bool signOk = HasChar(text, kOffsetStart, '+') || HasChar(text, kOffsetStart, '-');
    if (text.size() != kOffsetStart + 6 || !signOk || !offsetHours || !offsetMinutes ||
        !HasChar(text, kOffsetStart + 3, ':') || *offsetMinutes > 59) {
      return std::nullopt;
    }
    offset = *offsetHours * 60 + *offsetMinutes;
    // Checked while the offset is still positive, so one comparison covers both signs.
    if (offset > kMaxOffsetMinutes) return std::nullopt;
    if (text[kOffsetStart] == '-') offset = -offset;
  }

  const date::year_month_day ymd{date::year{*year}, date::month{static_cast<unsigned>(*month)},
                                 date::day{static_cast<unsigned>(*day)}};
  // ok() rejects days the month lacks, such as 30 February. A leap second written as 60 is refused
  // as well.
  if (*year < 1 || !ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  // The seven fraction digits are added unscaled because they already count ticks.
  const int64_t localTicks = DaysFromEpoch(ymd) * kTicksPerDay + *hour * (60 * kTicksPerMinute) +
                             *minute * kTicksPerMinute + *second * kTicksPerSecond + *fraction;
  // Local time is UTC plus the offset, so it is subtracted here: 00:30 at +01:00 is 23:30 UTC on
  // the day before.
  const int64_t utc = localTicks - offset * kTicksPerMinute;
  // A valid local date can still leave the range once converted: 0001-01-01 at midnight with
  // +01:00 falls in year 0 and is refused.
  if (utc < kMinUtcTicks || utc > kMaxUtcTicks) {
    return std::nullopt;
  }
  return DateTime(utc, offset);
}

double DateTime::SecondsSince(const DateTime& earlier) const {
  // Both sides are clamped to the year range, so the tick difference cannot overflow; subtracting in
  // doubles instead would lose the sub-microsecond part at today's tick counts.
  return static_cast<double>(utcTicks - earlier.utcTicks) / kTicksPerSecond;
}

// Keeps the offset it has, even if the result lies across a daylight saving change.
DateTime DateTime::AddSeconds(double seconds) const {
  // This rough sum in doubles only tests the limits, so huge or infinite shifts are caught before
  // llround, whose result would not fit. The real addition below is done in integers, as a double
  // cannot hold every single tick at present-day counts.
  const double target = static_cast<double>(utcTicks) + seconds * kTicksPerSecond;
  if (std::isnan(target)) return *this;
  if (target <= static_cast<double>(kMinUtcTicks)) return DateTime(kMinUtcTicks, offsetMinutes);
  if (target >= static_cast<double>(kMaxUtcTicks)) return DateTime(kMaxUtcTicks, offsetMinutes);
  const auto shift = static_cast<int64_t>(std::llround(seconds * kTicksPerSecond));
  return DateTime(ClampTicks(utcTicks + shift), offsetMinutes);
}

int64_t DateTime::LocalTicks() const {
  return utcTicks + offsetMinutes * kTicksPerMinute;
}

// This and the getters after it read local time, converting afresh on each call: 23:30 UTC with an
// offset of 60 gives hour 0 of the next day.
int DateTime::Year() const {
  return ToCivil(LocalTicks()).year;
}
int DateTime::Month() const {
  return ToCivil(LocalTicks()).month;
}
int DateTime::Day() const {
  return ToCivil(LocalTicks()).day;
}
int DateTime::Hour() const {
  return ToCivil(LocalTicks()).hour;
}
int DateTime::Minute() const {
  return ToCivil(LocalTicks()).minute;
}
int DateTime::Second() const {
  return ToCivil(LocalTicks()).second;
}

}  // namespace engine
