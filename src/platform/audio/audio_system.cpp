#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/internal/audio/resample.h"
#include "platform/services/log.h"
#include "platform/timing_trace.h"

namespace engine {

namespace {

AudioSystem* current = nullptr;
// The listener's volume outlives any one system, so a mute chosen before the device opens holds.
float listenerVolume = 1;

constexpr int kDeviceFrequency = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kChunkSize = 1024;  // ~23 ms at 44100 Hz: short enough that a click feels immediate
constexpr int kMixChannels = 32;

// Pitch is kept in hundredths so that random pitch variation reuses a bounded set of copies.
int PitchKey(float pitch) {
  return static_cast<int>(std::lround(std::clamp(pitch, 0.1f, 4.0f) * 100));
}

double Now() {
  return Engine::HasCurrent() ? Engine::Current().realtimeSinceStartup() : 0.0;
}

}  // namespace

struct AudioSystem::Impl {
  struct Voice {
    VoiceId id = 0;
    ObjectId owner;
    double end = 0;
    float volume = 1;
    int channel = -1;  // -1: not sounding on the device (silent output, or no free channel)
    // How it sounds, kept for a loop that starts before the device is open.
    bool loop = false;
    int pitchKey = 100;
    float pan = 0;
    AudioClipPtr clip;  // loops only: a one-shot does not keep its clip alive
  };

  // A clip converted for the device at one pitch. The chunk points into `pcm` (not copied by
  // SDL_mixer), so both live and die together, and the clip stays referenced for the same time.
  struct Prepared {
    AudioClipPtr clip;
    std::vector<int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
  };

  bool device = false;
  int deviceFrequency = kDeviceFrequency;
  int deviceChannels = kDeviceChannels;
  VoiceId nextId = 1;
  std::vector<Voice> voices;
  std::vector<VoiceId> channelVoice;  // which voice last started on each mixer channel
  std::map<std::pair<const AudioClip*, int>, std::unique_ptr<Prepared>> prepared;

  // What the opening found out. Written by the opening thread only, read by the game's thread
  // only after `finished` says so (release/acquire), and never touched again by the opener.
  struct Opening {
    std::thread thread;
    std::atomic<bool> finished{false};
    bool ok = false;
    int frequency = kDeviceFrequency;
    int channels = kDeviceChannels;
    std::string failure;  // the information line for a device that could not be opened
    double atMs = 0;      // when it finished, for --trace-timing
  };
  std::unique_ptr<Opening> pending;  // while the device is being opened

