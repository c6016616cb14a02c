/*
 * Drives a CanvasManager on live engine objects and reads the outcome back from its fields, the
 * shared GameData and the log. The fixture supplies only the data object, the canvas and the goo
 * counter; a test adds the popup, buttons, collector or router it needs, so whatever it leaves out
 * is missing for the canvas too. Many checks rest on log lines, so the log memory is cleared
 * before a step whose messages must not be mixed up with earlier ones.
 */
#include "screens/canvas_manager.h"

#include <gtest/gtest.h>

#include "core/game_components.h"
#include "platform/services/application.h"
#include "play/game_types.h"
#include "support/engine_fixture.h"

namespace goo {
namespace {

class CanvasManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterGameComponents();
    gd_ = engine::CreateGameObject("GameData")->AddComponent<GameData>();
    cm_ = engine::CreateGameObject("Canvas")->AddComponent<CanvasManager>();
    // The counter is wired by hand because no scene file is loaded here; the collector, buttons
    // and popups stay unset until a test assigns them.
    cm_->currGoo = engine::CreateGameObject("Goo", cm_->transform())->AddComponent<engine::Text>();
  }
  // Both components belong to their game objects, so the fixture never deletes them.
  GameData* gd_ = nullptr;
  CanvasManager* cm_ = nullptr;
};

TEST_F(CanvasManagerTest, GooCounterShowsAtLeastTwoDigits) {
  // Padding applies to the digits and leaves the sign out: 5 shows as "05" and -5 as "-05", while
  // 123 is not cut.
  const std::pair<int, const char*> cases[] = {{0, "00"},  {5, "05"},    {7, "07"},
                                               {42, "42"}, {123, "123"}, {-5, "-05"}};
  for (const auto& [goo, shown] : cases) {
    gd_->totalBlackGoo = goo;
    cm_->UpdateGoo();
    EXPECT_EQ(cm_->currGoo->text, shown) << goo;
  }
}

// A second canvas takes over CM as soon as it is added. When it is destroyed CM becomes empty and
// does not fall back to the first canvas, although that one still exists.
TEST_F(CanvasManagerTest, TheLatestCanvasIsTheInstanceUntilItGoes) {
  EXPECT_EQ(CanvasManager::CM.Get(), cm_);
  auto* second = engine::CreateGameObject("Canvas2")->AddComponent<CanvasManager>();
  EXPECT_EQ(CanvasManager::CM.Get(), second);
  engine::Destroy(second->gameObject());
  Frames(1);
  EXPECT_FALSE(CanvasManager::CM);
}

TEST_F(CanvasManagerTest, MissingCounterIsReportedOnceAndGooFinishedShowsTheBuyPopup) {
  cm_->currGoo = nullptr;
  cm_->UpdateGoo();
  // The second call meets the same missing counter and must add no line, so the loop below, which
  // adds 1 for each error naming currGoo, ends at 1.
  cm_->UpdateGoo();
  int lines = 0;
  for (const auto& l : engine::Log::Lines())
    lines += l.isError && l.text.find("currGoo") != std::string::npos;
  EXPECT_EQ(lines, 1);

  engine::GameObject* popup = engine::CreateGameObject("BuyGoo");
  // Hidden first, so that only GooFinished can account for the popup being active at the end.
  popup->SetActive(false);
  cm_->buyGooPopUp = popup;
  cm_->GooFinished();
  EXPECT_TRUE(popup->activeSelf());
}

// Runs the body with the development-editor flag set as given, and puts the process's flag back.
template <class F>
void WithEditorFlag(bool editor, F body) {
  // Configure takes a whole config, so the data path and platform are copied from the running
  // application and only the editor flag differs.
  engine::AppConfig config;
  config.dataPath = engine::Application::persistentDataPath();
  config.platform = engine::Application::platform();
  config.developmentMode = editor;
  engine::Application::Configure(config);
  body();
  // The flag ends as false whatever it was on entry, so a caller must not count on an outer true
  // surviving.
  config.developmentMode = false;
  engine::Application::Configure(config);
}

