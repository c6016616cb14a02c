/*
 * Tests how the game's progress (energy, goo, completed levels) gets from the key-value store into
 * GameData, along with the key names and parsers around that store. Progress is read when
 * InitGameData runs, called by hand or by a menu canvas as it wakes, so the tests fill the store
 * first, then make GameData, then the menu. GameData has its own defaults and a menu overrides
 * some of them. Further tests cover the single live instance across duplicates and scene changes.
 */
#include "core/game_data.h"

#include <gtest/gtest.h>

#include <set>

#include "core/boolean_parser.h"
#include "core/constant.h"
#include "core/game_components.h"
#include "core/player_pref.h"
#include "core/storage_keys.h"
#include "economy/energy_system.h"
#include "economy/goo_time_reward.h"
#include "screens/menu_canvas_manager.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using engine::GameObject;

class GameDataTest : public testing_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    RegisterGameComponents();
  }
  // The object is active, so the component wakes inside AddComponent and GameData::GD is set when
  // this returns. Call it before MakeMenu, which hands GameData::GD to the menu.
  GameData* MakeGameData(const std::string& name = "GameData") {
    return engine::CreateGameObject(name)->AddComponent<GameData>();
  }
  // A menu canvas whose panels carry settings different from GameData's own defaults.
  MenuCanvasManager* MakeMenu() {
    GameObject* canvas = engine::CreateGameObject("MenuCanvas");
    auto* energy = engine::CreateGameObject("Energy", canvas->transform())->AddComponent<EnergySystem>();
    // The capacity doubles as the menu's default energy: with nothing stored, currEnergy loads as
    // 15 and not as GameData's own 20.
    energy->totalEnergyRange = 15;
    energy->buyEnergyAmount = 3;
    energy->deductEnergyAmount = 5;
    auto* goo = engine::CreateGameObject("Goo", canvas->transform())->AddComponent<GooTimeReward>();
    goo->defaultBlackGoo = 12;
    goo->buyGooAmount = 7;
    // Fields are wired before the component wakes, as a scene file would.
    canvas->SetActive(false);
    auto* mc = canvas->AddComponent<MenuCanvasManager>();
    mc->energySystem = energy;
    mc->gooTimeReward = goo;
    mc->gameData = GameData::GD;
    // Waking the menu runs the load, so the progress is in GameData when this returns, without a
    // frame.
    canvas->SetActive(true);
    return mc;
  }
};

TEST_F(GameDataTest, EmptyStoreWithoutMenuGivesOwnDefaultsAndStoresNothing) {
  GameData* gd = MakeGameData();
  ASSERT_EQ(GameData::GD.Get(), gd);
  ASSERT_FALSE(MenuCanvasManager::MC);
  gd->InitGameData();
  EXPECT_EQ(gd->currEnergy, 20);
  EXPECT_EQ(gd->totalBlackGoo, 20);
  EXPECT_EQ(gd->completeLevels, 0);
  EXPECT_TRUE(store_->All().empty()) << "defaults are not written until they change";
}

TEST_F(GameDataTest, MenuCanvasSuppliesDefaultsAndAmountsButNotCapacity) {
  GameData* gd = MakeGameData();
  MakeMenu();  // its Awake loads the progress into the live GameData
  EXPECT_EQ(gd->currEnergy, 15);
  EXPECT_EQ(gd->totalBlackGoo, 12);
  EXPECT_EQ(gd->buyEnergyAmount, 3);
  EXPECT_EQ(gd->deductEnergyAmount, 5);
  EXPECT_EQ(gd->buyGooAmount, 7);
  EXPECT_EQ(gd->totalEnergyRange, 20) << "never copied from the menu";
  EXPECT_EQ(gd->defaultBlackGoo, 20) << "never copied from the menu";
}

TEST_F(GameDataTest, StoredValuesWinOverDefaults) {
  store_->SetInt("CurrEnergy", 3);
  store_->SetInt("TotalBlackGoo", 41);
  store_->SetInt("CompleteLevels", 6);
  GameData* gd = MakeGameData();
  MakeMenu();
  EXPECT_EQ(gd->currEnergy, 3);
  EXPECT_EQ(gd->totalBlackGoo, 41);
  EXPECT_EQ(gd->completeLevels, 6);
}

