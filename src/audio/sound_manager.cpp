#include "audio/sound_manager.h"

#include "play/game_types.h"

namespace goo {

engine::Ref<SoundManager> SoundManager::SM;
void SoundManager::Declare(engine::Declaration<SoundManager>& d) {
  d.Field("cam", &SoundManager::cam)
      .Field("click", &SoundManager::click)
      .Field("attachSound", &SoundManager::attachSound)
      .Field("destoryStructure", &SoundManager::destoryStructure)
      .Field("releaseSound", &SoundManager::releaseSound)
      .Field("levelCompleteSound", &SoundManager::levelCompleteSound)
      .Field("audioSource", &SoundManager::audioSource);
}

void SoundManager::Awake() {
}

void SoundManager::OnDestroy() {
}

void SoundManager::ButtonClickSound() {
}

void SoundManager::AttachSound(float vloume_) {
  (void)vloume_;
}

void SoundManager::SelectGooSound(float vloume_) {
  (void)vloume_;
}

void SoundManager::ReleaseSound(float vloume_) {
  (void)vloume_;
}

void SoundManager::DestroyStructureSound(float vloume_) {
  (void)vloume_;
}

void SoundManager::CompletedSound(float vloume_) {
  (void)vloume_;
}

void SoundManager::ColledEnergySound() {
}

void SoundManager::ColledtGooSound() {
}

void SoundManager::FailedSound() {
}

void SoundManager::BG() {
}

engine::Coroutine SoundManager::ResetPitch() {
  co_return;
}

}  // namespace goo
