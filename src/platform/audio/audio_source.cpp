/*
 * Turns a source's settings into voices of the current AudioSystem, tagged with the source's
 * instance id. Play remembers its voice in main_, and Update passes later volume changes on to it.
 * One-shots are started and not remembered, so Stop, isPlaying and the destructor reach them
 * through the owner id. Without a current system nothing is played.
 */
#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace engine {

namespace {

VoiceSettings OneShot(float volume, float pitch, ObjectId owner) {
  VoiceSettings s;
  s.volume = volume;
  s.pitch = pitch;
  s.owner = owner;
  return s;
}

// Gentle left/right placement by screen position: full hard panning is tiring on phone speakers.
float PanFor(Vector3 position) {
  Camera* camera = Camera::main();
  if (!camera || Screen::width() <= 0) return 0;
  const float x = camera->WorldToScreenPoint(position).x / static_cast<float>(Screen::width());
  // Maps 0..1 across the screen to -1..1, then halves it: at three quarters of the width, 0.75 * 2
  // - 1 = 0.5 gives a pan of 0.25. Points off screen stay within 0.5 of the centre.
  return std::clamp(x * 2 - 1, -1.0f, 1.0f) * 0.5f;
}

}  // namespace

void AudioSource::Declare(Declaration<AudioSource>& d) {
  d.Field("clip", &AudioSource::clip, NameKind::Sound)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("PlayOneShot", &AudioSource::PlayOneShotBound, NameKind::Sound);
}

AudioSource::~AudioSource() {
  // Also covers sources freed without ever waking (OnDestroy does not run for those).
  if (AudioSystem* audio = AudioSystem::Current()) audio->StopOwner(instanceId());
}

void AudioSource::Play() {
  AudioSystem* audio = AudioSystem::Current();
  // A disabled source stays quiet: nothing would stop it otherwise.
  if (!audio || !isActiveAndEnabled()) return;
  // The old voice ends before the clip is looked up, so an empty or unreadable clip leaves main_
  // at 0 with nothing in its place.
  audio->Stop(main_);
  main_ = 0;
  if (clip.empty()) return;
  AudioClipPtr c = AudioClip::Load(clip);
  if (!c) return;
  VoiceSettings s = OneShot(volume, pitch, instanceId());
  s.loop = loop;
  main_ = audio->Play(c, s);
  appliedVolume_ = volume;
}

void AudioSource::Stop() {
  if (AudioSystem* audio = AudioSystem::Current()) audio->StopOwner(instanceId());
  main_ = 0;
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
  if (!AudioSystem::Current() || !isActiveAndEnabled()) return;
  if (AudioClipPtr c = AudioClip::Load(clipName)) PlayOneShot(c, volumeScale);
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  AudioSystem* audio = AudioSystem::Current();
  if (audio && isActiveAndEnabled()) audio->Play(c, OneShot(volume * volumeScale, pitch, instanceId()));
}

bool AudioSource::isPlaying() const {
  AudioSystem* audio = AudioSystem::Current();
  return audio && audio->IsOwnerPlaying(instanceId());
}

void AudioSource::PlayClipAtPoint(std::string_view clipName, Vector3 position, float volume) {
  if (!AudioSystem::Current()) return;
  if (AudioClipPtr c = AudioClip::Load(clipName)) PlayClipAtPoint(c, position, volume);
}

void AudioSource::PlayClipAtPoint(const AudioClipPtr& c, Vector3 position, float volume) {
  AudioSystem* audio = AudioSystem::Current();
  if (!audio) return;
  // StopOwner and IsOwnerPlaying ignore a null owner, so no source's Stop or destruction cuts this
  // sound short.
  VoiceSettings s = OneShot(volume, 1, ObjectId{});
  s.pan = PanFor(position);
  audio->Play(c, s);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Update() {
  // One-shots keep the volume they started with. main_ is not cleared when a clip ends by itself,
  // but voice ids are not reused, so a stale one cannot change another voice.
  if (main_ == 0 || volume == appliedVolume_) return;
  if (AudioSystem* audio = AudioSystem::Current()) audio->SetVolume(main_, volume);
  appliedVolume_ = volume;
}

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>();
}

}  // namespace engine
