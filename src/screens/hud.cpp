#include "screens/hud.h"

#include "platform/input.h"
#include "platform/services/log.h"
#include "platform/ui/graphic.h"
#include "screens/level_selection.h"
#include "screens/main_menu.h"
#include "screens/menu_canvas_manager.h"
#include "screens/quit_pop_up.h"
#include "screens/rate_pop_up.h"

namespace goo {

void HUD::Declare(engine::Declaration<HUD>& d) {
  d.Field("quitSprite", &HUD::quitSprite)
      .Field("backSprite", &HUD::backSprite)
      .Field("backButtonImage", &HUD::backButtonImage)
      .Method("RewardPopUp", &HUD::RewardPopUp)
      .Method("CloseRewardPopUp", &HUD::CloseRewardPopUp)
      .Method("BackButton", &HUD::BackButton)
      .Method("ManagerButtonSprite", &HUD::ManagerButtonSprite);
}

void HUD::Start() {
  ManagerButtonSprite();
  InvokeRepeating("ManagerButtonSprite", kSpriteRefreshSeconds, kSpriteRefreshSeconds);
}

void HUD::Update() {
  // Escape is the phone's back key on the desktop.
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) BackButton();
}

void HUD::RewardPopUp(std::string popUpType) {
  ShowRewardPopUp(popUpType, true, "HUD.RewardPopUp");
}

void HUD::CloseRewardPopUp(std::string popUpType) {
  ShowRewardPopUp(popUpType, false, "HUD.CloseRewardPopUp");
}

void HUD::ShowRewardPopUp(const std::string& popUpType, bool shown, const char* who) {
  const bool energy = popUpType == "Energy";
  if (!energy && popUpType != "Goo") return;
  MenuCanvasManager* mc = MenuCanvasManager::Required(who);
  if (!mc) return;
  engine::GameObject* popup = energy ? mc->buyEnergyPopUp.Get() : mc->buyGooPopUp.Get();
  if (popup)
    popup->SetActive(shown);
  else
    engine::Log::Error(std::string(who) + ": the menu canvas has no " +
                       (energy ? "buyEnergyPopUp" : "buyGooPopUp"));
}

void HUD::BackButton() {
  MenuCanvasManager* mc = MenuCanvasManager::Required("HUD.BackButton");
  if (!mc) return;
  using M = MenuCanvasManager;
  engine::GameObject* mainPanel = M::ObjectOf(mc->mainMenu.Get());
  if (M::IsShown(mainPanel)) {
    // On the main panel the key closes the rate-us popup first, then asks whether to quit.
    if (engine::GameObject* rate = M::ObjectOf(mc->ratePopUp.Get()); M::IsShown(rate)) {
      rate->SetActive(false);
      return;
    }
    if (engine::GameObject* quit = M::ObjectOf(mc->quitPopUp.Get()))
      quit->SetActive(!quit->activeSelf());
    else
      engine::Log::Error("HUD.BackButton: the menu canvas has no quitPopUp");
    return;
  }
  // Elsewhere it closes the topmost thing over the level selection, one per press. The away-reward
  // popup is left alone: closing it would throw the offered reward away.
  for (engine::GameObject* popup : {mc->buyEnergyPopUp.Get(), mc->buyGooPopUp.Get()})
    if (M::IsShown(popup)) {
      popup->SetActive(false);
      return;
    }
  if (engine::GameObject* selection = M::ObjectOf(mc->levelSelection.Get()); M::IsShown(selection)) {
    selection->SetActive(false);
    if (mainPanel)
      mainPanel->SetActive(true);
    else
      engine::Log::Error("HUD.BackButton: the menu canvas has no mainMenu to return to");
  }
}

void HUD::ManagerButtonSprite() {
  MenuCanvasManager* mc = MenuCanvasManager::MC.Get();
  engine::Image* image = backButtonImage.Get();
  // Called twice a second: a missing piece is reported once, not every half second.
  if (!mc || !image) {
    bool& reported = mc ? reportedMissingImage_ : reportedMissingCanvas_;
    if (!reported)
      engine::Log::Error(mc ? "HUD: no backButtonImage set; the back button keeps its picture"
                            : "HUD: no menu canvas; the back button keeps its picture");
    reported = true;
    return;
  }
  image->sprite =
      MenuCanvasManager::IsShown(MenuCanvasManager::ObjectOf(mc->mainMenu.Get())) ? quitSprite : backSprite;
}

}  // namespace goo
