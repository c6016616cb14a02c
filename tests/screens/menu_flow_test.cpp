/*
 * These tests drive the game's menu through the engine as a player would: a scene written as JSON
 * is loaded, keys and buttons are pressed, frames are stepped, and the results are read back. What
 * they check is which objects are active, what the preferences hold, which links were opened and
 * which scene is current. Preferences written before a load act as the player's saved progress.
 * The canvas and the game data are reached through the static references MC and GD, so a test has
 * to load the menu before it uses either.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/constant.h"
#include "core/game_components.h"
#include "core/storage_keys.h"
#include "economy/goo_time_reward.h"
#include "platform/input.h"
#include "platform/player_prefs.h"
#include "platform/services/application.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace goo {
namespace {

using engine::GameObject;
using engine::PlayerPrefs::GetInt;
using engine::PlayerPrefs::SetInt;
using engine::PlayerPrefs::SetString;

// Build list: 0 splash, 1 menu, 2..5 levels 1..4, 6 the loading scene.
constexpr int kMenu = 1;
constexpr int kLoading = 6;

// The menu as its scene wires it, with a level button for a pass of four levels. The deduct
// animation's end calls the canvas's after effect, the step the animation hook takes in the menu.
constexpr const char* kMenuScene = R"({"objects": [
 {"id": "gameData", "name": "GameData", "components": [{"type": "GameData"}]},
 {"id": "canvas", "name": "Canvas", "components": [{"type": "MenuCanvasManager", "settings": {
   "mainMenu": {"ref": "main"}, "ratePopUp": {"ref": "rate"}, "quitPopUp": {"ref": "quit"},
   "levelSelection": {"ref": "selection"}, "_HUD": {"ref": "hud"}, "energySystem": {"ref": "energy"},
   "gooTimeReward": {"ref": "goo"}, "gameData": {"ref": "gameData"}, "fadeEffect": {"ref": "fade"},
   "buyGooPopUp": {"ref": "buyGoo"}, "buyEnergyPopUp": {"ref": "buyEnergy"}, "AwayGORewardPopUp": {"ref": "away"}}}],
  "children": [
   {"id": "main", "name": "MainPanel", "components": [{"type": "MainMenu"}]},
   {"id": "selection", "name": "LevelSelection", "active": false, "components": [{"type": "LevelSelection"}],
    "children": [{"id": "levelButton", "name": "LevelButton", "components": [
      {"type": "LevelButton", "settings": {"totalLevel": 4}},
      {"type": "Button", "settings": {"onClick": [{"target": {"ref": "levelButton"}, "component": "LevelButton",
                                                   "method": "ButtonClick"}]}}]}]},
   {"id": "rate", "name": "RatePopUp", "active": false, "components": [{"type": "RatePopUp"}]},
   {"id": "quit", "name": "QuitPopUp", "active": false, "components": [{"type": "QuitPopUp"}]},
   {"id": "buyEnergy", "name": "BuyEnergyPopUp", "active": false},
   {"id": "buyGoo", "name": "BuyGooPopUp", "active": false},
   {"id": "away", "name": "AwayRewardPopUp", "active": false},
   {"id": "hud", "name": "HUD", "components": [{"type": "HUD", "settings": {
     "quitSprite": "quit_icon", "backSprite": "back_icon", "backButtonImage": {"ref": "backImage"}}}],
    "children": [{"id": "backImage", "name": "BackButton", "components": [{"type": "Image"}]}]},
   {"id": "energy", "name": "EnergyPanel", "components": [{"type": "EnergySystem", "settings": {
     "totalEnergyRange": 20, "deductEnergyAmount": 4, "buyEnergyAmount": 3,
     "deductEnergy": {"ref": "deduct"}, "deductEnergyUI": {"ref": "deductText"}}}],
    "children": [
     {"id": "deductText", "name": "DeductText", "components": [{"type": "Text"}]},
     {"id": "deduct", "name": "Deduct", "active": false, "components": [{"type": "Animation", "settings": {
       "clips": [{"name": "deduct", "duration": 0.5, "events": [{"time": 0.5, "event": [
         {"target": {"ref": "canvas"}, "component": "MenuCanvasManager", "method": "AfterEffectManager"}]}]}]}}]}]},
   {"id": "goo", "name": "GooStore", "components": [{"type": "GooTimeReward", "settings": {
     "defaultBlackGoo": 12, "buyGooAmount": 6}}]},
   {"id": "fade", "name": "Fade", "components": [{"type": "FadeEffect", "settings": {"fadeImage": {"ref": "fadeImage"}}}],
    "children": [{"id": "fadeImage", "name": "FadeImage", "active": false, "components": [{"type": "Image"}]}]},
   {"id": "rater", "name": "RateUsManager", "components": [{"type": "RateUsManager", "settings": {
     "ratePopUp": {"ref": "rate"}}}]}]}]})";

// Gives the tests a seven-scene build whose menu is kMenuScene, plus helpers that find objects by
// their path under the canvas. The checks are EXPECTs inside the helpers, so a failed one is
// reported and the test carries on.
class MenuFlowTest : public testing_support::BuildTest {
 protected:
  // The base fixture goes first because engine_ is used further down, and the component types are
  // registered before a load because the scene text names them by type.
  void SetUp() override {
    BuildTest::SetUp();
    RegisterGameComponents();
    // A scene's position in this list is its build index, so the order must agree with kMenu and
    // kLoading: "menu" is at 1, "level1" at 2 and "loading" at 6. Adding a scene in the middle
    // shifts the level targets that the tests below expect.
    UseBuild({"splash", "menu", "level1", "level2", "level3", "level4", "loading"}, {{"menu", kMenuScene}});
    engine_->SetInput(&engine::Pointer::Instance());
    ResetHost();
  }
  void TearDown() override {
    ResetHost();
    BuildTest::TearDown();
  }
  // The keyboard, pointer, opened links and quit request are shared by the whole process and not
  // owned by the engine of one test. Resetting them before and after keeps a pressed key or a
  // pending quit from reaching the next test.
  static void ResetHost() {
    engine::Keyboard::Instance().Reset();
    engine::Pointer::Instance().Reset();
    engine::Application::ClearOpenedUrls();
    engine::Application::ResetQuit();
  }

  // Loads the menu scene at once; its first frame has not run yet.
  MenuCanvasManager* LoadMenu() {
    std::string error;
    EXPECT_TRUE(engine_->LoadSceneNow(kMenu, &error)) << error;
    // The canvas is taken from the static reference that the load has set, not searched for by
    // path. A second load in the same test therefore gives a new canvas, and pointers kept from
    // the earlier menu must not be used.
    return MenuCanvasManager::MC.Get();
  }
  GameObject* Obj(const std::string& name) const {
    // Names are paths below Canvas, such as "HUD/BackButton". GameData sits beside the canvas in
    // the scene, so it can't be reached this way. An unknown name is reported and comes back as
    // null, so callers pass names that exist in kMenuScene.
    GameObject* o = engine_->FindByPath("Canvas/" + name);
    EXPECT_NE(o, nullptr) << name;
    return o;
  }
  // Asks for the object's own active flag, so a panel and something inside it need separate
  // checks.
  bool Shown(const std::string& name) const { return Obj(name)->activeSelf(); }
  void PressBack() {
    // Escape stands for the phone's back key. The key is not released here: one more call counts
    // as a new press, while further frames without a call do not repeat it. The single frame gives
    // the menu its chance to react.
    engine::Keyboard::Instance().Press(engine::KeyCode::Escape);
    Frames(1);
  }
  int ActiveScene() const { return engine::SceneManager::GetActiveScene().buildIndex; }
  int ErrorsContaining(const std::string& text) const {
    int n = 0;
    // Each matching error line adds one, because the condition converts to 0 or 1. The count
    // covers the whole log memory, so tests that expect an exact number clear it first.
    for (const auto& l : engine::Log::Lines()) n += l.isError && l.text.find(text) != std::string::npos;
    return n;
  }
  const std::string& BackPicture() const {
    return Obj("HUD/BackButton")->GetComponent<engine::Image>()->sprite.name();
  }
};

// ---- the canvas ------------------------------------------------------------------------------------

TEST_F(MenuFlowTest, CanvasLoadsTheProgressWithTheMenuSettingsAndOpensWithTheFade) {
  // Saved progress has to be in place before the load, since the canvas reads it while loading.
  // Energy and goo are left unset, which is why the defaults from the scene's settings, 20 and 12,
  // show up below.
  SetInt(keys::CompleteLevels, 3);
  MenuCanvasManager* mc = LoadMenu();
  ASSERT_NE(mc, nullptr);
  GameData* gd = GameData::GD.Get();
  ASSERT_EQ(gd, mc->gameData.Get());
  EXPECT_EQ(gd->currEnergy, 20) << "full energy from the panel's capacity";
  EXPECT_EQ(gd->totalBlackGoo, 12) << "the goo store's default stock";
  EXPECT_EQ(gd->buyEnergyAmount, 3);
  EXPECT_EQ(gd->buyGooAmount, 6);
  EXPECT_EQ(gd->completeLevels, 3);

  Frames(1);
  EXPECT_TRUE(Shown("Fade/FadeImage")) << "the 2 s opening fade runs";
  // Counting 60 frames to the second, 1 + 110 frames is 1.85 s, still inside the 2 s fade. The
  // next 15 bring it to 2.1 s, just past its end.
  Frames(110);
  EXPECT_TRUE(Shown("Fade/FadeImage"));
  Frames(15);
  EXPECT_FALSE(Shown("Fade/FadeImage"));
}

// A later visit brings a copy of GameData, which is discarded; the run's live instance loads the
// store. A level left unfinished never stores what play did to its goo, so the in-memory count is
// not the player's stock any more.
TEST_F(MenuFlowTest, ALaterVisitLoadsTheStoreIntoTheLiveGameData) {
  LoadMenu();
  Frames(1);
  engine::Ref<GameData> live = GameData::GD;
  // Memory gets 77 and the store 80, so the value found after the second visit tells which of the
  // two won.
  live->totalBlackGoo = 77;
  SetInt(keys::TotalBlackGoo, 80);
  SetInt(keys::CompleteLevels, 2);
  MenuCanvasManager* mc = LoadMenu();
  // The frame lets the removal of the duplicate GameData finish. The canvas's reference pointed at
  // that duplicate, so it tests false afterwards, while GD still refers to the first instance.
  Frames(1);
  EXPECT_EQ(GameData::GD.Get(), live.Get());
  EXPECT_EQ(live->totalBlackGoo, 80);
  EXPECT_EQ(live->completeLevels, 2);
  EXPECT_EQ(live->buyGooAmount, 6) << "with the menu's settings";
  EXPECT_FALSE(mc->gameData) << "the scene's copy is gone";
}

TEST_F(MenuFlowTest, MissingReferencesAreLoggedAndTheMenuRuns) {
  MenuCanvasManager* mc = LoadMenu();
  Frames(1);
  engine::Log::ClearMemory();
  // With both references cleared, the two after effects that need them are run directly. Each has
  // to log its own error and return, without a crash.
  mc->energySystem = nullptr;
  mc->gooTimeReward = nullptr;
  mc->afterEffect = MenuCanvasManager::AfterEffect::EnergyCollected;
  mc->AfterEffectManager();
  mc->afterEffect = MenuCanvasManager::AfterEffect::GooCollected;
  mc->AfterEffectManager();
  EXPECT_EQ(ErrorsContaining("no energySystem"), 1);
  EXPECT_EQ(ErrorsContaining("no gooTimeReward"), 1);

  // Without an image the back button's picture is reported once, not every half second.
  Obj("HUD")->GetComponent<HUD>()->backButtonImage = nullptr;
  // 90 frames are about 1.5 s, long enough for several half-second refreshes of the picture, yet
  // the error may appear just once.
  Frames(90);
  EXPECT_EQ(ErrorsContaining("backButtonImage"), 1);

  // A menu whose canvas lacks the game data says so once and still starts.
  mc->gameData = nullptr;
  engine::Log::ClearMemory();
  // Awake is run again by hand on a canvas that is already awake, which reaches the
  // missing-reference path without a second scene. The canvas must still be the one in MC
  // afterwards.
  mc->Awake();
  EXPECT_EQ(ErrorsContaining("no gameData"), 1);
  EXPECT_EQ(MenuCanvasManager::MC.Get(), mc);
}

// ---- the back button -------------------------------------------------------------------------------

TEST_F(MenuFlowTest, BackOnTheMainPanelClosesTheRatePopUpThenTogglesQuit) {
  LoadMenu();
  Frames(1);
  // The popup is opened by hand because a first start does not offer it.
  Obj("RatePopUp")->SetActive(true);
  PressBack();
  EXPECT_FALSE(Shown("RatePopUp"));
  EXPECT_FALSE(Shown("QuitPopUp")) << "the first press closes only the rate-us popup";
  PressBack();
  EXPECT_TRUE(Shown("QuitPopUp"));
  PressBack();
  EXPECT_FALSE(Shown("QuitPopUp"));
  EXPECT_TRUE(Shown("MainPanel"));
  Frames(2);
  EXPECT_FALSE(Shown("QuitPopUp")) << "a held key is one press";
}

// One press closes what is on top, as a phone's back key does; the quit question comes only from the
// bare main panel. The away reward is claimed, not thrown away, when its popup is closed so.
TEST_F(MenuFlowTest, BackClosesThePopUpOnTopAndAsksToQuitOnlyFromTheBareMainPanel) {
  // One starting state and the result of a single back press. The popups in open are shown on top
  // of the main panel or the level selection, and closed lists what the press must hide.
  struct Case {
    const char* name;
    bool onSelection;
    std::vector<std::string> open;
    std::vector<std::string> closed;  // by the press
    bool quit;                        // shown after the press
  };
  const Case cases[] = {
      {"buy-energy over the main panel", false, {"BuyEnergyPopUp"}, {"BuyEnergyPopUp"}, false},
      {"buy-goo over the main panel", false, {"BuyGooPopUp"}, {"BuyGooPopUp"}, false},
      {"away reward over the main panel", false, {"AwayRewardPopUp"}, {"AwayRewardPopUp"}, false},
      {"rate-us over the main panel", false, {"RatePopUp"}, {"RatePopUp"}, false},
      {"the quit popup itself", false, {"QuitPopUp"}, {"QuitPopUp"}, false},
      {"the bare main panel", false, {}, {}, true},
      {"buy-energy over the selection", true, {"BuyEnergyPopUp"}, {"BuyEnergyPopUp"}, false},
      {"away reward over the selection", true, {"AwayRewardPopUp"}, {"AwayRewardPopUp"}, false},
      {"the bare selection", true, {}, {"LevelSelection"}, false},
  };
  const std::vector<std::string> all = {"BuyEnergyPopUp", "BuyGooPopUp", "AwayRewardPopUp",
                                        "RatePopUp",      "QuitPopUp",   "LevelSelection"};
  LoadMenu();
  Frames(1);
  GooTimeReward* goo = engine_->FindByPath("Canvas/GooStore")->GetComponent<GooTimeReward>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The menu is loaded once for all rows, so what the previous row left open is hidden first.
    // Play then moves to the level selection through the real code path where a row needs it.
    for (const std::string& name : all) Obj(name)->SetActive(false);
    Obj("MainPanel")->SetActive(true);
    if (c.onSelection) Obj("MainPanel")->GetComponent<MainMenu>()->Play();
    // A reward of 4 waits in every row, including those that don't open its popup. That way the
    // test also catches a press that claims the reward when it should not.
    goo->awayReward = 4;
    goo->isAwayRewardAvailable = true;
    // The stock is read afresh for each row because claims add up: starting from 12, the two
    // away-reward rows take it to 16 and then to 20.
    const int stock = GameData::GD->totalBlackGoo;
    for (const std::string& name : c.open) Obj(name)->SetActive(true);

    PressBack();
    for (const std::string& name : c.open)
      EXPECT_EQ(Shown(name), std::find(c.closed.begin(), c.closed.end(), name) == c.closed.end()) << name;
    EXPECT_EQ(Shown("QuitPopUp"), c.quit);
    // The selection survives if a popup lay over it to take the press. With buy-energy open both
    // lists have one entry, so it stays; for the bare selection open is empty, so the press closes
    // the selection itself.
    EXPECT_EQ(Shown("LevelSelection"), c.onSelection && c.open.size() == c.closed.size() && !c.open.empty());
    // Exactly one of the two panels is showing after any press.
    EXPECT_EQ(Shown("MainPanel"), !Shown("LevelSelection"));
    const bool claimed = std::find(c.closed.begin(), c.closed.end(), "AwayRewardPopUp") != c.closed.end();
    EXPECT_EQ(GameData::GD->totalBlackGoo, stock + (claimed ? 4 : 0));
    EXPECT_EQ(goo->isAwayRewardAvailable, !claimed);
  }
}

TEST_F(MenuFlowTest, BackClosesStackedPopUpsFromTheTopOneAPress) {
  LoadMenu();
  Frames(1);
  // Starting from the level selection gives five layers of behaviour to walk through: three
  // popups, the selection, and finally the quit question on the main panel.
  Obj("MainPanel")->GetComponent<MainMenu>()->Play();
  // Drawn in the order of the canvas: buy-energy, then buy-goo, then the away reward on top.
  Obj("BuyEnergyPopUp")->SetActive(true);
  Obj("BuyGooPopUp")->SetActive(true);
  Obj("AwayRewardPopUp")->SetActive(true);
  PressBack();
  EXPECT_FALSE(Shown("AwayRewardPopUp"));
  EXPECT_TRUE(Shown("BuyGooPopUp"));
  EXPECT_TRUE(Shown("BuyEnergyPopUp"));
  PressBack();
  EXPECT_FALSE(Shown("BuyGooPopUp"));
  EXPECT_TRUE(Shown("BuyEnergyPopUp"));
  PressBack();
  EXPECT_FALSE(Shown("BuyEnergyPopUp"));
  EXPECT_TRUE(Shown("LevelSelection"));
  PressBack();
  EXPECT_FALSE(Shown("LevelSelection"));
  EXPECT_TRUE(Shown("MainPanel"));
  EXPECT_FALSE(Shown("QuitPopUp"));
  PressBack();
  EXPECT_TRUE(Shown("QuitPopUp"));
}

TEST_F(MenuFlowTest, BackButtonPictureFollowsThePanelWithinHalfASecond) {
  LoadMenu();
  Frames(1);
  EXPECT_EQ(BackPicture(), "quit_icon");
  Obj("MainPanel")->GetComponent<MainMenu>()->Play();
  // The HUD refreshes the picture on a half-second timer, not when the panel changes. 31 frames
  // are just over the 30 that half a second takes.
  Frames(31);
  EXPECT_EQ(BackPicture(), "back_icon");
  PressBack();
  // The press has already run one frame, so these 30 make 31 again.
  Frames(30);
  EXPECT_EQ(BackPicture(), "quit_icon");
}

// ---- buttons of the panels and popups --------------------------------------------------------------

TEST_F(MenuFlowTest, MainPanelOpensItsLinksAndPanels) {
  LoadMenu();
  Frames(1);
  MainMenu* menu = Obj("MainPanel")->GetComponent<MainMenu>();
  menu->Social();
  menu->PP();
  menu->MoreGames();
  // The expected links come from Constant, so changing an address there does not break the test.
  // The list is compared in order, which ties each button to its own link.
  EXPECT_EQ(engine::Application::OpenedUrls(),
            (std::vector<std::string>{Constant::SocialPage(), Constant::PP(), Constant::AndroidMoreGame()}));

  menu->RateUsButton();
  EXPECT_TRUE(Shown("RatePopUp")) << "shown on request even without a stored rating link";
  Obj("RatePopUp")->GetComponent<RatePopUp>()->Late();
  EXPECT_FALSE(Shown("RatePopUp"));

  menu->Play();
  EXPECT_FALSE(Shown("MainPanel"));
  EXPECT_TRUE(Shown("LevelSelection"));
}

TEST_F(MenuFlowTest, RewardPopUpsOpenAndCloseByName) {
  LoadMenu();
  Frames(1);
  HUD* hud = Obj("HUD")->GetComponent<HUD>();
  hud->RewardPopUp("Energy");
  hud->RewardPopUp("Goo");
  // The lower-case name is sent while both popups are open, and both must still be open after it.
  hud->RewardPopUp("energy");
  EXPECT_TRUE(Shown("BuyEnergyPopUp"));
  EXPECT_TRUE(Shown("BuyGooPopUp"));
  hud->CloseRewardPopUp("Goo");
  EXPECT_TRUE(Shown("BuyEnergyPopUp"));
  EXPECT_FALSE(Shown("BuyGooPopUp"));
  hud->CloseRewardPopUp("Energy");
  EXPECT_FALSE(Shown("BuyEnergyPopUp"));
}

TEST_F(MenuFlowTest, QuitPopUpQuitsOrCloses) {
  LoadMenu();
  Frames(1);
  Obj("QuitPopUp")->SetActive(true);
  QuitPopUp* quit = Obj("QuitPopUp")->GetComponent<QuitPopUp>();
  // Declining comes first, because a quit request stays set once made and would hide a wrong
  // request from this button.
  quit->AppDontQuit();
  EXPECT_FALSE(Shown("QuitPopUp"));
  EXPECT_FALSE(engine::Application::QuitRequested());
  quit->AppQuit();
  EXPECT_TRUE(engine::Application::QuitRequested());
}

// ---- the rating rule -------------------------------------------------------------------------------

TEST_F(MenuFlowTest, RatingIsOfferedFromTheSecondStartUntilThePlayerRates) {
  // The link is stored before the load because the offer is decided while the menu loads; no frame
  // is run before the checks. Each load in this test counts as one start of the game.
  SetString(keys::RateURL, "https://example.com/rate-goo");
  LoadMenu();
  EXPECT_EQ(GetInt(keys::GameStartCount), 1);
  EXPECT_FALSE(Shown("RatePopUp")) << "never on the first start";

  LoadMenu();
  EXPECT_EQ(GetInt(keys::GameStartCount), 2);
  ASSERT_TRUE(Shown("RatePopUp"));
  Obj("RatePopUp")->GetComponent<RatePopUp>()->RateUs();
  EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{"https://example.com/rate-goo"});
  EXPECT_EQ(GetInt(keys::IsRated), 1);
  EXPECT_TRUE(Shown("RatePopUp")) << "the popup stays open after rating";

  // Two more starts with the link still stored show that the rated flag, and not a missing link,
  // is what holds the offer back.
  for (int start = 3; start <= 4; ++start) {
    LoadMenu();
    EXPECT_EQ(GetInt(keys::GameStartCount), start);
    EXPECT_FALSE(Shown("RatePopUp")) << "rated once: never again";
  }
}

TEST_F(MenuFlowTest, RatingNeedsAStoredLinkAndRatingWithoutOneStillCounts) {
  // Stored values before a start and whether that start must offer the rating. startsBefore
  // excludes the start being tested, so 1 means the second start.
  struct Case {
    const char* name;
    int startsBefore;
    int rated;
    const char* link;
    bool offered;
  };
  const Case cases[] = {
      {"second start, link, not rated", 1, 0, "https://example.com/r", true},
      {"second start, no link", 1, 0, "", false},
      {"tenth start, rated", 9, 1, "https://example.com/r", false},
      {"garbage rated flag counts as rated", 9, 5, "https://example.com/r", false},
      {"count at the top of the range stays there", 2147483647, 0, "https://example.com/r", true},
  };
  for (const Case& c : cases) {
    SetInt(keys::GameStartCount, c.startsBefore);
    SetInt(keys::IsRated, c.rated);
    SetString(keys::RateURL, c.link);
    LoadMenu();
    EXPECT_EQ(Shown("RatePopUp"), c.offered) << c.name;
    // At 2147483647, the largest int, one more start would overflow to a negative count. Checking
    // that the count never drops covers that row as well as the ordinary ones.
    EXPECT_GE(GetInt(keys::GameStartCount), c.startsBefore) << c.name;
  }

  // Without a link the rate button hands the empty text to the opener, which refuses it; the game
  // counts as rated all the same.
  SetInt(keys::IsRated, 0);
  SetString(keys::RateURL, "");
  engine::Log::ClearMemory();
  Obj("RatePopUp")->GetComponent<RatePopUp>()->RateUs();
  EXPECT_TRUE(engine::Application::OpenedUrls().empty());
  EXPECT_EQ(GetInt(keys::IsRated), 1);
}

// ---- starting a level ------------------------------------------------------------------------------

TEST_F(MenuFlowTest, LevelButtonPaysThenLoadsTheNextLevelThroughTheLoadingScene) {
  SetInt(keys::CompleteLevels, 3);
  MenuCanvasManager* mc = LoadMenu();
  Frames(1);
  mc->mainMenu->Play();
  engine::Button* button =
      engine_->FindByPath("Canvas/LevelSelection/LevelButton")->GetComponent<engine::Button>();
  // Clicking the engine's Button runs the onClick wiring from the scene, so the test covers the
  // connection to LevelButton as well as the method itself.
  button->Click();
  // The price of 4 is taken from the full 20 and stored at once, before the animation has ended.
  EXPECT_EQ(GameData::GD->currEnergy, 16);
  EXPECT_EQ(GetInt(keys::CurrEnergy), 16);
  EXPECT_EQ(mc->afterEffect, MenuCanvasManager::AfterEffect::LevelSelected);
  EXPECT_TRUE(Shown("EnergyPanel/Deduct")) << "the deduct animation plays";
  EXPECT_EQ(ActiveScene(), kMenu) << "nothing loads before the animation ends";
  // The second tap falls inside the half-second animation. If it were paid too, the stored energy
  // would be 12.
  Frames(5);
  button->Click();  // a second tap while the paid start is pending
  EXPECT_EQ(GetInt(keys::CurrEnergy), 16) << "one level start is paid once";

  // Together with the 5 frames above this makes 32, just past the 30 of the animation. Its end
  // event calls AfterEffectManager, which acts on the LevelSelected effect set by the click.
  Frames(27);  // the half-second animation ends; its end loads the loading scene
  // With three levels completed the next is level 4, and the index is the completed count plus 2,
  // since the splash and menu scenes come first.
  EXPECT_EQ(GetInt(keys::LoadedSceneIndex), 5) << "level 4 is build index 5";
  // Starting a level does not count it as completed.
  EXPECT_EQ(GetInt(keys::CompleteLevels), 3);
  EXPECT_EQ(ActiveScene(), kLoading);
}

TEST_F(MenuFlowTest, LevelStartTargets) {
  // A saved count and pass length, with the build index that must be handed to the loading scene,
  // the count that must be stored afterwards, and whether an error is expected.
  struct Case {
    const char* name;
    int totalLevel;
    int completed;
    int target;
    int storedCompleted;
    bool logged;
  };
  const Case cases[] = {
      {"nothing completed plays level 1", 4, 0, 2, 0, false},
      {"three completed plays level 4", 4, 3, 5, 3, false},
      {"a finished pass starts again at level 1", 4, 4, 2, 0, false},
      {"a garbage count past the pass starts again", 4, 99, 2, 0, true},
      {"a negative count starts again", 4, -3, 2, 0, true},
      {"a pass longer than the build goes to the menu", 20, 4, kMenu, 4, true},
  };
  for (const Case& c : cases) {
    // The previous row ended in the loading scene, so the menu has to be loaded again.
    MenuCanvasManager* mc = LoadMenu();
    Frames(1);
    // The run's GameData outlives the menu, so later visits keep its counts rather than the store's.
    SetInt(keys::CompleteLevels, c.completed);
    GameData::GD->completeLevels = c.completed;
    // Refilled for each row: at 4 a start, five starts would use up the 20 and the sixth row could
    // be refused for lack of energy.
    GameData::GD->currEnergy = 20;
    engine::Log::ClearMemory();
    LevelButton* button =
        engine_->FindByPath("Canvas/LevelSelection/LevelButton")->GetComponent<LevelButton>();
    // In the last row the pass is 20 levels long while the build has four. Four completed would
    // mean level 5 at index 6, which is the loading scene, so the menu at 1 is the target and the
    // count of 4 is kept.
    button->totalLevel = c.totalLevel;
    button->ButtonClick();
    mc->AfterEffectManager();  // as the end of the deduct animation does
    Frames(1);
    EXPECT_EQ(ActiveScene(), kLoading) << c.name;
    EXPECT_EQ(GetInt(keys::LoadedSceneIndex), c.target) << c.name;
    EXPECT_EQ(GetInt(keys::CompleteLevels), c.storedCompleted) << c.name;
    EXPECT_EQ(ErrorsContaining("completed levels") > 0, c.logged) << c.name;
  }
}

TEST_F(MenuFlowTest, TooLittleEnergyOpensTheBuyPopUpAndTakesNothing) {
  // One less than the price of 4, the highest amount that must be refused.
  SetInt(keys::CurrEnergy, 3);
  SetInt(keys::CompleteLevels, 2);
  MenuCanvasManager* mc = LoadMenu();
  Frames(1);
  mc->mainMenu->Play();
  engine_->FindByPath("Canvas/LevelSelection/LevelButton")->GetComponent<LevelButton>()->ButtonClick();
  EXPECT_TRUE(Shown("BuyEnergyPopUp"));
  EXPECT_EQ(GameData::GD->currEnergy, 3);
  EXPECT_EQ(GetInt(keys::CurrEnergy), 3);
  EXPECT_EQ(mc->afterEffect, MenuCanvasManager::AfterEffect::None);
  EXPECT_FALSE(Shown("EnergyPanel/Deduct"));
  // About a second, twice the length of the deduct animation, so a level start that had slipped
  // through would have changed the scene by now.
  Frames(60);
  EXPECT_EQ(ActiveScene(), kMenu);

  // The back button closes the offer and leaves the player on the level selection.
  PressBack();
  EXPECT_FALSE(Shown("BuyEnergyPopUp"));
  EXPECT_TRUE(Shown("LevelSelection"));
}

}  // namespace
}  // namespace goo
