/*
 * Turns the promotion server's JSON text into records, and records back into JSON. Each ReadJson
 * overload hands its fill function to the Read template, which parses the text, fills a fresh
 * record and moves it to the caller only when all went well. The fill functions check the top
 * level and then run the Take helpers, which stop at the first wrong member and leave the reason
 * in error. ToJson uses the same member names, so its output can be read back. No state is kept
 * between calls.
 */
#include "crosspromo/tov_json.h"

#include <utility>
#include <vector>

#include "platform/json_file.h"

namespace TOV_Client {

namespace {

using engine::Json;

// The member's value, or none when it is absent or null: a server that has no value for a member
// (an id the game does not use yet) may send either, and both keep the record's default.
const Json* Member(const Json& obj, const char* key) {
  // The pointer returned leads into obj, so it holds only as long as obj lives unchanged.
  auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// Each Take* leaves `out` alone when the member is absent or null, and fails on a value of another
// type.
bool TakeString(const Json& obj, const char* key, std::string& out, std::string& error) {
  const Json* it = Member(obj, key);
  if (!it) return true;
  if (!it->is_string()) {
    error = std::string("\"") + key + "\" is not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool TakeStrings(const Json& obj, const char* key, std::vector<std::string>& out, std::string& error) {
  const Json* it = Member(obj, key);
  if (!it) return true;
  if (!it->is_array()) {
    error = std::string("\"") + key + "\" is not a list";
    return false;
  }
  // Entries gather in a local list, so ["a", 5] fails at the 5 without "a" having reached out.
  std::vector<std::string> list;
  list.reserve(it->size());
  for (const Json& e : *it) {
    if (!e.is_string()) {
      error = std::string("\"") + key + "\" holds something that is not a text";
      return false;
    }
    list.push_back(e.get<std::string>());
  }
  out = std::move(list);
  return true;
}

bool FillRemote(const Json& j, RemoteSettings_TOV& r, std::string& error) {
  if (!j.is_object()) {
    error = "the remote settings are not an object";
    return false;
  }
  // The && chain ends at the first bad member, with the earlier ones already set in r; that
  // half-filled record does not reach the caller, because Read drops it.
  return TakeString(j, "unityAdsIOS", r.unityAdsIOS, error) &&
         TakeString(j, "unityAdsGP", r.unityAdsGP, error) &&
         TakeString(j, "admobIOSAppID", r.admobIOSAppID, error) &&
         TakeString(j, "admobIOSInterstitial", r.admobIOSInterstitial, error) &&
         TakeString(j, "admobIOSRewarded", r.admobIOSRewarded, error) &&
         TakeString(j, "admobIOSBanner", r.admobIOSBanner, error) &&
         TakeString(j, "admobIOSNative", r.admobIOSNative, error) &&
         TakeString(j, "admobGPAppID", r.admobGPAppID, error) &&
         TakeString(j, "admobGPInterstitial", r.admobGPInterstitial, error) &&
         TakeString(j, "admobGPRewarded", r.admobGPRewarded, error) &&
         TakeString(j, "admobGPBanner", r.admobGPBanner, error) &&
         TakeString(j, "admobGPNative", r.admobGPNative, error) &&
         TakeString(j, "creativeGroup", r.creativeGroup, error);
}

bool FillGroup(const Json& j, CreativeGroup& g, std::string& error) {
  if (!j.is_object()) {
    error = "the creative group is not an object";
    return false;
  }
  return TakeStrings(j, "appNames_GP", g.appNames_GP, error) &&
         TakeStrings(j, "appNames_IOS", g.appNames_IOS, error);
}

bool FillApps(const Json& j, AppsList& a, std::string& error) {
  if (!j.is_object()) {
    error = "the apps list is not an object";
    return false;
  }
  const Json* it = Member(j, "gameList");
  // No gameList is a success that leaves the list empty; a value of the wrong type refuses the
  // file.
  if (!it) return true;
  if (!it->is_array()) {
    error = "\"gameList\" is not a list";
    return false;
  }
  std::vector<AppData_Struct> list;
  list.reserve(it->size());
  for (const Json& e : *it) {
    if (!e.is_object()) {
      error = "\"gameList\" holds something that is not an object";
      return false;
    }
    // A fresh record for each entry, so {"name": "X"} gives empty links and no images instead of
    // those of the app before it.
    AppData_Struct app;
    if (!TakeString(e, "name", app.name, error) ||
        !TakeString(e, "playStoreLink", app.playStoreLink, error) ||
        !TakeString(e, "appStoreLink", app.appStoreLink, error) ||
        !TakeStrings(e, "imageUrls", app.imageUrls, error))
      return false;
    list.push_back(std::move(app));
  }
  a.gameList = std::move(list);
  return true;
}

template <class T, class Fill>
bool Read(std::string_view text, T& out, std::string& error, Fill fill) {
  Json j;
  if (!engine::ParseJsonText(text, "response", j, error)) return false;
  // Filling a new T rather than out also means that a member missing from this text comes out as
  // its default, not as the value an earlier read left in out.
  T record;
  if (!fill(j, record, error)) return false;
  out = std::move(record);
  return true;
}

}  // namespace

bool ReadJson(std::string_view text, RemoteSettings_TOV& out, std::string& error) {
  return Read(text, out, error, FillRemote);
}
bool ReadJson(std::string_view text, CreativeGroup& out, std::string& error) {
  return Read(text, out, error, FillGroup);
}
bool ReadJson(std::string_view text, AppsList& out, std::string& error) {
  return Read(text, out, error, FillApps);
}

// The names here must match those in FillRemote letter for letter: a key the reader does not know
// is ignored and the member keeps its default, so a slip would lose a value with no error.
Json ToJson(const RemoteSettings_TOV& v) {
  return Json{{"unityAdsIOS", v.unityAdsIOS},
              {"unityAdsGP", v.unityAdsGP},
              {"admobIOSAppID", v.admobIOSAppID},
              {"admobIOSInterstitial", v.admobIOSInterstitial},
              {"admobIOSRewarded", v.admobIOSRewarded},
              {"admobIOSBanner", v.admobIOSBanner},
              {"admobIOSNative", v.admobIOSNative},
              {"admobGPAppID", v.admobGPAppID},
              {"admobGPInterstitial", v.admobGPInterstitial},
              {"admobGPRewarded", v.admobGPRewarded},
              {"admobGPBanner", v.admobGPBanner},
              {"admobGPNative", v.admobGPNative},
              {"creativeGroup", v.creativeGroup}};
}

Json ToJson(const CreativeGroup& v) {
  return Json{{"appNames_GP", v.appNames_GP}, {"appNames_IOS", v.appNames_IOS}};
}

Json ToJson(const AppsList& v) {
  // Made an array at once because a default Json is null: with no apps the member is written as []
  // and not as null.
  Json list = Json::array();
  for (const auto& a : v.gameList)
    list.push_back(Json{{"name", a.name},
                        {"playStoreLink", a.playStoreLink},
                        {"appStoreLink", a.appStoreLink},
                        {"imageUrls", a.imageUrls}});
  return Json{{"gameList", std::move(list)}};
}

}  // namespace TOV_Client
