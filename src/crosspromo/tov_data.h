#pragma once

// The records the promotion server's JSON files fill (by member name) and the cache file holds.
// Member order matters: the cache file lists the members in this order, as the peer written in C#
// declares them.

#include <string>
#include <vector>

namespace TOV_Client {

// Every member is a text, "" in a new record.
struct RemoteSettings_TOV {
  std::string unityAdsIOS;
  std::string unityAdsGP;
  std::string admobIOSAppID;
  std::string admobIOSInterstitial;
  std::string admobIOSRewarded;
  std::string admobIOSBanner;
  std::string admobIOSNative;
  std::string admobGPAppID;
  std::string admobGPInterstitial;
  std::string admobGPRewarded;
  std::string admobGPBanner;
  std::string admobGPNative;
  std::string creativeGroup;
  bool operator==(const RemoteSettings_TOV&) const = default;
};

struct CreativeGroup {
  std::vector<std::string> appNames_GP;
  std::vector<std::string> appNames_IOS;
  bool operator==(const CreativeGroup&) const = default;
};

struct AppData_Struct {
  std::string name;
  std::string playStoreLink;
  std::string appStoreLink;
  std::vector<std::string> imageUrls;
  bool operator==(const AppData_Struct&) const = default;
};

struct AppsList {
  std::vector<AppData_Struct> gameList;
  bool operator==(const AppsList&) const = default;
};

// The unit that is cached.
struct TOV_Data {
  RemoteSettings_TOV remoteSettings_TOV;
  AppsList appsList;
  CreativeGroup creativeGroup;
  bool operator==(const TOV_Data&) const = default;
};

}  // namespace TOV_Client
