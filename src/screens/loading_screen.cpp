#include "screens/loading_screen.h"

#include <cmath>
#include <string>

#include "core/storage_keys.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"

namespace goo {

void LoadingScreen::Declare(engine::Declaration<LoadingScreen>& d) {
  d.Field("fakeLoading", &LoadingScreen::fakeLoading)
      .Field("loadingTime", &LoadingScreen::loadingTime)
      .Method("LoadLevel", &LoadingScreen::LoadLevel);
}

int LoadingScreen::SceneIndex() {
  return engine::SceneManager::sceneCountInBuildSettings() - 1;
}

void LoadingScreen::LoadThrough(int target) {
  engine::PlayerPrefs::SetInt(keys::LoadedSceneIndex, target);
  engine::SceneManager::LoadScene(SceneIndex());
}

int LoadingScreen::CheckedTarget(int target, const char* who) {
  // The loading scene itself (or anything past it) would never be left again: each visit would
  // read the same index and load itself once more.
  if (target >= 0 && target < SceneIndex()) return target;
  engine::Log::Error(std::string(who) + ": scene index " + std::to_string(target) +
                     " names no scene before the loading scene (build of " +
                     std::to_string(engine::SceneManager::sceneCountInBuildSettings()) +
                     " scenes); loading the menu instead");
  return kMenuScene;
}

// Without a menu before the loading scene every fallback would lead back here.
bool LoadingScreen::BuildHasMenu() {
  if (kMenuScene < SceneIndex()) return true;
  engine::Log::Error("LoadingScreen: the build has no menu before the loading scene; staying here");
  return false;
}

void LoadingScreen::Start() {
  // Whatever fakeLoading says: the flag only chooses the branch of LoadLevel.
  StartCoroutine(LoadDirectScene());
}

engine::Coroutine LoadingScreen::LoadDirectScene() {
  float wait = loadingTime;
  if (!std::isfinite(wait) || wait < 0) {
    // A wait that never ends (NaN) would keep the player on this scene for ever.
    engine::Log::Error("LoadingScreen: loadingTime " + std::to_string(wait) +
                       " is not a length of time; not waiting");
    wait = 0;
  }
  co_await engine::WaitForSeconds(wait);
  if (!BuildHasMenu()) co_return;
  const int stored = engine::PlayerPrefs::GetInt(keys::LoadedSceneIndex, kMenuScene);
  const int target = CheckedTarget(stored, "LoadingScreen");
  engine::SceneManager::LoadScene(target);
  // A load that works ends this scene, and this coroutine with it, at the end of the frame. Still
  // running a frame later means the target's file was refused (the engine logged why): a player left
  // on the loading screen would have no way on, so the menu is loaded instead.
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  if (target == kMenuScene) co_return;
  engine::Log::Error("LoadingScreen: scene " + std::to_string(target) +
                     " could not be loaded; loading the menu instead");
  engine::SceneManager::LoadScene(kMenuScene);
}

void LoadingScreen::LoadLevel(int sceneindex) {
  if (fakeLoading)
    StartCoroutine(LoadDirectScene());
  else
    StartCoroutine(LoadAsyncrounus(sceneindex));
}

engine::Coroutine LoadingScreen::LoadAsyncrounus(int index) {
  if (!BuildHasMenu()) co_return;
  std::shared_ptr<engine::AsyncOperation> operation =
      engine::SceneManager::LoadSceneAsync(CheckedTarget(index, "LoadingScreen.LoadAsyncrounus"));
  while (!operation->isDone()) co_await engine::WaitForEndOfFrame();
}

}  // namespace goo
