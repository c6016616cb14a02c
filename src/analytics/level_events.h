#pragma once

#include <string>
#include <string_view>

namespace goo {

// The level events: the event logger gets the plain level number; "LevelStarted" and "LevelFailed"
// also go to the progression service (version text, level number padded to five digits) when that
// service has been initialised. Progression events are dropped, not queued, before that.
namespace LevelEvents {
inline constexpr std::string_view LevelStarted = "LevelStarted";
inline constexpr std::string_view LevelFailed = "LevelFailed";
inline constexpr std::string_view LevelRestart = "LevelRestart";
inline constexpr std::string_view LevelNumber = "LevelNumber";

// "00000": at least five digits with leading zeros; longer numbers in full.
std::string Padded(int level);
void Started(int level);
void Failed(int level);
void Restart(int level);
}  // namespace LevelEvents

}  // namespace goo
