/*
 * Gives the game one class, Constant, for reaching two kinds of value: store keys, fixed at
 * compile time, and outside links, looked up at run time. The keys are aliases of the constants in
 * the keys namespace, so both spellings reach the same stored entry. The link getters all go
 * through Links(), which hands back one ConstantLinks object, either loaded or default-built.
 */
#pragma once

#include <string>

#include "core/storage_keys.h"
#include "platform/component_type.h"

namespace goo {

// The outside links the game opens. Their values are settings (resources/Constant.json) so that a
// release can point them elsewhere without a rebuild.
struct ConstantLinks {
  // These initialisers are the fallback: when nothing loads, Links() returns a default-constructed
  // ConstantLinks, so a link added here needs an initialiser too.
  std::string SocialPage = "https://example.com/goo-social";
  std::string PP = "https://example.com/goo-privacy";
  std::string AndroidRateLink = "https://example.com/goo-android";
  std::string AndroidMoreGame = "https://example.com/goo-android-developer";
  std::string IOSRateLink = "https://example.com/goo-ios";
  std::string IOSMoreGame = "https://example.com/goo-ios-developer";

  // Ties each member to its setting name. A new link needs a Field line there as well as a member
  // here.
  static void Declare(engine::Declaration<ConstantLinks>& d);
};

// Names of the store keys and of the outside links.
class Constant {
 public:
  // Views of the keys constants, not separate literals. Changing a key's text there changes it
  // here, and values saved under the old text are no longer found.
  static constexpr std::string_view TotalBlackGoo = keys::TotalBlackGoo;
  static constexpr std::string_view TotalGreenGoo = keys::TotalGreenGoo;
  static constexpr std::string_view IsRestart = keys::IsRestart;
  static constexpr std::string_view CurrEnergy = keys::CurrEnergy;
  static constexpr std::string_view CompleteLevels = keys::CompleteLevels;
  static constexpr std::string_view LoadedSceneIndex = keys::LoadedSceneIndex;
  static constexpr std::string_view LevelLoadedFirstTime = keys::LevelLoadedFirstTime;
  static constexpr std::string_view GameStartCount = keys::GameStartCount;
  static constexpr std::string_view IsRated = keys::IsRated;
  static constexpr std::string_view AndriodAppId = keys::AndriodAppId;
  static constexpr std::string_view IosAppId = keys::IosAppId;
  static constexpr std::string_view AndriodBanner = keys::AndriodBanner;
  static constexpr std::string_view IosBanner = keys::IosBanner;
  static constexpr std::string_view AndriodInterstitial = keys::AndriodInterstitial;
  static constexpr std::string_view IosInterstitial = keys::IosInterstitial;
  static constexpr std::string_view AndroidRewarded = keys::AndroidRewarded;
  static constexpr std::string_view IosRewarded = keys::IosRewarded;
  static constexpr std::string_view Andriod_UAds = keys::Andriod_UAds;
  static constexpr std::string_view Ios_UAds = keys::Ios_UAds;
  static constexpr std::string_view rateURL = keys::RateURL;

  // The link settings; built-in values when the resource is missing (logged once).
  static const ConstantLinks& Links();
  // The reference points into whichever object Links() chose on this call; no string is copied.
  static const std::string& SocialPage() { return Links().SocialPage; }
  static const std::string& PP() { return Links().PP; }
  static const std::string& AndroidRateLink() { return Links().AndroidRateLink; }
  static const std::string& AndroidMoreGame() { return Links().AndroidMoreGame; }
  static const std::string& IOSRateLink() { return Links().IOSRateLink; }
  static const std::string& IOSMoreGame() { return Links().IOSMoreGame; }
};

}  // namespace goo
