#pragma once

#include "platform/engine.h"

namespace goo {

// The one scene every scene change passes through: it waits a moment, then loads the build index
// stored under "LoadedSceneIndex". The scene numbering lives here too: 0 splash, 1 menu, the levels,
// and this scene last.
class LoadingScreen : public engine::Component {
 public:
  static constexpr int kSplashScene = 0;
  static constexpr int kMenuScene = 1;

  bool fakeLoading = false;
  float loadingTime = 1;

  static void Declare(engine::Declaration<LoadingScreen>& d);

  void Start() override;

  engine::Coroutine LoadDirectScene();
  void LoadLevel(int sceneindex);
  engine::Coroutine LoadAsyncrounus(int index);

  // The build index of the loading scene: always the last of the build.
  static int SceneIndex();
  // Stores `target` as the next scene and loads the loading scene, which then loads it.
  static void LoadThrough(int target);
  // `target` when it names a scene this scene may hand over to (any scene before it); otherwise
  // the menu, with one error line naming `who` and the bad value.
  static int CheckedTarget(int target, const char* who);

 private:
  static bool BuildHasMenu();
};

}  // namespace goo
