#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/transform.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/sample_components.h"

namespace ui_testing {

// Reads the world's view of the primary button every Update, as game code does.
class WorldInputProbe : public engine::Component {
 public:
  int downs = 0, helds = 0, ups = 0;
  void Update() override {
    downs += engine::Input::GetMouseButtonDown(0);
    helds += engine::Input::GetMouseButton(0);
    ups += engine::Input::GetMouseButtonUp(0);
  }
};

// A content folder, the UI installed on the engine, the pointer as its input and a 720×1280
// screen, so a canvas at its default reference resolution maps one reference pixel to one pixel.
class UiTest : public testing_support::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    engine::RegisterUiComponents();
    engine::Screen::SetSize(720, 1280);
    engine::Pointer::Instance().Reset();
    engine_->SetInput(&engine::Pointer::Instance());
    engine::UiSystem::Install(*engine_);
  }
  void TearDown() override {
    engine::Pointer::Instance().Reset();
    engine::Screen::SetSize(720, 1280);
    ContentTest::TearDown();
  }

 public:
  // Public so that tables of cases can build scenes through the fixture.
  static engine::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    engine::GameObject* o = engine::CreateGameObject(name);
    o->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return o;
  }
  // A rectangle anchored at its parent's centre (or at `anchor`, with the pivot there too).
  static engine::RectTransform* MakeRect(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                                         engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f}) {
    engine::GameObject* o = engine::CreateGameObject(name, parent->transform());
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return rt;
  }
  static engine::Image* MakeImage(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                                  engine::Vector2 size, engine::Color color = engine::Color::white()) {
    auto* image = MakeRect(name, parent, at, size)->gameObject()->AddComponent<engine::Image>();
    image->color = color;
    return image;
  }
  // An image with a button that counts its clicks.
  engine::Button* MakeButton(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                             engine::Vector2 size, int* clicks) {
    engine::Button* b = MakeImage(name, parent, at, size)->gameObject()->AddComponent<engine::Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  void Press(engine::Vector2 screen) {
    engine::Pointer::Instance().Press(0, screen);
    engine_->Frame(1.0 / 60);
  }
  void Release(engine::Vector2 screen) {
    engine::Pointer::Instance().Release(0, screen);
    engine_->Frame(1.0 / 60);
  }
  void Tap(engine::Vector2 screen, int heldFrames = 2) {
    Press(screen);
    Frames(heldFrames);
    Release(screen);
  }
};

}  // namespace ui_testing
