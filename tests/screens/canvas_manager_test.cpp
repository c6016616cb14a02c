#include "screens/canvas_manager.h"

#include <gtest/gtest.h>

#include "core/game_components.h"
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
    cm_->currGoo = engine::CreateGameObject("Goo", cm_->transform())->AddComponent<engine::Text>();
  }
  GameData* gd_ = nullptr;
  CanvasManager* cm_ = nullptr;
};

TEST_F(CanvasManagerTest, GooCounterShowsAtLeastTwoDigits) {
  const std::pair<int, const char*> cases[] = {{0, "00"}, {5, "05"}, {7, "07"}, {42, "42"}, {123, "123"}, {-5, "-05"}};
  for (const auto& [goo, shown] : cases) {
    gd_->totalBlackGoo = goo;
    cm_->UpdateGoo();
    EXPECT_EQ(cm_->currGoo->text, shown) << goo;
  }
}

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
  cm_->UpdateGoo();
  int lines = 0;
  for (const auto& l : engine::Log::Lines()) lines += l.isError && l.text.find("currGoo") != std::string::npos;
  EXPECT_EQ(lines, 1);

  engine::GameObject* popup = engine::CreateGameObject("BuyGoo");
  popup->SetActive(false);
  cm_->buyGooPopUp = popup;
  cm_->GooFinished();
  EXPECT_TRUE(popup->activeSelf());
}

}  // namespace
}  // namespace goo
