/*
 * Checks sound playback from a clip name to the end of its voice. A test writes WAV files into the
 * fixture's sounds/ folder, AudioClip loads them by name through a shared cache, AudioSource
 * starts voices from them, and AudioSystem counts those voices while frames of 1/60 s move their
 * time on. Most tests use the silent output, so lengths are checked in frames and not by ear; the
 * last ones open SDL's device and expect the same timing. The resampler is tested by itself on
 * plain sample arrays. The clip cache, the log and the listener volume are shared state, so the
 * fixture or the test has to reset what it changes.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/internal/audio/resample.h"
#include "support/engine_fixture.h"
#include "support/wav_file.h"

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;
using engine::GameObject;

namespace {

using testing_support::PutLe;

// A PCM WAV of a quiet sine, 8 or 16 bits.
void WriteWav(const fs::path& file, double seconds, int rate, int channels, int bits = 16) {
  // Rounds to whole frames, so the file can differ from `seconds` by up to half a frame: 0.25 s at
  // 22050 Hz is 5512.5 and becomes 5513 frames, or 0.25002 s.
  const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
  const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
  const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * bytesPerSample;
  std::ofstream out(file, std::ios::binary);
  testing_support::PutWavHeader(out, rate, channels, bits, dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = 0.3 * std::sin(2 * std::numbers::pi * 440 * i / rate);
    for (int c = 0; c < channels; ++c) {
      // WAV stores 8-bit samples unsigned around 128 and 16-bit ones signed around 0. At the 0.3
      // amplitude the bytes stay within 128 ± 38 and the words within ± 9830, so neither cast can
      // overflow.
      if (bits == 8)
        out.put(static_cast<char>(static_cast<uint8_t>(std::lround(128 + v * 127))));
      else
        PutLe(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767)))),
              2);
    }
  }
}

// An engine whose content folder is a fresh temporary one with a sounds/ folder, and a silent mixer.
class AudioTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // A parameterised test's name holds slashes, which would turn the one folder name into nested
    // folders.
    for (char& ch : name)
      if (ch == '/') ch = '_';
    // The process id keeps test processes running side by side out of each other's folders; the
    // removal that follows clears what an earlier process with the same id may have left.
    content_ = fs::temp_directory_path() / ("goo_audio_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(content_);
    fs::create_directories(content_ / "sounds");
    std::ofstream(content_ / "project.json") << R"({"scenes": ["scenes/none.json"]})";
    std::string error;
    auto project = engine::Project::Load(content_, error);
    ASSERT_TRUE(project) << error;
    // The old engine has to go first: in a plain assignment the new one would be built while the
    // old one still exists.
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(std::move(*project));
    // Clips are cached by name, and every test has its own "half", so a clip kept from another
    // folder must not answer for this one.
    AudioClip::ClearCache();
    engine::RegisterAudioComponents();
    audio_ = std::make_unique<AudioSystem>(AudioSystem::Output::Silent);
    WriteWav(content_ / "sounds" / "half.wav", 0.5, 44100, 1);
  }
  void TearDown() override {
    // Sources go with the engine's scene and still reach the mixer on their way out.
    engine_.reset();
    audio_.reset();
    AudioClip::ClearCache();
    fs::remove_all(content_);
    EngineTest::TearDown();
  }
  // The object stays inactive while the component is set up, so activation already finds the clip
  // and the playOnAwake choice. The engine owns the source: the pointer is dead once its object is
  // destroyed or the engine is reset.
  AudioSource* MakeSource(const std::string& clip = "half", bool playOnAwake = false) {
    GameObject* o = engine::CreateGameObject("speaker");
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    s->playOnAwake = playOnAwake;
    o->SetActive(true);
    return s;
  }
  int ErrorLinesWith(const std::string& text) const {
    int n = 0;
    for (const auto& l : engine::Log::Lines()) n += l.isError && l.text.find(text) != std::string::npos;
    return n;
  }

  fs::path content_;
  std::unique_ptr<AudioSystem> audio_;
};

TEST_F(AudioTest, ClipsKeepTheFilesLengthRateAndAtMostTwoChannels) {
  struct Case {
    const char* name;
    double seconds;
    int rate, channels, bits;
  };
  const Case cases[] = {
      {"mono44", 0.25, 44100, 1, 16},
      {"mono22", 0.25, 22050, 1, 16},
      {"stereo48", 0.4, 48000, 2, 16},
      {"bytes8", 0.1, 8000, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWav(content_ / "sounds" / (std::string(c.name) + ".wav"), c.seconds, c.rate, c.channels, c.bits);
    auto clip = AudioClip::Load(c.name);
    ASSERT_TRUE(clip);
    // The tolerance covers the rounding to whole frames in WriteWav, at most 0.5/8000 s or about
    // 0.06 ms in these cases.
    EXPECT_NEAR(clip->length(), c.seconds, 1e-3);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(AudioClip::Load(c.name), clip) << "read once, then shared";
  }
}

// A one-shot sounds for length ÷ pitch on the unscaled clock: frames are 1/60 s, the clip 0.5 s.
TEST_F(AudioTest, OneShotPlaysForLengthOverPitch) {
  for (float pitch : {1.0f, 0.7f, 2.0f}) {
    SCOPED_TRACE(pitch);
    AudioSource* s = MakeSource();
    s->pitch = pitch;
    Frames(3);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot("half", 0.8f);
    EXPECT_TRUE(s->isPlaying());
    // The first whole frame at which the clip is over: at pitch 0.7 it lasts 0.714 s, or 42.9
    // frames, giving 43. The voice must still sound after 42 frames and be gone after 44; the
    // frame on the boundary itself is left unchecked, so rounding cannot decide the result.
    const int frames = static_cast<int>(std::ceil(0.5 / pitch * 60));
    Frames(frames - 1);
    EXPECT_TRUE(s->isPlaying());
    Frames(2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio_->playingVoiceCount(), 0u);
  }
}

TEST_F(AudioTest, PauseDoesNotHoldSoundsBack) {
  AudioSource* s = MakeSource();
  engine_->SetTimeScale(0);
  s->PlayOneShot("half");
  // 32 frames are 0.533 s, just past the clip's 0.5 s, so the voice ends on time although game
  // time stands still.
  Frames(32);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndPlayReplacesOnlyItsOwnVoice) {
  AudioSource* s = MakeSource();
  s->loop = true;
  s->Play();
  // 100 frames are 1.67 s, more than three lengths of the clip.
  Frames(100);
  EXPECT_TRUE(s->isPlaying());
  s->PlayOneShot("half");
  s->Play();
  EXPECT_EQ(audio_->playingVoiceCount(), 2u) << "the loop restarted, the one-shot kept";
  // Stop ends the one-shot as well as the loop, which is why the count falls from two to zero.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio_->playingVoiceCount(), 0u);
}

TEST_F(AudioTest, MissingClipIsReportedOnceAndPlaysNothing) {
  AudioSource* s = MakeSource("nope");
  s->Play();
  s->PlayOneShot("nope");
  // Three ways to ask for the same missing file, and one more after some frames, share a single
  // error line, so a sound triggered over and over cannot flood the log.
  AudioSource::PlayClipAtPoint("nope", engine::Vector3{1, 2, 0}, 1);
  Frames(2);
  s->Play();
  EXPECT_EQ(ErrorLinesWith("sounds/nope.wav"), 1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio_->playingVoiceCount(), 0u);

  // A name that would climb out of sounds/ is turned down as a name, with its own message, and not
  // reported as a missing file.
  s->PlayOneShot("../project");
  EXPECT_EQ(ErrorLinesWith("not a clip name"), 1);
  EXPECT_EQ(audio_->playingVoiceCount(), 0u);
}

TEST_F(AudioTest, FileThatIsNotAReadableSoundIsRefusedWithoutReadingIt) {
  const fs::path sounds = content_ / "sounds";
  // A well-formed silent WAV of exactly `bytes`; sparse, so the test writes next to nothing.
  auto silence = [&](size_t bytes) {
    constexpr size_t kHeaderBytes = 44;
    {
      std::ofstream out(sounds / "huge.wav", std::ios::binary | std::ios::trunc);
      // The declared data size matches the stretched file exactly, so the size limit is the only
      // ground for refusing it.
      testing_support::PutWavHeader(out, 44100, 1, 8, static_cast<uint32_t>(bytes - kHeaderBytes));
    }
    fs::resize_file(sounds / "huge.wav", bytes);
  };
  silence(AudioClip::kMaxFileBytes + 1);
  fs::create_directories(sounds / "folder.wav");
  // Opening a pipe for reading would wait for a writer if it were not refused first.
  ASSERT_EQ(::mkfifo((sounds / "pipe.wav").c_str(), 0600), 0);
  std::ofstream(sounds / "garbage.wav") << "not a sound at all";
  for (const char* name : {"huge", "folder", "pipe", "garbage"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AudioClip::Load(name), nullptr);
    // The second load must fail again without adding a second error line.
    EXPECT_EQ(AudioClip::Load(name), nullptr);
    EXPECT_EQ(ErrorLinesWith("sounds/" + std::string(name) + ".wav"), 1);
  }
  EXPECT_EQ(ErrorLinesWith("larger than the " + std::to_string(AudioClip::kMaxFileBytes) + " bytes"), 1);

  // At the cap is still read, and the game's other sounds play on.
  silence(AudioClip::kMaxFileBytes);
  // "huge" has just been refused under this name; clearing the cache makes the next load look at
  // the rewritten file.
  AudioClip::ClearCache();
  EXPECT_NE(AudioClip::Load("huge"), nullptr);
  AudioSource* s = MakeSource("half");
  s->Play();
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, ClipAtPointPlaysWithoutASource) {
  AudioSource::PlayClipAtPoint("half", engine::Vector3{3, 0, 0}, 0.5f);
  EXPECT_EQ(audio_->playingVoiceCount(), 1u);
  Frames(31);
  EXPECT_EQ(audio_->playingVoiceCount(), 0u);
}

TEST_F(AudioTest, DisablingOrDestroyingTheSourceSilencesIt) {
  AudioSource* looping = MakeSource();
  looping->loop = true;
  looping->Play();
  looping->PlayOneShot("half");
  AudioSource* other = MakeSource();
  other->loop = true;
  other->Play();
  engine::Ref<AudioSource> ref(looping);

  // Destruction takes effect during the next frame, so the reference is checked only after one has
  // run. Both voices of the source, the loop and the one-shot, must go with it: three voices
  // become one.
  engine::Destroy(looping->gameObject());
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(audio_->playingVoiceCount(), 1u) << "only the other source is left";

  other->SetEnabled(false);
  EXPECT_FALSE(other->isPlaying());
  other->Play();
  EXPECT_FALSE(other->isPlaying()) << "a disabled source stays quiet";
  other->SetEnabled(true);
  // Started again so that deactivating the object has a voice to end.
  other->Play();
  other->gameObject()->SetActive(false);
  EXPECT_FALSE(other->isPlaying());
}

TEST_F(AudioTest, SceneFileSourcePlaysOnAwake) {
  // "Music" leaves playOnAwake out and still starts, so it is on by default; "Quiet" has to turn
  // it off.
  std::ofstream(content_ / "speaker.json") << R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource",
      "settings": {"clip": "half", "loop": true, "volume": 0.4, "pitch": 0.9}}]},
    {"name": "Quiet", "components": [{"type": "AudioSource",
      "settings": {"clip": "half", "playOnAwake": false}}]}]})";
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneFileNow(content_ / "speaker.json", &error)) << error;
  auto* music = engine_->FindByPath("Music")->GetComponent<AudioSource>();
  auto* quiet = engine_->FindByPath("Quiet")->GetComponent<AudioSource>();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  // At pitch 0.9 one pass lasts 0.56 s, so a voice still sounding after 2 s shows that the file's
  // loop setting was applied.
  Frames(120);
  EXPECT_TRUE(music->isPlaying());
}

TEST(ResamplePcm, LowerPitchStretchesAndLowersTheTone) {
  constexpr int kRate = 44100;
  std::vector<int16_t> tone(kRate);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * 441 * i / kRate)));
  // The arguments after the samples are input channels, output channels and pitch. One second at
  // pitch 0.7 becomes about 63,000 frames, or 1.43 s.
  auto out = engine::ResamplePcm(tone, 1, 1, 0.7);
  ASSERT_EQ(out.size(), static_cast<size_t>(std::ceil(kRate / 0.7)));
  int upward = 0;
  // Each cycle rises through zero once, so counting the rises gives the frequency. The tone begins
  // at zero and its first rise is not counted; that lost cycle shifts the result by 0.7 Hz, within
  // the tolerance of 2.
  for (size_t i = 1; i < out.size(); ++i) upward += out[i - 1] < 0 && out[i] >= 0;
  // 441 cycles now take 1/0.7 s: 308.7 Hz.
  EXPECT_NEAR(upward / (out.size() / static_cast<double>(kRate)), 441 * 0.7, 2);
  EXPECT_EQ(out.back(), tone.back()) << "the last frame reads no further than the input";
}

TEST(ResamplePcm, MapsChannels) {
  const std::vector<int16_t> mono = {100, -200};
  // Mono is copied to both sides, and stereo is averaged: (100 + 300) / 2 = 200 and (-200 + 0) / 2
  // = -100.
  EXPECT_EQ(engine::ResamplePcm(mono, 1, 2, 1.0), (std::vector<int16_t>{100, 100, -200, -200}));
  const std::vector<int16_t> stereo = {100, 300, -200, 0};
  EXPECT_EQ(engine::ResamplePcm(stereo, 2, 1, 1.0), (std::vector<int16_t>{200, -100}));
  EXPECT_TRUE(engine::ResamplePcm({}, 1, 2, 0.7).empty());
}

// The SDL_mixer path, on SDL's dummy driver: pitched copies are made once per pitch and freed
// with the system (ASan watches the chunks, which point into memory the system owns).
TEST_F(AudioTest, DeviceOutputPreparesOnePitchedCopyPerPitch) {
  // Ends the fixture's silent system before the device one is built, so the two never exist
  // together.
  audio_.reset();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio_ = std::make_unique<AudioSystem>(AudioSystem::Output::Device);
  // The opening thread reads the environment: it is left alone until the opening ends.
  const bool device = audio_->WaitForDevice();
  ::unsetenv("SDL_AUDIODRIVER");
  if (!device) GTEST_SKIP() << "SDL has no dummy audio driver here";
  AudioSource* s = MakeSource();
  s->PlayOneShot("half");
  s->pitch = 0.7f;
  s->PlayOneShot("half");
  // So close to 0.7 that it shares that copy: three voices need only two chunks, one for pitch 1
  // and one for about 0.7.
  s->pitch = 0.701f;
  s->PlayOneShot("half");
  EXPECT_EQ(audio_->preparedChunkCount(), 2u);
  EXPECT_EQ(audio_->playingVoiceCount(), 3u);
  // 31 frames are 0.517 s: past the 0.5 s of pitch 1 but short of the 0.71 s of the two slower
  // voices.
  Frames(31);
  EXPECT_EQ(audio_->playingVoiceCount(), 2u) << "the pitch-1 voice ended first";
  engine::AudioListener::SetVolume(0.2f);
  s->Stop();
  EXPECT_EQ(audio_->playingVoiceCount(), 0u);
  engine::Destroy(s->gameObject());
  Frames(1);
  // The listener's volume belongs to no source or system, so it is put back for the tests that
  // follow.
  engine::AudioListener::SetVolume(1);
}

// Sound asked for while the device opens keeps the silent timeline; a loop started then reaches
// the device once it is open, whichever of the two came first.
TEST_F(AudioTest, LoopStartedWhileTheDeviceOpensSoundsOnceItIsOpen) {
  audio_.reset();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio_ = std::make_unique<AudioSystem>(AudioSystem::Output::Device);
  AudioSource* s = MakeSource();
  s->loop = true;
  s->Play();
  s->PlayOneShot("half");
  // Both voices count at once, whether or not the device is open yet.
  EXPECT_EQ(audio_->playingVoiceCount(), 2u);
  const bool device = audio_->WaitForDevice();
  ::unsetenv("SDL_AUDIODRIVER");
  if (!device) GTEST_SKIP() << "SDL has no dummy audio driver here";
  EXPECT_FALSE(audio_->deviceOpening());
  EXPECT_EQ(audio_->preparedChunkCount(), 1u) << "the loop is on the device (the one-shot shares its copy)";
  Frames(31);
  EXPECT_EQ(audio_->playingVoiceCount(), 1u) << "the one-shot ended on time, the loop goes on";
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
}

// A device that cannot be opened leaves the game silent, with one information line told on the
// game's thread, and the same playing times.
TEST_F(AudioTest, DeviceThatCannotOpenPlaysSilently) {
  audio_.reset();
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  audio_ = std::make_unique<AudioSystem>(AudioSystem::Output::Device);
  AudioSource* s = MakeSource();
  s->PlayOneShot("half");
  EXPECT_FALSE(audio_->WaitForDevice());
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(audio_->hasDevice());
  EXPECT_FALSE(audio_->deviceOpening());
  int told = 0;
  for (const auto& l : engine::Log::Lines())
    told += !l.isError && l.text.starts_with("Audio: ") && l.text.ends_with("playing silently");
  EXPECT_EQ(told, 1);
  // 15 frames and the later 16 make 31, or 0.517 s, for the first one-shot, while the second has
  // by then played only 0.267 s of its 0.5 s.
  Frames(15);
  EXPECT_TRUE(s->isPlaying());
  s->PlayOneShot("half");
  EXPECT_EQ(audio_->preparedChunkCount(), 0u);
  Frames(16);
  EXPECT_EQ(audio_->playingVoiceCount(), 1u)
      << "the first one-shot ended after its 0.5 s, the second goes on";
}

}  // namespace
