/*
 * Plays the manager's sounds through a silent mixer and checks voices, pitch and the single shared
 * manager as frames pass. Each test gets a temporary content folder of generated clips, then an
 * audio system and an engine built on it. The attach sound goes through the manager's own source,
 * whose pitch it lowers, while the other sounds get voices of their own. Timings are counted in
 * frames of 1/60 s against the clip length.
 */
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/game_components.h"
#include "play/game_types.h"
#include "support/engine_fixture.h"
#include "support/wav_file.h"

namespace goo {
namespace {

namespace fs = std::filesystem;
using engine::AudioSource;
using engine::AudioSystem;

// A silent 16-bit mono PCM file of the given length.
void WriteSilence(const fs::path& file, double seconds) {
  const int rate = 22050;
  // Half a second gives 0.5 * 22050 = 11025 frames, or 22050 bytes at two bytes each; the header
  // takes that size before any sample is written.
  const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
  std::ofstream out(file, std::ios::binary);
  testing_support::PutWavHeader(out, rate, 1, 16, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) testing_support::PutLe(out, 0, 2);
}

// A content folder with half-second clips, a silent mixer and a manager with its own source.
class SoundManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.reset();
    std::string pattern = (fs::temp_directory_path() / "goo_sound_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    content_ = pattern;
    fs::create_directories(content_ / "sounds");
    std::ofstream(content_ / "project.json") << R"({"scenes": ["scenes/none.json"]})";
    for (const char* clip : {"click", "attach", "break", "release", "complete"})
      WriteSilence(content_ / "sounds" / (std::string(clip) + ".wav"), 0.5);
    std::string error;
    auto project = engine::Project::Load(content_, error);
    ASSERT_TRUE(project) << error;
    engine::AudioClip::ClearCache();
    audio_ = std::make_unique<AudioSystem>(AudioSystem::Output::Silent);
    engine_ = std::make_unique<engine::Engine>(std::move(*project));
    RegisterGameComponents();

    engine::GameObject* cam = engine::CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    camera_ = cam->AddComponent<engine::Camera>();
    engine::GameObject* speaker = engine::CreateGameObject("Sound");
    // The object stays inactive until playOnAwake is off and the source and camera are set, so the
    // manager does not come alive half wired.
    speaker->SetActive(false);
    sm_ = speaker->AddComponent<SoundManager>();
    source_ = speaker->AddComponent<AudioSource>();
    source_->playOnAwake = false;
    sm_->audioSource = source_;
    sm_->cam = camera_;
    speaker->SetActive(true);
  }
  void TearDown() override {
    // The engine goes before the audio system it was created after, and the clip cache is emptied
    // before the folder its clips came from is deleted.
    engine_.reset();
    audio_.reset();
    engine::AudioClip::ClearCache();
    std::error_code ec;
    fs::remove_all(content_, ec);
    EngineTest::TearDown();
  }
  fs::path content_;
  std::unique_ptr<AudioSystem> audio_;
  engine::Camera* camera_ = nullptr;
  SoundManager* sm_ = nullptr;
  AudioSource* source_ = nullptr;
};

// The attach clip at pitch 0.7 lasts 0.5 / 0.7 ≈ 0.714 s (43 frames); a click lasts 0.5 s (30 frames).
TEST_F(SoundManagerTest, AttachSoundIsLowUntilTheSourceFallsSilentWhileAClickPlaysAtNormalPitch) {
  Frames(1);
  sm_->SelectGooSound(1);
  EXPECT_FLOAT_EQ(source_->pitch, 0.7f);
  EXPECT_TRUE(source_->isPlaying());
  sm_->ButtonClickSound();
  EXPECT_EQ(audio_->playingVoiceCount(), 2u);
  // 32 frames are about 0.533 s, past the click's 0.5 s but short of the attach clip's 0.714 s. A
  // click slowed to 0.7 would still be sounding here.
  Frames(32);
  EXPECT_EQ(audio_->playingVoiceCount(), 1u) << "the click was not slowed down by the source's pitch";
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->pitch, 0.7f);
  Frames(11);
  EXPECT_FALSE(source_->isPlaying());
  Frames(1);
  EXPECT_FLOAT_EQ(source_->pitch, 1.0f);
}

TEST_F(SoundManagerTest, OverlappingAttachSoundsKeepThePitchLowUntilTheLastEnds) {
  Frames(1);
  sm_->SelectGooSound(1);
  Frames(30);
  sm_->SelectGooSound(1);
  // The first sound ends near frame 43 and the second, begun at frame 30, near frame 73. This
  // check falls at frame 50 and the last one at frame 80.
  Frames(20);  // the first has ended, the second is still sounding
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->pitch, 0.7f);
  Frames(30);
  EXPECT_FLOAT_EQ(source_->pitch, 1.0f);
}

TEST_F(SoundManagerTest, OneOffSoundsPlayWithoutTheOwnSource) {
  sm_->AttachSound(1);
  sm_->ReleaseSound(1);
  sm_->DestroyStructureSound(0.2f);
  sm_->CompletedSound(1);
  sm_->ColledEnergySound();
  sm_->ColledtGooSound();
  sm_->FailedSound();
  sm_->BG();
  // No frame has run since the first call, so none of the eight voices has had time to end.
  EXPECT_EQ(audio_->playingVoiceCount(), 8u);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_FLOAT_EQ(source_->pitch, 1.0f);

  // Without a camera the sounds still play, and the scene fault is reported once.
  sm_->cam = nullptr;
  sm_->ButtonClickSound();
  sm_->ButtonClickSound();
  EXPECT_EQ(audio_->playingVoiceCount(), 10u);
  int lines = 0;
  for (const auto& l : engine::Log::Lines()) lines += l.isError && l.text.find("no camera") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(SoundManagerTest, ASecondManagerRemovesItselfAndLeavesItsObject) {
  engine::GameObject* other = engine::CreateGameObject("Sound2");
  auto* second = other->AddComponent<SoundManager>();
  EXPECT_EQ(SoundManager::SM.Get(), sm_);
  // The reference turns false once the component is destroyed, which the raw pointer could not
  // show.
  engine::Ref<SoundManager> secondRef = second;
  Frames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(SoundManager::SM.Get(), sm_);
  EXPECT_NE(engine::GameObject::Find("Sound2"), nullptr);

  // Destroying the owner empties SM by the next frame, and a manager made after that takes the
  // place at once, without waiting for a frame.
  engine::Destroy(sm_->gameObject());
  Frames(1);
  EXPECT_FALSE(SoundManager::SM);
  auto* third = engine::CreateGameObject("Sound3")->AddComponent<SoundManager>();
  EXPECT_EQ(SoundManager::SM.Get(), third);
}

}  // namespace
}  // namespace goo
