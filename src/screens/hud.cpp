#include "screens/hud.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "economy/goo_time_reward.h"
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

namespace {

// Where an object comes in the drawing order: its sibling index at each level from the root. A
// canvas draws later siblings over earlier ones and children over their parents, so of two objects
// the one with the larger path is drawn on top.
std::vector<int> DrawPath(const engine::GameObject* object) {
  std::vector<int> path;
  for (const engine::Transform* t = object->transform(); t; t = t->parent())
    path.push_back(t->GetSiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

engine::GameObject* HUD::TopPopUp(const MenuCanvasManager& mc) {
  using M = MenuCanvasManager;
  engine::GameObject* top = nullptr;
  std::vector<int> topPath;
  for (engine::GameObject* popup :
       {M::ObjectOf(mc.ratePopUp.Get()), M::ObjectOf(mc.quitPopUp.Get()), mc.buyEnergyPopUp.Get(),
        mc.buyGooPopUp.Get(), mc.AwayGORewardPopUp.Get()}) {
    if (!M::IsShown(popup)) continue;
    std::vector<int> path = DrawPath(popup);
    if (!top || path > topPath) {
      top = popup;
      topPath = std::move(path);
    }
  }
  return top;
}

void HUD::BackButton() {
  MenuCanvasManager* mc = MenuCanvasManager::Required("HUD.BackButton");
  if (!mc) return;
  using M = MenuCanvasManager;
  // One thing per press, the one on top, as a phone's back key does: a popup over either panel
  // first, and the quit question only from the bare main panel.
  if (engine::GameObject* popup = TopPopUp(*mc)) {
    GooTimeReward* goo = mc->gooTimeReward.Get();
    if (popup == mc->AwayGORewardPopUp.Get() && goo && goo->isAwayRewardAvailable) {
      // Its only way out is the claim: closing it so must not throw the offered goo away. The claim
      // closes the popup once the goo has flown in.
      goo->ClamAwayReward();
    } else {
      popup->SetActive(false);
    }
    return;
  }
  engine::GameObject* mainPanel = M::ObjectOf(mc->mainMenu.Get());
  if (M::IsShown(mainPanel)) {
    if (engine::GameObject* quit = M::ObjectOf(mc->quitPopUp.Get()))
      quit->SetActive(true);
    else
      engine::Log::Error("HUD.BackButton: the menu canvas has no quitPopUp");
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