  // Runs on the opening thread, and only SDL's audio part and SDL_mixer are called from it: the
  // game's thread keeps out of both until the opening has finished. SDL reads its hints here, so
  // every hint is set before the opening starts (SDL2 does not lock its hint list). No logging
  // here: the log is the game thread's; the result is told when it is taken up.
  static void Open(Opening& o) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
      o.failure = std::string("Audio: no sound device (") + SDL_GetError() + "), playing silently";
    } else if (Mix_OpenAudio(kDeviceFrequency, AUDIO_S16SYS, kDeviceChannels, kChunkSize) < 0) {
      o.failure =
          std::string("Audio: cannot open the sound device (") + Mix_GetError() + "), playing silently";
      // Stopping SDL's audio can wait for a device-watching thread (ALSA's sleeps 100 ms at a
      // time), one more reason this is not done on the game's thread.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      Uint16 format = 0;
      Mix_QuerySpec(&o.frequency, &format, &o.channels);
      if (format != AUDIO_S16SYS || o.channels < 1 || o.frequency <= 0) {
        o.failure = "Audio: the sound device offers no 16-bit output, playing silently";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      } else {
        Mix_AllocateChannels(kMixChannels);
        o.ok = true;
      }
    }
    o.atMs = TimingTrace::MsSinceStart();
    o.finished.store(true, std::memory_order_release);
  }

  // Takes up a finished opening (or waits for it): from here on the device is the game thread's.
  void TakeUpOpening(bool wait) {
    if (!pending || (!wait && !pending->finished.load(std::memory_order_acquire))) return;
    if (pending->thread.joinable()) pending->thread.join();
    std::unique_ptr<Opening> o = std::move(pending);
    if (TimingTrace::enabled()) {
      char finished[32];
      std::snprintf(finished, sizeof finished, "%.2f", o->atMs);
      TimingTrace::Mark(std::string(o->ok ? "sound device open" : "no sound device") +
                        " (the opening ended at " + finished + " ms), taken up");
    }
    if (!o->ok) {
      Log::Info(o->failure);
      return;
    }
    device = true;
    deviceFrequency = o->frequency;
    deviceChannels = o->channels;
    channelVoice.assign(kMixChannels, 0);
    // Loops started while the device was opening sound from now on; one-shots already under way
    // stay silent to their end, as a click heard late would be worse than one not heard.
    for (Voice& v : voices)
      if (v.loop && v.clip) StartOnDevice(v);
  }

  void CloseDevice() {
    if (!device) return;
    Mix_HaltChannel(-1);
    for (auto& [key, p] : prepared) Mix_FreeChunk(p->chunk);
    prepared.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = false;
  }

  Mix_Chunk* ChunkFor(const AudioClipPtr& clip, int pitchKey) {
    auto& slot = prepared[{clip.get(), pitchKey}];
    if (slot) return slot->chunk;
    auto p = std::make_unique<Prepared>();
    p->clip = clip;
    // One step covers both the pitch and the file's rate against the device's.
    const double step = pitchKey / 100.0 * clip->frequency() / deviceFrequency;
    p->pcm = ResamplePcm(clip->samples(), clip->channels(), deviceChannels, step);
    if (p->pcm.empty()) {
      prepared.erase({clip.get(), pitchKey});
      return nullptr;
    }
    p->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(p->pcm.data()),
                                 static_cast<Uint32>(p->pcm.size() * sizeof(int16_t)));
    if (!p->chunk) {
      Log::Error("Audio: cannot prepare \"" + clip->name() + "\": " + Mix_GetError());
      prepared.erase({clip.get(), pitchKey});
      return nullptr;
    }
    slot = std::move(p);
    return slot->chunk;
  }

  void StartOnDevice(Voice& v) {
    Mix_Chunk* chunk = ChunkFor(v.clip, v.pitchKey);
    const int channel = chunk ? FreeChannel() : -1;
    if (channel < 0) return;
    // Volume and panning go on before the channel starts, so the first buffer already has them.
    Mix_Volume(channel, MixVolume(v.volume * listenerVolume));
    const float pan = std::clamp(v.pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - pan)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + pan)));
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, chunk, v.loop ? -1 : 0) >= 0) {
      v.channel = channel;
      channelVoice[static_cast<size_t>(channel)] = v.id;
    }
  }

  int FreeChannel() const {
    for (int c = 0; c < static_cast<int>(channelVoice.size()); ++c)
      if (!Mix_Playing(c)) return c;
    return -1;
  }

  static int MixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }

  void Silence(Voice& v) {
    if (device && v.channel >= 0 && channelVoice[static_cast<size_t>(v.channel)] == v.id) {
      Mix_HaltChannel(v.channel);
      channelVoice[static_cast<size_t>(v.channel)] = 0;
    }
    v.channel = -1;
  }

  // Finished voices are dropped lazily: nothing needs a per-frame call to keep the answers right.
  // Their channels are left alone: the device lags the clock by its buffers, so halting here would
  // cut the tail; the mixer ends them itself, and FreeChannel never takes one still sounding.
  void Reap() {
    const double now = Now();
    std::erase_if(voices, [&](const Voice& v) { return now >= v.end; });
  }
};

AudioSystem::AudioSystem(Output output) : impl_(std::make_unique<Impl>()) {
  if (current) Log::Error("Audio: a second audio system replaces the first");
  if (output == Output::Device) {
    // Opening a device can take a tenth of a second or more (drivers probed one after another,
    // a sound server looked for), so it runs beside the first frames and sound joins when ready.
    impl_->pending = std::make_unique<Impl::Opening>();
    Impl::Opening& o = *impl_->pending;
    try {
      o.thread = std::thread([&o] {
        Impl::Open(o);
        // SDL keeps its error text per thread, and frees it by itself only on threads it made.
        SDL_TLSCleanup();
      });
    } catch (const std::system_error&) {
      Impl::Open(o);  // no thread to spare: opened on this thread, before the first frame
    }
  }
  current = this;
}

