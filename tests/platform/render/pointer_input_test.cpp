/*
 * Checks how mouse, touch and key input turns into one pointer state in surface pixels, measured
 * from the bottom left. The first tests drive a PointerFeed with a local Pointer directly, so
 * geometry and finger bookkeeping are tested without a window. The later ones push SDL events and
 * let the backend's PumpEvents carry them to the shared Pointer. On both paths input has to be
 * followed by Sample before the pointer is read, because down, up and held describe the latest
 * sample.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/internal/render/pointer_feed.h"
#include "render_fixture.h"

using engine::Pointer;
using engine::PointerFeed;
using engine::Vector2;

namespace {

// Compares with a small tolerance because uneven scales give endless fractions, such as 719.11 for
// 404.5 * 720 / 405.
void ExpectAt(Vector2 actual, Vector2 wanted) {
  EXPECT_NEAR(actual.x, wanted.x, 0.01f);
  EXPECT_NEAR(actual.y, wanted.y, 0.01f);
}

TEST(PointerFeedTest, MousePositionsBecomeSurfacePixelsFromTheBottomLeft) {
  struct Case {
    const char* name;
    int logicalW, logicalH, pixelW, pixelH;
    Vector2 mouse, wanted;
  };
  // A mouse position names a whole logical pixel, so its centre is what gets scaled, and y is then
  // flipped. For the HiDPI middle, x is 202.5 * 2 = 405 and y is 1440 - 360.5 * 2 = 719.
  const Case cases[] = {
      {"one to one, top left", 720, 1280, 720, 1280, {0, 0}, {0.5f, 1279.5f}},
      {"one to one, bottom right", 720, 1280, 720, 1280, {719, 1279}, {719.5f, 0.5f}},
      {"HiDPI twice, top left", 405, 720, 810, 1440, {0, 0}, {1, 1439}},
      {"HiDPI twice, middle", 405, 720, 810, 1440, {202, 360}, {405, 719}},
      {"uneven scale, bottom right", 405, 720, 720, 1280, {404, 719}, {719.11f, 0.89f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pointer pointer;
    PointerFeed feed(pointer);
    feed.SetGeometry(c.logicalW, c.logicalH, c.pixelW, c.pixelH);
    feed.MouseButton(0, true, c.mouse.x, c.mouse.y);
    pointer.Sample();
    EXPECT_TRUE(pointer.down(0));
    ExpectAt(pointer.position(), c.wanted);
  }
}

TEST(PointerFeedTest, FirstFingerDrivesThePointerAndEveryFingerCounts) {
  Pointer pointer;
  PointerFeed feed(pointer);
  // Finger positions are fractions of the surface from its top left, so the logical size plays no
  // part and no half pixel is added: (0.5, 0.25) gives x 0.5 * 720 = 360 and y 0.75 * 1280 = 960.
  feed.SetGeometry(405, 720, 720, 1280);
  feed.FingerDown(7, 0.5f, 0.25f);
  pointer.Sample();
  EXPECT_TRUE(pointer.down(0));
  ExpectAt(pointer.position(), {360, 960});
  EXPECT_EQ(pointer.touchCount(), 1);

  feed.FingerDown(9, 0.1f, 0.9f);
  feed.FingerMove(9, 0.2f, 0.9f);
  pointer.Sample();
  EXPECT_FALSE(pointer.down(0));  // a second finger is no second press
  EXPECT_TRUE(pointer.held(0));
  ExpectAt(pointer.position(), {360, 960});
  EXPECT_EQ(pointer.touchCount(), 2);

  // The first finger moves and the second lifts within one sample: the position follows finger 7
  // to (180, 640), and the press stays held because that finger is still down.
  feed.FingerMove(7, 0.25f, 0.5f);
  feed.FingerUp(9, 0.2f, 0.9f);
  pointer.Sample();
  ExpectAt(pointer.position(), {180, 640});
  EXPECT_TRUE(pointer.held(0));
  EXPECT_EQ(pointer.touchCount(), 1);

  feed.FingerUp(7, 0.25f, 0.5f);
  pointer.Sample();
  EXPECT_TRUE(pointer.up(0));
  EXPECT_FALSE(pointer.held(0));
  EXPECT_EQ(pointer.touchCount(), 0);

  // A tap that starts and ends between two samples still shows as one touch, pressed and released.
  feed.FingerDown(11, 0.5f, 0.5f);
  feed.FingerUp(11, 0.5f, 0.5f);
  pointer.Sample();
  EXPECT_TRUE(pointer.down(0));
  EXPECT_TRUE(pointer.up(0));
  EXPECT_EQ(pointer.touchCount(), 1);
}

TEST(PointerFeedTest, LosingFocusReleasesWhatIsHeld) {
  Pointer pointer;
  PointerFeed feed(pointer);
  feed.SetGeometry(100, 100, 100, 100);
  // Button 1 comes from the mouse and button 0 from the finger, so the focus loss has to release
  // both sources and clear the touch count as well.
  feed.MouseButton(1, true, 10, 10);
  feed.FingerDown(1, 0.5f, 0.5f);
  pointer.Sample();
  ASSERT_TRUE(pointer.held(0));
  ASSERT_TRUE(pointer.held(1));
  feed.FocusLost();
  pointer.Sample();
  EXPECT_TRUE(pointer.up(0));
  EXPECT_TRUE(pointer.up(1));
  EXPECT_FALSE(pointer.held(0));
  EXPECT_FALSE(pointer.held(1));
  EXPECT_EQ(pointer.touchCount(), 0);
}

// Events go through SDL's own queue into the engine's pointer.
class PumpEventsTest : public render_testing::RenderTest {
 protected:
  // The pointer is shared by the whole process, so it is reset on both sides of a test to keep
  // presses from carrying over.
  void SetUp() override {
    RenderTest::SetUp();
    Pointer::Instance().Reset();
  }
  void TearDown() override {
    Pointer::Instance().Reset();
    RenderTest::TearDown();
  }
  // SDL_PushEvent returns 1 only when the event was queued; 0 means an event filter dropped it,
  // and a negative value is an error.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event Finger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
};

TEST_F(PumpEventsTest, MouseAndTouchFeedOnePointerAndMadeUpEventsAreSkipped) {
  Pointer& p = Pointer::Instance();
  // On the 720x1280 surface (10, 20) becomes (10.5, 1280 - 20.5 = 1259.5). The middle press below
  // sits at (300, 300), so it would also shift the position if it were not skipped.
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20));
  // What SDL makes up from a touch, and a touch made up from the mouse, would count twice.
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 300, 300, SDL_TOUCH_MOUSEID));
  Push(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f));
  ASSERT_TRUE(backend_->PumpEvents());
  p.Sample();
  EXPECT_TRUE(p.down(0));
  EXPECT_TRUE(p.down(1));
  EXPECT_FALSE(p.down(2));
  ExpectAt(p.position(), {10.5f, 1259.5f});
  EXPECT_EQ(p.touchCount(), 1);  // the held primary button

  // The mouse release and the new finger press fall in the same sample, so button 0 reports both
  // up and down, and the position is the first finger's: 0.25 * 720 = 180, 0.25 * 1280 = 320.
  Push(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22));
  Push(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 12, 22));
  Push(Finger(SDL_FINGERDOWN, 5, 1, 0.25f, 0.75f));
  Push(Finger(SDL_FINGERDOWN, 5, 2, 0.75f, 0.75f));
  ASSERT_TRUE(backend_->PumpEvents());
  p.Sample();
  EXPECT_TRUE(p.up(0));
  EXPECT_TRUE(p.down(0));
  ExpectAt(p.position(), {180, 320});
  EXPECT_EQ(p.touchCount(), 2);
}

TEST_F(PumpEventsTest, EscapeAndTheBackButtonPressEscapeOnceRepeatsDoNot) {
  auto key = [](SDL_Keycode sym, SDL_Scancode scancode, Uint8 repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    return e;
  };
  Pointer& p = Pointer::Instance();
  const struct {
    const char* name;
    SDL_Event event;
    bool pressed;
  } cases[] = {
      {"Escape", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0), true},
      {"a held Escape's repeat", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1), false},
      {"the back button", key(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, 0), true},
      {"another key", key(SDLK_a, SDL_SCANCODE_A, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Push(c.event);
    ASSERT_TRUE(backend_->PumpEvents());
    p.Sample();
    EXPECT_EQ(engine::Input::GetKeyDown(engine::KeyCode::Escape), c.pressed);
    p.Sample();  // a press lasts one frame
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
  }
  // A press not yet sampled is forgotten with the pointer, so it cannot leak into the next run.
  Push(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0));
  ASSERT_TRUE(backend_->PumpEvents());
  p.Reset();
  p.Sample();
  EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
}

TEST_F(PumpEventsTest, BackgroundAndForegroundArePauseAndResumeInOrderAndFocusIsNeither) {
  std::vector<bool> told;
  backend_->SetPauseHandler([&told](bool paused) { told.push_back(paused); });
  auto windowEvent = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  };
  // Neither window event may reach the handler; if one did, the list compared at the end would
  // hold an extra entry.
  Push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  Push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // A phone that held the program still delivers both at its return.
  SDL_Event e{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  Push(e);
  e.type = SDL_APP_DIDENTERFOREGROUND;
  Push(e);
  ASSERT_TRUE(backend_->PumpEvents());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(PumpEventsTest, QuitIsReportedAndStays) {
  EXPECT_TRUE(backend_->PumpEvents());
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
  EXPECT_FALSE(backend_->PumpEvents());
  // The queue no longer holds the quit event here, so the backend itself has to remember it.
  EXPECT_FALSE(backend_->PumpEvents());
}

}  // namespace
