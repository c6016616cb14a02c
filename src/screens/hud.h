#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/render/sprite.h"

namespace engine {
class Image;
}

namespace goo {

class MenuCanvasManager;

// The menu's head-up display: the back button (also the phone's back key) and the buy popups.
class HUD : public engine::Component {
 public:
  static constexpr float kSpriteRefreshSeconds = 0.5f;

  engine::Sprite quitSprite;
  engine::Sprite backSprite;
  engine::Ref<engine::Image> backButtonImage;

  static void Declare(engine::Declaration<HUD>& d);

  void Start() override;
  void Update() override;

  void RewardPopUp(std::string popUpType);
  void CloseRewardPopUp(std::string popUpType);
  void BackButton();
  void ManagerButtonSprite();

 private:
  // The menu popup drawn on top of the shown ones, or null when none is shown.
  static engine::GameObject* TopPopUp(const MenuCanvasManager& mc);
  void ShowRewardPopUp(const std::string& popUpType, bool shown, const char* who);
  bool reportedMissingImage_ = false;
  bool reportedMissingCanvas_ = false;
};

}  // namespace goo
