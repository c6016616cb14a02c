/*
 * Builds one fixed TOV_Data and turns any TOV_Data into text of one key="value" line per string,
 * so that two programs that read the same cache file can be compared by plain string equality.
 * SampleTovData supplies the input and DumpTovData the text. The key names, their order and the
 * escapes are therefore a format that the other side must match exactly. The two file helpers work
 * in binary mode, so bytes pass through unchanged.
 */
#pragma once

// Shared by the cache-file tests: sample data, the printout the C# peer also makes, files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crosspromo/tov_data.h"

namespace testing_support {

// Repeated strings, non-ASCII text, empty strings and lists, and lists whose backing arrays end in
// short and long null runs (5 entries in 8, 300 in 512).
inline TOV_Client::TOV_Data SampleTovData() {
  TOV_Client::TOV_Data d;
  auto& s = d.remoteSettings_TOV;
  s.unityAdsIOS = "1234567";
  s.unityAdsGP = "1234567";
  s.admobIOSAppID = "ca-app-pub-0000000000000000~1111111111";
  // One character for each escape branch of DumpTovData: the quote and the backslash get a
  // backslash in front, the newline becomes \n and the tab becomes \x09.
  s.admobGPBanner = "quote \" backslash \\ newline \n tab \t";
  s.creativeGroup = "group one";
  TOV_Client::AppData_Struct a;
  a.name = "Goo Tower";
  a.playStoreLink = "https://play.example.com/store/apps/details?id=com.example.goo";
  a.appStoreLink = "https://apps.example.com/app/id100000001";
  for (int i = 0; i < 5; ++i)
    a.imageUrls.push_back("https://cdn.example.com/icon" + std::to_string(i) + ".png");
  d.appsList.gameList.push_back(a);
  TOV_Client::AppData_Struct b;
  b.name = "Bridge Ünïcødé ✓";
  // Even entries get a URL and odd ones are empty, so 150 of the 300 strings are empty and lie
  // between filled ones.
  for (int i = 0; i < 300; ++i)
    b.imageUrls.push_back(i % 2 ? "" : "https://cdn.example.com/many" + std::to_string(i));
  d.appsList.gameList.push_back(b);
  // An app with nothing set: empty strings and an empty picture list.
  d.appsList.gameList.emplace_back();
  d.creativeGroup.appNames_GP = {"Goo Tower", "Bridge Ünïcødé ✓", "Goo Tower"};
  return d;
}

// One line per value, as the peer prints what it read.
inline std::string DumpTovData(const TOV_Client::TOV_Data& d) {
  std::string o;
  auto line = [&](const std::string& key, const std::string& v) {
    o += key + "=\"";
    // The byte must be unsigned: as a signed char, UTF-8 bytes from 0x80 up would be negative,
    // pass the test for less than a space and be printed as hex.
    for (unsigned char ch : v) {
      if (ch == '"' || ch == '\\') {
        o += '\\';
        o += static_cast<char>(ch);
      } else if (ch == '\n') {
        o += "\\n";
      } else if (ch < ' ') {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", ch);
        o += hex;
      } else {
        o += static_cast<char>(ch);
      }
    }
    o += "\"\n";
  };
  auto strings = [&](const std::string& key, const std::vector<std::string>& list) {
    // The count gets its own line, so an empty list still leaves a trace in the text.
    o += key + ".count=" + std::to_string(list.size()) + "\n";
    for (size_t i = 0; i < list.size(); ++i) line(key + "[" + std::to_string(i) + "]", list[i]);
  };
  const auto& s = d.remoteSettings_TOV;
  const std::pair<const char*, const std::string*> settings[] = {
      {"unityAdsIOS", &s.unityAdsIOS},
      {"unityAdsGP", &s.unityAdsGP},
      {"admobIOSAppID", &s.admobIOSAppID},
      {"admobIOSInterstitial", &s.admobIOSInterstitial},
      {"admobIOSRewarded", &s.admobIOSRewarded},
      {"admobIOSBanner", &s.admobIOSBanner},
      {"admobIOSNative", &s.admobIOSNative},
      {"admobGPAppID", &s.admobGPAppID},
      {"admobGPInterstitial", &s.admobGPInterstitial},
      {"admobGPRewarded", &s.admobGPRewarded},
      {"admobGPBanner", &s.admobGPBanner},
      {"admobGPNative", &s.admobGPNative},
      {"creativeGroup", &s.creativeGroup}};
  for (const auto& [name, value] : settings) line(std::string("remoteSettings_TOV.") + name, *value);
  o += "appsList.gameList.count=" + std::to_string(d.appsList.gameList.size()) + "\n";
  for (size_t i = 0; i < d.appsList.gameList.size(); ++i) {
    const auto& a = d.appsList.gameList[i];
    std::string k = "appsList.gameList[" + std::to_string(i) + "]";
    line(k + ".name", a.name);
    line(k + ".playStoreLink", a.playStoreLink);
    line(k + ".appStoreLink", a.appStoreLink);
    strings(k + ".imageUrls", a.imageUrls);
  }
  strings("creativeGroup.appNames_GP", d.creativeGroup.appNames_GP);
  strings("creativeGroup.appNames_IOS", d.creativeGroup.appNames_IOS);
  return o;
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string and no error, so callers see it only
  // through their comparison.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