AudioSystem::~AudioSystem() {
  // Voices go first, so a device opening only now starts none of them just to halt it.
  impl_->voices.clear();
  impl_->TakeUpOpening(true);
  impl_->CloseDevice();
  if (current == this) current = nullptr;
}

AudioSystem* AudioSystem::Current() {
  return current;
}

bool AudioSystem::hasDevice() const {
  impl_->TakeUpOpening(false);
  return impl_->device;
}

bool AudioSystem::deviceOpening() const {
  impl_->TakeUpOpening(false);
  return impl_->pending != nullptr;
}

bool AudioSystem::WaitForDevice() {
  impl_->TakeUpOpening(true);
  return impl_->device;
}

void AudioSystem::Poll() {
  impl_->TakeUpOpening(false);
}

AudioSystem::VoiceId AudioSystem::Play(const AudioClipPtr& clip, const VoiceSettings& settings) {
  if (!clip || clip->frames() == 0) return 0;
  impl_->TakeUpOpening(false);
  impl_->Reap();
  const int pitchKey = PitchKey(settings.pitch);
  Impl::Voice v;
  v.id = impl_->nextId++;
  v.owner = settings.owner;
  v.volume = settings.volume;
  v.loop = settings.loop;
  v.pitchKey = pitchKey;
  v.pan = settings.pan;
  // A loop keeps its clip so that it can still start on a device that opens later; its prepared
  // copy holds the clip anyway once it sounds.
  if (v.loop) v.clip = clip;
  v.end =
      settings.loop ? std::numeric_limits<double>::infinity() : Now() + clip->length() / (pitchKey / 100.0);
  if (impl_->device) {
    v.clip = clip;
    impl_->StartOnDevice(v);
    if (!v.loop) v.clip.reset();
  }
  impl_->voices.push_back(v);
  return v.id;
}

void AudioSystem::Stop(VoiceId voice) {
  std::erase_if(impl_->voices, [&](Impl::Voice& v) {
    if (v.id != voice) return false;
    impl_->Silence(v);
    return true;
  });
}

void AudioSystem::StopOwner(ObjectId owner) {
  if (owner.IsNull()) return;
  std::erase_if(impl_->voices, [&](Impl::Voice& v) {
    if (v.owner != owner) return false;
    impl_->Silence(v);
    return true;
  });
}

bool AudioSystem::IsPlaying(VoiceId voice) const {
  const double now = Now();
  return std::any_of(impl_->voices.begin(), impl_->voices.end(),
                     [&](const Impl::Voice& v) { return v.id == voice && now < v.end; });
}

bool AudioSystem::IsOwnerPlaying(ObjectId owner) const {
  if (owner.IsNull()) return false;
  const double now = Now();
  return std::any_of(impl_->voices.begin(), impl_->voices.end(),
                     [&](const Impl::Voice& v) { return v.owner == owner && now < v.end; });
}

void AudioSystem::SetVolume(VoiceId voice, float volume) {
  for (auto& v : impl_->voices) {
    if (v.id != voice) continue;
    v.volume = volume;
    if (impl_->device && v.channel >= 0 && impl_->channelVoice[static_cast<size_t>(v.channel)] == v.id)
      Mix_Volume(v.channel, Impl::MixVolume(v.volume * listenerVolume));
  }
}

float AudioSystem::masterVolume() const {
  return listenerVolume;
}

void AudioSystem::SetMasterVolume(float volume) {
  listenerVolume = std::clamp(volume, 0.0f, 1.0f);
  for (const auto& v : impl_->voices) SetVolume(v.id, v.volume);
}

void AudioSystem::SetPaused(bool paused) {
  if (!impl_->device) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

size_t AudioSystem::playingVoiceCount() const {
  const double now = Now();
  return static_cast<size_t>(std::count_if(impl_->voices.begin(), impl_->voices.end(),
                                           [&](const Impl::Voice& v) { return now < v.end; }));
}

size_t AudioSystem::preparedChunkCount() const {
  return impl_->prepared.size();
}

namespace AudioListener {
float volume() {
  return listenerVolume;
}
void SetVolume(float value) {
  if (current)
    current->SetMasterVolume(value);
  else
    listenerVolume = std::clamp(value, 0.0f, 1.0f);
}
}  // namespace AudioListener

}  // namespace engine
