#pragma once

#include <array>
#include <string>
#include <string_view>

// Every key the game reads or writes in the persistent store, in one place. Two keys end in a
// blank on purpose: stored progress from earlier versions uses exactly these bytes.
namespace goo::keys {

inline constexpr std::string_view TotalBlackGoo = "TotalBlackGoo";
inline constexpr std::string_view CurrEnergy = "CurrEnergy";
inline constexpr std::string_view CompleteLevels = "CompleteLevels";
inline constexpr std::string_view LoadedSceneIndex = "LoadedSceneIndex";
inline constexpr std::string_view LevelLoadedFirstTime = "LevelLoadedFirstTime";  // + build index
inline constexpr std::string_view GameStartCount = "GameStartCount";
inline constexpr std::string_view IsRated = "IsRated";
inline constexpr std::string_view RateURL = "RateURL";
inline constexpr std::string_view AndriodAppId = "AndriodAppId";
inline constexpr std::string_view IosAppId = "IosAppId";
inline constexpr std::string_view AndriodBanner = "AndriodBanner";
inline constexpr std::string_view IosBanner = "IosBanner";
inline constexpr std::string_view AndriodInterstitial = "AndriodInterstitial";
inline constexpr std::string_view IosInterstitial = "IosInterstitial";
inline constexpr std::string_view AndroidRewarded = "AndroidRewarded";
inline constexpr std::string_view IosRewarded = "IosRewarded";
inline constexpr std::string_view Andriod_UAds = "Andriod_UAds";
inline constexpr std::string_view Ios_UAds = "Ios_UAds";
inline constexpr std::string_view Initiilzed = "Initiilzed";
inline constexpr std::string_view lastAdLoaded_Tov = "lastAdLoaded_Tov";
inline constexpr std::string_view timeInSec = "timeInSec ";
inline constexpr std::string_view LeavingTime = "LeavingTime ";
inline constexpr std::string_view ConsentPopUp = "ConsentPopUp";
inline constexpr std::string_view EnergySystemTimer = "EnergySystemTimer";
inline constexpr std::string_view GooTimeReward = "GooTimeReward";
// Named by the key constants but read and written by nothing.
inline constexpr std::string_view TotalGreenGoo = "TotalGreenGoo";
inline constexpr std::string_view IsRestart = "IsRestart";

enum class KeyType { Int, IntFlag, String };

struct StorageKey {
  std::string_view key;
  KeyType type;
  bool isPrefix;  // one key per level: the text followed by the decimal build index
};

inline constexpr std::array<StorageKey, 25> kAll{{
    {TotalBlackGoo, KeyType::Int, false},
    {CurrEnergy, KeyType::Int, false},
    {CompleteLevels, KeyType::Int, false},
    {LoadedSceneIndex, KeyType::Int, false},
    {LevelLoadedFirstTime, KeyType::IntFlag, true},
    {GameStartCount, KeyType::Int, false},
    {IsRated, KeyType::IntFlag, false},
    {RateURL, KeyType::String, false},
    {AndriodAppId, KeyType::String, false},
    {IosAppId, KeyType::String, false},
    {AndriodBanner, KeyType::String, false},
    {IosBanner, KeyType::String, false},
    {AndriodInterstitial, KeyType::String, false},
    {IosInterstitial, KeyType::String, false},
    {AndroidRewarded, KeyType::String, false},
    {IosRewarded, KeyType::String, false},
    {Andriod_UAds, KeyType::String, false},
    {Ios_UAds, KeyType::String, false},
    {Initiilzed, KeyType::IntFlag, false},
    {lastAdLoaded_Tov, KeyType::Int, false},
    {timeInSec, KeyType::Int, false},
    {LeavingTime, KeyType::String, false},
    {ConsentPopUp, KeyType::Int, false},
    {EnergySystemTimer, KeyType::Int, false},
    {GooTimeReward, KeyType::Int, false},
}};

// The first-visit key of the level scene with this build index ("LevelLoadedFirstTime2" for level 1).
inline std::string LevelLoadedFirstTimeKey(int buildIndex) {
  return std::string(LevelLoadedFirstTime) + std::to_string(buildIndex);
}

// Flags in the store: absent or 0 is unset, anything else is set.
inline bool IsFlagSet(int stored) { return stored != 0; }

}  // namespace goo::keys
