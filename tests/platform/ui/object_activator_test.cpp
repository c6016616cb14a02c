#include "platform/ui/object_activator.h"

#include <gtest/gtest.h>

#include <string>

#include "ui_fixture.h"

using engine::GameObject;
using engine::ObjectActivator;
using ui_testing::UiTest;

namespace {

// A pause button that opens its popup, and a close button on the popup that hides the popup by
// acting on its own object (no target), as a level's pause popup does.
constexpr const char* kPauseScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Pause", "components": [
      {"type": "RectTransform", "settings": {"anchoredPosition": [0, -400], "sizeDelta": [200, 100]}},
      {"type": "Image"},
      {"type": "ObjectActivator", "id": "opener", "settings": {"target": {"ref": "popup"}}},
      {"type": "Button", "settings": {"onClick": [{"target": {"ref": "opener"}, "method": "Activate"}]}}]},
    {"id": "popup", "name": "Popup", "active": false, "components": [
      {"type": "RectTransform", "settings": {"sizeDelta": [400, 400]}},
      {"type": "ObjectActivator", "id": "self"}],
     "children": [
      {"name": "Close", "components": [
        {"type": "RectTransform", "settings": {"anchoredPosition": [0, 100], "sizeDelta": [200, 100]}},
        {"type": "Image"},
        {"type": "Button", "settings": {"onClick": [{"target": {"ref": "self"}, "method": "Deactivate"}]}}]}]}]}]})";

class ObjectActivatorTest : public UiTest {};

TEST_F(ObjectActivatorTest, ButtonsBoundInAFileShowAndHideThePopup) {
  std::string error;
  ASSERT_TRUE(LoadScene(kPauseScene, &error)) << error;
  GameObject* popup = engine_->FindByPath("Canvas/Popup");
  ASSERT_NE(popup, nullptr);
  Frames(1);
  ASSERT_FALSE(popup->activeInHierarchy());

  Tap({360, 240});  // the pause button, 400 px below the centre
  EXPECT_TRUE(popup->activeInHierarchy());
  Tap({360, 740});  // the close button on the popup
  EXPECT_FALSE(popup->activeInHierarchy());
  EXPECT_TRUE(engine_->FindByPath("Canvas/Pause")->activeInHierarchy());
}

TEST_F(ObjectActivatorTest, ToggleFlipsTheTargetsOwnFlagAndAGoneTargetIsLeftAlone) {
  GameObject* holder = engine::CreateGameObject("Holder");
  GameObject* parent = engine::CreateGameObject("Parent");
  GameObject* popup = engine::CreateGameObject("Popup", parent->transform());
  auto* activator = holder->AddComponent<ObjectActivator>();
  activator->target = popup;

  // Under a hidden parent the popup is inactive in the hierarchy but still shown itself:
  // toggling hides it, it does not show it.
  parent->SetActive(false);
  activator->Toggle();
  EXPECT_FALSE(popup->activeSelf());
  activator->Toggle();
  EXPECT_TRUE(popup->activeSelf());

  engine::Destroy(popup);
  Frames(1);
  activator->Deactivate();
  activator->Toggle();
  EXPECT_TRUE(holder->activeSelf());  // a stale target never turns into "this object"
  EXPECT_TRUE(LogContains("ObjectActivator.Deactivate on 'Holder': its target no longer exists"));

  // No target at all: the activator's own object.
  activator->target = nullptr;
  activator->Deactivate();
  EXPECT_FALSE(holder->activeSelf());
}

}  // namespace
