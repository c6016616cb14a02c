/*
 * Builds small props in a running engine, steps it frame by frame, and compares the resulting
 * transforms and component state with values worked out by hand. Each test sets the components'
 * public fields after adding them and before the first frame, so that start-up code sees the final
 * settings. Where a test makes a game manager, its gameState is the switch that stops and resumes
 * motion; without one, the swing and the rotation run as they do in play. The swing tests use 0.02
 * s frames, so a frame count converts directly to physics steps and seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "play/walk_fixture.h"

namespace {

using namespace walk_testing;
using goo::loopMovement;
using Axis = goo::loopMovement::MovementAxis;
using State = goo::GameManager::GameState;

constexpr double kStepFrame = 0.02;  // one physics step per frame

class PropsTest : public WalkTest {
 protected:
  // The position is set before the component is added, so the swing can take it as its centre.
  // Speed and amplitude keep their defaults, which the expected values assume to be 2 and 1.5.
  static loopMovement* Swing(Vector3 at, Axis axis) {
    GameObject* o = engine::CreateGameObject("Prop");
    o->transform()->SetPosition(at);
    auto* m = o->AddComponent<loopMovement>();
    m->movementAxis = axis;
    return m;
  }
  void Steps(int n) { Frames(n, kStepFrame); }
};

TEST_F(PropsTest, SwingStandsStillOutsidePlayAndResumesWithoutAJump) {
  GameManager* gm = Manager(State::Started);
  loopMovement* m = Swing({1, 2, 0}, Axis::X_Axis);
  Steps(50);
  // 50 steps of 0.02 s make 1 s, give or take a step. Later checks use the clock as read, so one
  // step more or less does not disturb them.
  const float t = m->currentTime;
  ASSERT_NEAR(t, 1.0f, 0.03f);
  const Vector3 paused = m->transform()->position();
  EXPECT_NEAR(paused.x, 1 + 1.5f * std::sin(2 * t), 1e-4);
  EXPECT_FLOAT_EQ(paused.y, 2);

  gm->gameState = State::Paused;
  Steps(30);
  // The clock must stop along with the position: had it run on, the 30 paused steps would put the
  // prop 0.6 s further along its sine on resuming.
  EXPECT_FLOAT_EQ(m->currentTime, t);
  EXPECT_EQ(m->transform()->position(), paused);

  gm->gameState = State::Started;
  Steps(1);
  // The slope of 1.5 * sin(2t) is at most 3 units per second, so one 0.02 s step moves the prop by
  // at most 0.06; 0.021 leaves a little room for rounding.
  EXPECT_NEAR(m->transform()->position().x, paused.x, 1.5f * 2 * 0.021f) << "one step further, no jump";
}

TEST_F(PropsTest, SwingRunsWithoutAGameManager) {
  loopMovement* m = Swing({0, 0, 0}, Axis::X_Axis);
  Steps(10);
  EXPECT_GT(m->currentTime, 0);
  EXPECT_NE(m->transform()->position().x, 0);
}

struct SwingCase {
  const char* label;
  Axis axis;
  bool inverse;
  bool wave;
  float sign;  // of the swing term on the moving coordinate
};

class PropsSwingTest : public PropsTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(PropsSwingTest, MovesOneCoordinateOnASineAroundTheStart) {
  const SwingCase c = GetParam();
  const Vector3 start{1, 2, 3};
  loopMovement* m = Swing(start, c.axis);
  m->isInverse = c.inverse;
  m->isWave = c.wave;
  Steps(20);
  // Wave props count time in waveValue, the others in currentTime. The check below rules out a
  // clock stuck at zero, where a prop that never moved would match an expected offset of 0.
  const float clock = c.wave ? m->waveValue : m->currentTime;
  ASSERT_GT(clock, 0.3f);
  const float expected = c.sign * 1.5f * std::sin(clock * 2);
  const Vector3 p = m->transform()->position();
  const Vector3 offset = p - start;
  const float moved = c.axis == Axis::X_Axis ? offset.x : c.axis == Axis::Y_Axis ? offset.y : offset.z;
  EXPECT_NEAR(moved, expected, 1e-4);
  EXPECT_NEAR(offset.magnitude(), std::abs(expected), 1e-4) << "the other coordinates stay put";
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
// The wave case sets isInverse yet expects a sign of +1, because wave motion disregards that flag.
INSTANTIATE_TEST_SUITE_P(Axes, PropsSwingTest,
                         ::testing::Values(SwingCase{"X", Axis::X_Axis, false, false, 1},
                                           SwingCase{"XInverse", Axis::X_Axis, true, false, -1},
                                           SwingCase{"YInverse", Axis::Y_Axis, true, false, -1},
                                           SwingCase{"YWaveIgnoresInverse", Axis::Y_Axis, true, true, 1},
                                           SwingCase{"ZInverse", Axis::Z_Axis, true, false, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PropsTest, WavePropsAQuarterPeriodApartSwingOutOfStep) {
  const float speed = engine::Mathf::PI / 2;  // a 4 s period: a quarter is 50 steps
  loopMovement* first = Swing({0, 0, 0}, Axis::Y_Axis);
  loopMovement* second = Swing({5, 0, 0}, Axis::Y_Axis);
  for (loopMovement* m : {first, second}) {
    m->isWave = true;
    m->speed = speed;
  }
  // waveValue is in seconds and gets multiplied by speed, so a phase of PI/2 is divided by speed,
  // giving a head start of 1 s, or 50 steps.
  second->waveValue = (engine::Mathf::PI / 2) / speed;
  std::vector<float> a, b;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    a.push_back(first->transform()->position().y);
    b.push_back(second->transform()->position().y);
  }
  ASSERT_NEAR(first->waveValue, 100 * kStepFrame, 1e-3) << "one physics step per frame";
  const int quarter = 50;
  // The second prop leads: b[0] is taken at clock 1.02 and so is a[50], after 51 steps from zero.
  for (int k = 0; k + quarter < 100; ++k) EXPECT_NEAR(b[k], a[k + quarter], 1e-3) << k;
}

struct RotateCase {
  double frameTime;
  int frames;
  float degrees;
};

class PropsRotateTest : public PropsTest, public ::testing::WithParamInterface<RotateCase> {};

// The turn is 2 degrees a frame: 60 frames give 120 and 30 frames give 60, although both cases
// last one second.
TEST_P(PropsRotateTest, TurnsAFixedAmountPerFrameWhateverTheFrameRate) {
  const RotateCase c = GetParam();
  GameObject* o = engine::CreateGameObject("Gear");
  auto* r = o->AddComponent<goo::Rotate>();
  r->rotateDirection = {0, 0, 1};
  r->speed = 2;
  Frames(c.frames, c.frameTime);
  EXPECT_NEAR(o->transform()->eulerAngles().z, c.degrees, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Rates, PropsRotateTest,
                         ::testing::Values(RotateCase{1.0 / 60, 60, 120}, RotateCase{1.0 / 30, 30, 60}));

TEST_F(PropsTest, RotateStandsStillOutsidePlay) {
  GameManager* gm = Manager(State::LevelCompleted);
  GameObject* o = engine::CreateGameObject("Gear");
  auto* r = o->AddComponent<goo::Rotate>();
  r->rotateDirection = {0, 0, 1};
  r->speed = 2;
  Frames(10);
  EXPECT_NEAR(o->transform()->eulerAngles().z, 0, 1e-3);
  gm->gameState = State::Started;
  Frames(10);
  // Ten frames at 2 degrees give 20, so the frames spent outside play are not made up for.
  EXPECT_NEAR(o->transform()->eulerAngles().z, 20, 1e-2);
}

TEST_F(PropsTest, MeshPropTakesItsSortingOrderAtStart) {
  GameObject* o = engine::CreateGameObject("Rock");
  auto* mesh = o->AddComponent<engine::MeshRenderer>();
  auto* prop = o->AddComponent<goo::Props>();
  prop->layerNumber = 7;
  Frames(1);
  // The test never assigns meshRenderer, so the prop has to find the one on its own object.
  EXPECT_EQ(prop->meshRenderer.Get(), mesh);
  EXPECT_EQ(mesh->sortingOrder, 7);
}

TEST_F(PropsTest, EnableZShowsTheSpritesInTurnAndStartsOver) {
  GameObject* o = engine::CreateGameObject("Sleep");
  auto* sleep = o->AddComponent<goo::SleepAnimation>();
  std::vector<GameObject*> zs;
  for (int i = 0; i < 3; ++i) {
    GameObject* z = engine::CreateGameObject("Z" + std::to_string(i), o->transform());
    z->SetActive(false);
    zs.push_back(z);
    sleep->zObj.push_back(z);
  }
  std::vector<int> shown;
  // Four calls over three sprites show the wrap back to index 0. Hiding them all after each call
  // keeps an earlier sprite from being recorded again.
  for (int call = 0; call < 4; ++call) {
    sleep->EnableZ();
    for (int i = 0; i < 3; ++i)
      if (zs[i]->activeSelf()) shown.push_back(i);
    for (GameObject* z : zs) z->SetActive(false);  // their own animation hides them again
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));

  // With an empty list there is nothing to index or wrap around, and the counter has to stay at 0.
  goo::SleepAnimation* empty = engine::CreateGameObject("NoZ")->AddComponent<goo::SleepAnimation>();
  empty->EnableZ();
  EXPECT_EQ(empty->counter, 0);
}

}  // namespace
