#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/input.h"

namespace engine {
class AudioSource;
}

namespace goo {

// The game's short sound effects; one per scene that needs sound.
class SoundManager : public engine::Component {
 public:
  static engine::Ref<SoundManager> SM;

  engine::Ref<engine::Camera> cam;
  std::string click = "click";
  std::string attachSound = "attach";
  std::string destoryStructure = "break";
  std::string releaseSound = "release";
  std::string levelCompleteSound = "complete";
  engine::Ref<engine::AudioSource> audioSource;

  static void Declare(engine::Declaration<SoundManager>& d);

  void Awake() override;
  void OnDestroy() override;

  void ButtonClickSound();
  void AttachSound(float vloume_);
  void SelectGooSound(float vloume_);
  void ReleaseSound(float vloume_);
  void DestroyStructureSound(float vloume_);
  void CompletedSound(float vloume_);
  void ColledEnergySound();
  void ColledtGooSound();
  void FailedSound();
  void BG();
  engine::Coroutine ResetPitch();

 private:
  // A one-off sound at the camera's position, through a source that ends with the clip.
  void PlayAtCamera(const std::string& clip, float volume);
  bool reportedMissingCamera_ = false;
};

}  // namespace goo
