#include "crosspromo/tov_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TOV_Client {
namespace {

// A member the server sends as null is one it has no value for (an id the game does not use yet,
// an app without pictures): it reads as the member's default, as an absent member does, and the rest
// of the file still counts.
TEST(TovJsonTest, ANullMemberReadsAsItsDefault) {
  RemoteSettings_TOV remote;
  std::string error;
  ASSERT_TRUE(ReadJson(R"({"admobGPAppID": "gp-app", "admobGPNative": null, "admobIOSNative": null,
                           "unityAdsIOS": null, "creativeGroup": "main", "unknown": null})",
                       remote, error))
      << error;
  RemoteSettings_TOV expected;
  expected.admobGPAppID = "gp-app";
  expected.creativeGroup = "main";
  EXPECT_EQ(remote, expected);

  CreativeGroup group;
  ASSERT_TRUE(ReadJson(R"({"appNames_GP": ["Rope Ranger"], "appNames_IOS": null})", group, error)) << error;
  EXPECT_EQ(group.appNames_GP, std::vector<std::string>{"Rope Ranger"});
  EXPECT_TRUE(group.appNames_IOS.empty());

  AppsList apps;
  ASSERT_TRUE(ReadJson(R"({"gameList": [{"name": "Rope Ranger", "playStoreLink": "https://store.example/rope",
                           "appStoreLink": null, "imageUrls": null}]})",
                       apps, error))
      << error;
  ASSERT_EQ(apps.gameList.size(), 1u);
  EXPECT_EQ(apps.gameList[0], (AppData_Struct{"Rope Ranger", "https://store.example/rope", "", {}}));
  ASSERT_TRUE(ReadJson(R"({"gameList": null})", apps, error)) << error;
  EXPECT_TRUE(apps.gameList.empty());
}

// Anything else of the wrong kind still refuses the whole file and leaves the record as it was.
TEST(TovJsonTest, WrongTypesAndNullsOutsideAMemberRefuseTheFile) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case remoteCases[] = {
      {R"({"admobGPAppID": 7})", "\"admobGPAppID\" is not a text"},
      {R"({"admobGPAppID": ["gp-app"]})", "\"admobGPAppID\" is not a text"},
      {"null", "the remote settings are not an object"},
  };
  for (const Case& c : remoteCases) {
    SCOPED_TRACE(c.json);
    RemoteSettings_TOV remote;
    remote.admobGPAppID = "before";
    std::string error;
    EXPECT_FALSE(ReadJson(c.json, remote, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(remote.admobGPAppID, "before");
  }
  const Case listCases[] = {
      {R"({"gameList": [null]})", "\"gameList\" holds something that is not an object"},
      {R"({"gameList": [{"imageUrls": ["a.png", null]}]})",
       "\"imageUrls\" holds something that is not a text"},
      {R"({"gameList": "none"})", "\"gameList\" is not a list"},
  };
  for (const Case& c : listCases) {
    SCOPED_TRACE(c.json);
    AppsList apps;
    apps.gameList = {{"before", "", "", {}}};
    std::string error;
    EXPECT_FALSE(ReadJson(c.json, apps, error));
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(apps.gameList.size(), 1u);
    EXPECT_EQ(apps.gameList[0].name, "before");
  }
}

}  // namespace
}  // namespace TOV_Client