// Each row stores one key and leaves the other two absent, so those give the menu's 15 and 12 and
// zero levels. For example, 99 energy becomes 15, the menu's capacity, though GameData's own
// totalEnergyRange is still 20. Rows exactly at a limit, such as 15 or 9999, must load without an
// error line.
TEST_F(GameDataTest, StoredValuesOutOfRangeAreBroughtIntoRangeWithOneLineEach) {
  struct Case {
    const char* key;
    int stored;
    int energy, goo, levels;  // what InitGameData gives
    bool clamped;
  };
  // The menu's capacity is 15; goo stops at 9999; completed levels at levelRange (20).
  const Case cases[] = {
      {"CurrEnergy", -4, 0, 12, 0, true},
      {"CurrEnergy", 99, 15, 12, 0, true},
      {"CurrEnergy", 15, 15, 12, 0, false},
      {"TotalBlackGoo", -1, 15, 0, 0, true},
      {"TotalBlackGoo", 2147483647, 15, 9999, 0, true},
      {"TotalBlackGoo", 9999, 15, 9999, 0, false},
      {"CompleteLevels", 21, 15, 12, 20, true},
      {"CompleteLevels", -2147483647 - 1, 15, 12, 0, true},
      {"CompleteLevels", 20, 15, 12, 20, false},
  };
  GameData* gd = MakeGameData();
  MakeMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    // The rows share one GameData and one menu, so store and log are emptied to keep a row from
    // seeing the one before it.
    store_->DeleteAll();
    store_->SetInt(c.key, c.stored);
    engine::Log::ClearMemory();
    gd->InitGameData();
    EXPECT_EQ(gd->currEnergy, c.energy);
    EXPECT_EQ(gd->totalBlackGoo, c.goo);
    EXPECT_EQ(gd->completeLevels, c.levels);
    int lines = 0;
    for (const auto& l : engine::Log::Lines()) lines += l.isError && l.text.find(c.key) != std::string::npos;
    EXPECT_EQ(lines, c.clamped ? 1 : 0);
    EXPECT_EQ(store_->GetInt(c.key, 0), c.stored)
        << "the store keeps its value until the game writes the key";
  }
}

// A value of the wrong kind is dropped as a whole: 12abc does not load as 12, nor the float 3.5 as
// 3. Without a menu the fallbacks are GameData's own 20, 20 and 0.
TEST_F(GameDataTest, TextStoredWhereANumberBelongsReadsAsTheDefault) {
  store_->SetString("CurrEnergy", "full");
  store_->SetString("TotalBlackGoo", "12abc");
  store_->SetFloat("CompleteLevels", 3.5f);
  GameData* gd = MakeGameData();
  gd->InitGameData();
  EXPECT_EQ(gd->currEnergy, 20);
  EXPECT_EQ(gd->totalBlackGoo, 20);
  EXPECT_EQ(gd->completeLevels, 0);
}

TEST_F(GameDataTest, SecondInstanceIsDiscardedAndFirstKeepsItsValues) {
  GameData* first = MakeGameData("first");
  first->totalBlackGoo = 33;
  engine::Ref<GameObject> firstObject(first->gameObject());
  GameData* second = MakeGameData("second");
  engine::Ref<GameObject> secondObject(second->gameObject());
  // The copy can still be used here; its removal is checked after a frame has run.
  second->totalBlackGoo = 1;
  second->InitGameData();  // a copy's load must not disturb the live instance
  Frames(1);
  EXPECT_FALSE(secondObject);
  ASSERT_TRUE(firstObject);
  EXPECT_EQ(GameData::GD.Get(), first);
  EXPECT_EQ(first->totalBlackGoo, 33);
  EXPECT_EQ(first->gameObject()->scene(), &engine_->dontDestroyScene());
}

TEST_F(GameDataTest, GameDataSurvivesASceneChange) {
  engine::Project& p = engine_->mutableProject();
  (void)p;
  GameData* gd = MakeGameData();
  // Set in memory and not in the store, so finding 7 after the load shows that the object itself
  // lived on.
  gd->currentLevel = 7;
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneFileNow(std::string(GOO_TEST_DATA_DIR) + "/scenes/empty.json", &error))
      << error;
  ASSERT_TRUE(GameData::GD);
  EXPECT_EQ(GameData::GD->currentLevel, 7);
}

