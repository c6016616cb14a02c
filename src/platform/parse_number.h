#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace engine {

// from_chars' rules for a floating-point text, by strtold, for a standard library that lacks
// from_chars for floating point (the web build's). The game never changes the C locale, so the
// decimal point is '.'.
template <class T>
bool ParseFloatingByStrtold(std::string_view text, T& out) {
  static_assert(std::is_floating_point_v<T>);
  if (text.empty()) return false;
  const char first = text.front();
  if (first == '+' || first == ' ' || (first >= '\t' && first <= '\r')) return false;
  const std::string_view digits = text.substr(first == '-' ? 1 : 0);
  // strtold reads hexadecimal and "infinity"'s longer spelling as from_chars' general form does not.
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
  const std::string copy(text);
  char* stop = nullptr;
  errno = 0;
  const long double value = std::strtold(copy.c_str(), &stop);
  if (stop != copy.c_str() + copy.size() || errno == ERANGE) return false;
  if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(value);
  return true;
}

// Reads a whole text as a number, as std::from_chars does: no blanks, no '+', nothing left over,
// nothing out of the type's range. False (and `out` untouched) otherwise.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<T>) {
    return ParseFloatingByStrtold(text, out);
  } else
#endif
  {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return false;
    out = value;
    return true;
  }
}

}  // namespace engine