// A watch-video button records the purchase in the router when there is one; only the development
// editor grants the reward at once, router or not.
TEST_F(CanvasManagerTest, WatchButtonsRecordThePurchaseAndTheEditorGrantsItAtOnce) {
  using Effect = CanvasManager::AfterEffect;
  using Reward = AdRewardManager::RewardType;
  // With a collector set, a reward does not take the branch for a missing one, which has its own
  // test below.
  cm_->collector = engine::CreateGameObject("Collector", cm_->transform())->AddComponent<Collector>();
  cm_->buygooButton = engine::CreateGameObject("WatchGoo", cm_->transform())->AddComponent<engine::Button>();
  cm_->buyEnergyButton =
      engine::CreateGameObject("WatchEnergy", cm_->transform())->AddComponent<engine::Button>();
  struct Case {
    bool goo;
    bool router;
    bool editor;
  };
  // The rows cover all eight combinations of goo or energy, router or none, and editor or not.
  for (const Case& c : {Case{true, true, false}, Case{true, false, false}, Case{true, false, true},
                        Case{true, true, true}, Case{false, true, false}, Case{false, false, false},
                        Case{false, false, true}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << (c.goo ? "goo" : "energy") << " router " << c.router << " editor "
                                    << c.editor);
    // One canvas serves every row, and an editor row leaves its effect set and its button
    // disabled, so these are put back before each press.
    cm_->afterEffect = Effect::None;
    cm_->buygooButton->SetInteractable(true);
    cm_->buyEnergyButton->SetInteractable(true);
    AdRewardManager* rm =
        c.router ? engine::CreateGameObject("Router")->AddComponent<AdRewardManager>() : nullptr;
    engine::Log::ClearMemory();
    WithEditorFlag(c.editor, [&] { c.goo ? cm_->BuyGooButton() : cm_->BuyEnergyButton(); });
    if (rm) {
      EXPECT_EQ(rm->canvasManager.Get(), cm_);
      EXPECT_EQ(rm->rewardType, c.goo ? Reward::BuyGoo : Reward::BuyEnergy);
    }
    // The complaint is expected only when nothing can handle the press: without a router the
    // editor still grants the reward, so that row logs nothing.
    EXPECT_EQ(LogContains("no reward router"), !c.router && !c.editor);
    const Effect granted = c.goo ? Effect::GooCollected : Effect::EnergyCollected;
    EXPECT_EQ(cm_->afterEffect, c.editor ? granted : Effect::None);
    engine::Button* watch = c.goo ? cm_->buygooButton.Get() : cm_->buyEnergyButton.Get();
    EXPECT_EQ(watch->interactable, !c.editor) << "a granted purchase is not offered again";
    // The router must be gone before the next row, or a row meant to have none would still find
    // this one.
    if (rm) engine::Destroy(rm->gameObject());
    Frames(1);
  }
}

// A level missing a piece logs it and carries on: no crash, the rest of the step still happens.
TEST_F(CanvasManagerTest, MissingPiecesAreLoggedAndTheRestOfTheStepRuns) {
  engine::GameObject* buyGoo = engine::CreateGameObject("BuyGoo");
  cm_->buyGooPopUp = buyGoo;
  // No collector: the goo the video paid for is added at once and the purchase finishes.
  gd_->totalBlackGoo = 0;
  gd_->buyGooAmount = 3;
  // Without a collector the stock goes from 0 to 3, the value of buyGooAmount, within this call,
  // and the popup is closed as well.
  cm_->GooReward();
  EXPECT_TRUE(LogContains("no collector set; the bought goo is added at once"));
  EXPECT_EQ(cm_->afterEffect, CanvasManager::AfterEffect::GooCollected);
  EXPECT_EQ(gd_->totalBlackGoo, 3);
  EXPECT_FALSE(buyGoo->activeSelf());
  buyGoo->SetActive(true);

  // No GameManager and no spawner: the bought balls are reported lost, the popup still closes.
  cm_->afterEffect = CanvasManager::AfterEffect::GooCollected;
  engine::Log::ClearMemory();
  // Both messages are expected from one call, so the missing manager must not stop the spawner
  // check or the closing of the popup.
  cm_->AfterEffectManager();
  EXPECT_TRUE(LogContains("no GameManager"));
  EXPECT_TRUE(LogContains("no goo spawner"));
  EXPECT_FALSE(buyGoo->activeSelf());

  engine::Log::ClearMemory();
  buyGoo->SetActive(true);
  cm_->CloseBuyPopUp("Goo");
  EXPECT_FALSE(buyGoo->activeSelf());
  EXPECT_TRUE(LogContains("no GameManager"));
  cm_->CloseBuyPopUp("Energy");  // no popup, no panel, no manager
  buyGoo->SetActive(true);
  cm_->CloseBuyPopUp("goo");
  EXPECT_TRUE(buyGoo->activeSelf()) << "only the two exact names close a popup";
}

}  // namespace
}  // namespace goo