TEST(StorageKeys, EveryKeyIsDistinctAndOnlyTheClockKeysEndInABlank) {
  std::set<std::string_view> seen;
  std::vector<std::string_view> blankEnded;
  for (const auto& k : keys::kAll) {
    EXPECT_TRUE(seen.insert(k.key).second) << k.key;
    if (k.key.ends_with(' ')) blankEnded.push_back(k.key);
  }
  // Comparing vectors covers order too, so this also pins the order of the two keys in kAll.
  EXPECT_EQ(blankEnded, (std::vector<std::string_view>{"timeInSec ", "LeavingTime "}));
  EXPECT_EQ(Constant::rateURL, "RateURL");
  EXPECT_EQ(Constant::Andriod_UAds, "Andriod_UAds");
}

TEST_F(GameDataTest, BlankEndedKeysAndFirstVisitKeysDoNotDisturbEachOther) {
  EXPECT_EQ(keys::LevelLoadedFirstTimeKey(2), "LevelLoadedFirstTime2");
  EXPECT_EQ(keys::LevelLoadedFirstTimeKey(12), "LevelLoadedFirstTime12");
  engine::PlayerPrefs::SetInt(keys::LevelLoadedFirstTimeKey(2), 1);
  engine::PlayerPrefs::SetInt(keys::timeInSec, 5);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::LevelLoadedFirstTimeKey(12), 0), 0);
  // The name without its trailing blank is a different key, so it gives the fallback 0 while the
  // blank-ended one holds 5.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("timeInSec", 0), 0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("timeInSec ", 0), 5);
  engine::PlayerPrefs::SetInt(keys::LevelLoadedFirstTimeKey(12), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(keys::LevelLoadedFirstTimeKey(2), 0), 1);
}

// SetPlayerPref parses the text by the row's type and writes a number only when the whole text is
// valid: blanks around -7 are allowed, 4.2 is no int, and 99999999999 exceeds the int range.
TEST_F(GameDataTest, SetPlayerPrefWritesParsedValuesAndRefusesBadNumbers) {
  struct Case {
    DataType type;
    std::string value;
    bool written;
  };
  const Case cases[] = {
      {DataType::int_, "42", true},     {DataType::int_, " -7 ", true},
      {DataType::int_, "4.2", false},   {DataType::int_, "12abc", false},
      {DataType::int_, "", false},      {DataType::int_, "99999999999", false},
      {DataType::float_, "2.5", true},  {DataType::float_, "1e3", true},
      {DataType::float_, "two", false}, {DataType::string_, "any text", true},
      {DataType::None, "5", false},
  };
  auto* pref = engine::CreateGameObject("pref")->AddComponent<PlayerPref>();
  int i = 0;
  for (const Case& c : cases) {
    // The row index names the key, so the checks after the loop count rows from 0: k1 is the -7
    // row, k6 the 2.5 and k9 the free text. A row inserted higher up shifts them.
    std::string key = "k" + std::to_string(i++);
    pref->playerPrefSetting = {key, c.value, c.type};
    engine::Log::ClearMemory();
    pref->SetPlayerPref();
    EXPECT_EQ(store_->HasKey(key), c.written) << c.value;
    bool logged = LogContains("nothing written");
    // DataType::None also writes nothing, but without this log line.
    EXPECT_EQ(logged, !c.written && c.type != DataType::None) << c.value;
  }
  EXPECT_EQ(store_->GetInt("k0", 0), 42);
  EXPECT_EQ(store_->GetInt("k1", 0), -7);
  EXPECT_FLOAT_EQ(store_->GetFloat("k6", 0), 2.5f);
  EXPECT_EQ(store_->GetString("k9", ""), "any text");
}

TEST(BooleanParserTest, ConversionsFollowTheirOwnRules) {
  EXPECT_TRUE(BooleanParser::BoolParse(1));
  EXPECT_FALSE(BooleanParser::BoolParse(2)) << "unlike store flags, only 1 is true";
  EXPECT_FALSE(BooleanParser::BoolParse(0));
  EXPECT_EQ(BooleanParser::IntParse(true), 1);
  EXPECT_EQ(BooleanParser::IntParse(false), 0);
  EXPECT_EQ(BooleanParser::NotBool(true), 0);
  EXPECT_EQ(BooleanParser::NotBool(false), 1);
  EXPECT_EQ(BooleanParser::NotBool(1), 0);
  EXPECT_EQ(BooleanParser::NotBool(2), 1);
  // IsFlagSet takes 2 as set while BoolParse(2) is false and NotBool(2) is 1, so the two are not
  // interchangeable for stored numbers.
  EXPECT_TRUE(keys::IsFlagSet(2));
}

}  // namespace
}  // namespace goo
