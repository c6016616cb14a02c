#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/audio/audio.h"
#include "platform/engine.h"
#include "platform/json_file.h"
#include "platform/services/log.h"

namespace engine {

namespace {

// Null entries remember refused files, so a missing clip is reported once, not once per play.
std::map<std::string, AudioClipPtr, std::less<>>& Cache() {
  static std::map<std::string, AudioClipPtr, std::less<>> cache;
  return cache;
}

bool IsClipName(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos && name.front() != '/' &&
         name.find('\\') == std::string_view::npos;
}

// SDL decodes every WAV flavour it knows (8-bit, float, ADPCM, ...); we keep 16-bit at the file's
// rate so the clip's length is exactly the file's, and leave rate changes to the mixer side.
AudioClipPtr Decode(const std::filesystem::path& file, const std::string& display, const std::string& name) {
  // Read once, checked, and decoded from those bytes, so a pipe or a huge file never reaches SDL.
  std::string fileBytes;
  std::string error;
  if (!ReadRegularFile(file, AudioClip::kMaxFileBytes, fileBytes, error)) {
    Log::Error("Audio: " + display + " " + error + "; the game goes on without this sound");
    return nullptr;
  }
  SDL_AudioSpec wav{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(fileBytes.data(), static_cast<int>(fileBytes.size()));
  if (rw == nullptr || !SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
    Log::Error("Audio: cannot read " + display + ": " + SDL_GetError());
    return nullptr;
  }
  const int channels = std::min<int>(wav.channels, 2);
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                        wav.freq) < 0) {
    Log::Error("Audio: cannot convert " + display + ": " + SDL_GetError());
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  size_t bytes = length;
  if (cvt.needed) {
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) < 0) {
      Log::Error("Audio: cannot convert " + display + ": " + SDL_GetError());
      return nullptr;
    }
    bytes = static_cast<size_t>(cvt.len_cvt);
  }
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
  std::vector<int16_t> samples((bytes / frameBytes) * static_cast<size_t>(channels));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
  return std::make_shared<const AudioClip>(name, wav.freq, channels, std::move(samples));
}

}  // namespace

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), frequency_(frequency), channels_(channels), samples_(std::move(samples)) {}

AudioClipPtr AudioClip::Load(std::string_view name) {
  std::string n(name);
  if (!IsClipName(name)) {
    Log::Error("Audio: \"" + n + "\" is not a clip name");
    return nullptr;
  }
  if (!Engine::HasCurrent()) {
    Log::Error("Audio: clip \"" + n + "\" asked for without a running engine");
    return nullptr;
  }
  const std::string display = "sounds/" + n + ".wav";
  const std::filesystem::path file = Engine::Current().project().contentDir() / display;
  const std::string key = file.lexically_normal().string();
  if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  AudioClipPtr clip = Decode(file, display, n);
  Cache()[key] = clip;
  return clip;
}

void AudioClip::ClearCache() {
  Cache().clear();
}

}  // namespace engine
