/*
 * Handles the presses on the menu's main panel. Two handlers switch objects found through the menu
 * canvas, and three pass a link from Constant to the opener. The canvas handlers ask
 * MenuCanvasManager::Required first and simply return on null, because the error naming the caller
 * has then been logged already.
 */
#include "screens/main_menu.h"

#include "core/constant.h"
#include "platform/services/application.h"
#include "platform/services/log.h"
#include "screens/level_selection.h"
#include "screens/menu_canvas_manager.h"
#include "screens/rate_pop_up.h"

namespace goo {

void MainMenu::Declare(engine::Declaration<MainMenu>& d) {
  d.Method("Play", &MainMenu::Play)
      .Method("Social", &MainMenu::Social)
      .Method("RateUsButton", &MainMenu::RateUsButton)
      .Method("PP", &MainMenu::PP)
      .Method("MoreGames", &MainMenu::MoreGames);
}

void MainMenu::Play() {
  MenuCanvasManager* mc = MenuCanvasManager::Required("MainMenu.Play");
  if (!mc) return;
  engine::GameObject* selection = MenuCanvasManager::ObjectOf(mc->levelSelection.Get());
  if (!selection) {
    // Hiding the panel with nothing to replace it would leave the player on an empty screen.
    engine::Log::Error("MainMenu.Play: the menu canvas has no levelSelection; staying on the main panel");
    return;
  }
  // A canvas without mainMenu is tolerated here: the selection still opens, and there is just no
  // panel to hide.
  if (engine::GameObject* panel = MenuCanvasManager::ObjectOf(mc->mainMenu.Get())) panel->SetActive(false);
  selection->SetActive(true);
}

void MainMenu::Social() {
  engine::Application::OpenURL(Constant::SocialPage());
}

void MainMenu::RateUsButton() {
  MenuCanvasManager* mc = MenuCanvasManager::Required("MainMenu.RateUsButton");
  if (!mc) return;
  // Unlike Play, this leaves the main panel active, so closing the popup needs no step to bring it
  // back.
  if (engine::GameObject* popup = MenuCanvasManager::ObjectOf(mc->ratePopUp.Get()))
    popup->SetActive(true);
  else
    engine::Log::Error("MainMenu.RateUsButton: the menu canvas has no ratePopUp");
}

void MainMenu::PP() {
  engine::Application::OpenURL(Constant::PP());
}

void MainMenu::MoreGames() {
  engine::Application::OpenURL(Constant::AndroidMoreGame());
}

}  // namespace goo
