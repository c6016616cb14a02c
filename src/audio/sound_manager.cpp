/*
 * Plays short clips in two ways: most calls start a one-off sound at a camera's position, while
 * SelectGooSound goes through the shared audioSource so that it can lower the pitch. ResetPitch
 * then waits as a coroutine until that source is silent and restores the pitch. Awake publishes
 * the instance through SM and OnDestroy withdraws it, so SM can be empty outside that span.
 */
#include "audio/sound_manager.h"

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

engine::Ref<SoundManager> SoundManager::SM;

void SoundManager::Declare(engine::Declaration<SoundManager>& d) {
  d.Field("cam", &SoundManager::cam)
      .Field("click", &SoundManager::click, engine::NameKind::Sound)
      .Field("attachSound", &SoundManager::attachSound, engine::NameKind::Sound)
      .Field("destoryStructure", &SoundManager::destoryStructure, engine::NameKind::Sound)
      .Field("releaseSound", &SoundManager::releaseSound, engine::NameKind::Sound)
      .Field("levelCompleteSound", &SoundManager::levelCompleteSound, engine::NameKind::Sound)
      .Field("audioSource", &SoundManager::audioSource)
      .Method("ButtonClickSound", &SoundManager::ButtonClickSound)
      .Method("AttachSound", &SoundManager::AttachSound)
      .Method("SelectGooSound", &SoundManager::SelectGooSound)
      .Method("ReleaseSound", &SoundManager::ReleaseSound)
      .Method("DestroyStructureSound", &SoundManager::DestroyStructureSound)
      .Method("CompletedSound", &SoundManager::CompletedSound)
      .Method("ColledEnergySound", &SoundManager::ColledEnergySound)
      .Method("ColledtGooSound", &SoundManager::ColledtGooSound)
      .Method("FailedSound", &SoundManager::FailedSound)
      .Method("BG", &SoundManager::BG);
}

void SoundManager::Awake() {
  if (SM && SM.Get() != this) {
    // One manager per scene: a second one bows out, leaving its object to whatever else is on it.
    engine::Destroy(this);
    return;
  }
  SM = this;
}

void SoundManager::OnDestroy() {
  // A duplicate turned away in Awake ends up here too, and must not clear the reference to the
  // manager in use.
  if (SM.Get() == this) SM = nullptr;
}

void SoundManager::PlayAtCamera(const std::string& clip, float volume) {
  // An empty clip name means silence, without an error.
  if (clip.empty()) return;
  engine::Vector3 position{};
  if (engine::Camera* camera = cam.Get()) {
    position = camera->transform()->position();
  } else {
    // Only the message is limited to once per instance; the main camera is looked up again on each
    // call.
    if (!reportedMissingCamera_) {
      reportedMissingCamera_ = true;
      engine::Log::Error("SoundManager: no camera set; one-off sounds play at the main camera or the origin");
    }
    if (engine::Camera* main = engine::Camera::main()) position = main->transform()->position();
  }
  engine::AudioSource::PlayClipAtPoint(clip, position, volume);
}

void SoundManager::ButtonClickSound() { PlayAtCamera(click, 1); }

void SoundManager::AttachSound(float vloume_) { PlayAtCamera(attachSound, vloume_); }

void SoundManager::SelectGooSound(float vloume_) {
  engine::AudioSource* source = audioSource.Get();
  if (!source) {
    engine::Log::Error("SoundManager: no audioSource set; the attach sound is not played");
    return;
  }
  // The pitch is set on the source, not on the clip, so it holds until ResetPitch puts it back to
  // 1.
  source->pitch = 0.7f;
  source->PlayOneShot(attachSound, vloume_);
  // A second call during playback adds another coroutine, but both wait for the same source to
  // stop.
  StartCoroutine(ResetPitch());
}

void SoundManager::ReleaseSound(float vloume_) { PlayAtCamera(releaseSound, vloume_); }

void SoundManager::DestroyStructureSound(float vloume_) { PlayAtCamera(destoryStructure, vloume_); }

void SoundManager::CompletedSound(float vloume_) { PlayAtCamera(levelCompleteSound, vloume_); }

// This and the three methods below reuse the button's clip at full volume, so a new click changes
// them too.
void SoundManager::ColledEnergySound() { PlayAtCamera(click, 1); }

void SoundManager::ColledtGooSound() { PlayAtCamera(click, 1); }

void SoundManager::FailedSound() { PlayAtCamera(click, 1); }

void SoundManager::BG() { PlayAtCamera(click, 1); }

engine::Coroutine SoundManager::ResetPitch() {
  while (audioSource && audioSource->isPlaying()) co_await engine::WaitForEndOfFrame();
  // The source may have gone during the wait, so it is tested again before the write.
  if (audioSource) audioSource->pitch = 1;
}

}  // namespace goo
