/*
 * Writes one configured key and value to the persistent store, turning the value's text into the
 * type the setting names. SetPlayerPref picks the conversion by dataType, and text that fails to
 * parse leaves the store untouched and is logged.
 */
#include "core/player_pref.h"

#include <cctype>
#include <optional>

#include "platform/parse_number.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"

namespace goo {
namespace {

// The casts to unsigned char are needed because std::isspace is undefined for negative arguments,
// which bytes above 0x7F give where char is signed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole text must be the number (surrounding blanks and a leading '+' allowed); anything else
// is refused, not truncated.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  std::string_view s = Trim(text);
  // Drops a single '+', so "+5" is parsed as "5", while a lone "+" leaves nothing and is refused
  // on the next line.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T value{};
  if (!engine::ParseNumber(s, value)) return std::nullopt;
  return value;
}

}  // namespace

void PlayerPrefSetting::Declare(engine::Declaration<PlayerPrefSetting>& d) {
  d.Field("playerPref_Tag", &PlayerPrefSetting::playerPref_Tag)
      .Field("playerPref_Value", &PlayerPrefSetting::playerPref_Value)
      .Field("dataType", &PlayerPrefSetting::dataType);
}

void PlayerPref::Declare(engine::Declaration<PlayerPref>& d) {
  d.Field("playerPrefSetting", &PlayerPref::playerPrefSetting)
      .Method("SetPlayerPref", &PlayerPref::SetPlayerPref);
}

void PlayerPref::SetPlayerPref() {
  const PlayerPrefSetting& s = playerPrefSetting;
  switch (s.dataType) {
    case DataType::None:
      return;
    case DataType::int_:
      if (auto v = ParseNumber<int>(s.playerPref_Value)) {
        engine::PlayerPrefs::SetInt(s.playerPref_Tag, *v);
        return;
      }
      // Reached only when the parse failed, since a successful write has returned; the shared
      // error after the switch reports it.
      break;
    case DataType::float_:
      if (auto v = ParseNumber<float>(s.playerPref_Value)) {
        engine::PlayerPrefs::SetFloat(s.playerPref_Tag, *v);
        return;
      }
      break;
    case DataType::string_:
      engine::PlayerPrefs::SetString(s.playerPref_Tag, s.playerPref_Value);
      return;
  }
  engine::Log::Error("PlayerPref: \"" + s.playerPref_Value + "\" is not a valid " +
                     (s.dataType == DataType::int_ ? "integer" : "number") + " for key \"" +
                     s.playerPref_Tag + "\"; nothing written");
}

}  // namespace goo
