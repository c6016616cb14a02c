#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

// Decoded samples of one sound file: signed 16-bit, interleaved, one or two channels, at the file's
// own rate. Shared between every source that plays it, so holders keep it alive by shared pointer.
class AudioClip {
 public:
  AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples);

  // A sound file is read whole before it is decoded, and decoding may take a few times its size, so a
  // stray huge file must be refused rather than read. Sounds are clicks and short loops.
  static constexpr size_t kMaxFileBytes = 16u << 20;

  // sounds/<name>.wav of the running project's content folder, read once per process. A clip that
  // cannot be read (missing, not a regular file, over kMaxFileBytes, not a WAV) gives null and one
  // error line naming the file, however often it is asked for.
  static std::shared_ptr<const AudioClip> Load(std::string_view name);
  // Forgets every clip read so far (and every refusal), for tests that rewrite files.
  static void ClearCache();

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
  // Seconds at pitch 1.
  float length() const {
    return frequency_ > 0 ? static_cast<float>(frames()) / static_cast<float>(frequency_) : 0;
  }
  std::span<const int16_t> samples() const { return samples_; }

 private:
  std::string name_;
  int frequency_;
  int channels_;
  std::vector<int16_t> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// How one playing of a clip sounds.
struct VoiceSettings {
  float volume = 1;
  float pitch = 1;  // 0.5 plays an octave lower and twice as long
  bool loop = false;
  float pan = 0;   // -1 left .. 1 right
  ObjectId owner;  // the source that started it; null for a one-off at a point
};

// The mixer. With a device it plays through SDL_mixer (44100 Hz stereo); silent, it keeps the same
// timeline without any sound device, so headless runs and tests see the same is-playing answers.
//
// Voices follow the engine's unscaled clock (realtimeSinceStartup): sound keeps playing while the
// game is paused with timeScale 0, as a pause menu's clicks must, and a headless run with a fixed
// frame time still gets reproducible answers because that clock advances by the fed frame time.
// A voice is playing from the frame it starts in until length ÷ pitch seconds of that clock have
// passed (forever when looping, until stopped).
//
// A device is opened beside the game (on a thread of its own that only opens it): until it is
// open, and for good when it cannot be, voices play silently on the same timeline. Loops started
// meanwhile start sounding once it opens; one-shots under way by then stay silent. SDL2 does not
// lock its hints, which the opening reads, so a system with a device is made after every SDL hint
// is set and SDL video has started (the drawing backend does both), and no hint changes meanwhile.
//
// One system exists at a time. Make it before the Engine and drop it after, so that sources torn
// down with the last scene can still stop their voices; without a system every sound is dropped.
class AudioSystem {
 public:
  enum class Output { Device, Silent };
  using VoiceId = uint64_t;

  // A device that cannot be opened falls back to silent output, with an information line (told
  // when the failed opening is taken up by the game's thread).
  explicit AudioSystem(Output output);
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem();

  static AudioSystem* Current();

  // The device is open (false while it is still being opened).
  bool hasDevice() const;
  // The device is still being opened.
  bool deviceOpening() const;
  // Waits for the opening to end; true when there is a device.
  bool WaitForDevice();
  // Takes up a finished opening; called once a frame so its outcome is told promptly (every other
  // call does it too).
  void Poll();

  // 0 when nothing can be played (no clip, or an empty one).
  VoiceId Play(const AudioClipPtr& clip, const VoiceSettings& settings);
  void Stop(VoiceId voice);
  void StopOwner(ObjectId owner);
  bool IsPlaying(VoiceId voice) const;
  bool IsOwnerPlaying(ObjectId owner) const;
  void SetVolume(VoiceId voice, float volume);

  // Scales every voice (the listener's volume); 0 mutes without stopping anything.
  float masterVolume() const;
  void SetMasterVolume(float volume);

  // While the application is paused (a hidden page, a phone's app in the background) the device
  // sounds nothing; what plays goes on where it stood once resumed, as game time does.
  void SetPaused(bool paused);

  size_t playingVoiceCount() const;
  // Pitched copies of clips made so far for the device (none when silent).
  size_t preparedChunkCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A sound emitter on an object. Settings: the clip's name (sounds/<clip>.wav), volume, pitch, loop
// and playOnAwake (plays each time the component becomes enabled and active). Pitch is taken when a play
// starts; volume also applies to a playing clip. Disabling, deactivating or destroying the source stops
// everything it plays.
class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = true;

  static void Declare(Declaration<AudioSource>& d);

  ~AudioSource() override;

  // Plays `clip` from the start, replacing what Play started before (one-shots go on).
  void Play();
  // Everything this source plays, one-shots included.
  void Stop();
  // Another voice on top of whatever plays: the source's pitch, volume × volumeScale, no loop.
  void PlayOneShot(std::string_view clipName, float volumeScale = 1);
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1);
  // Anything of this source still sounding, one-shots included.
  bool isPlaying() const;

  // A one-off clip not tied to any object; panned a little by where `position` is on screen when
  // there is a main camera.
  static void PlayClipAtPoint(std::string_view clipName, Vector3 position, float volume = 1);
  static void PlayClipAtPoint(const AudioClipPtr& clip, Vector3 position, float volume = 1);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void PlayOneShotBound(const std::string& clipName) { PlayOneShot(clipName); }

  AudioSystem::VoiceId main_ = 0;
  float appliedVolume_ = 1;
};

namespace AudioListener {
float volume();
void SetVolume(float value);
}  // namespace AudioListener

// Registers AudioSource with the component registry, so scene files can name it.
void RegisterAudioComponents();

}  // namespace engine
