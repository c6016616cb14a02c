#pragma once

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/render/draw_context.h"

namespace engine {

class Button;
class GameObject;

// The UI's share of the frame: the pointer pass right after input is sampled (phase 3, before any
// Update), and the drawing of every canvas in an overlay pass after the world.
//
// Pointer pass, primary button only: the topmost pointer target under the pointer (an object with
// an enabled raycast Graphic or an enabled Button, inside every RectMask2D above it; canvases by
// sortingOrder, later siblings over earlier ones, children over parents) decides. Its nearest
// enabled Button at or above it is the one pointed at. A press on an interactable button is taken:
// Pointer::ConsumePress hides the whole press, up to its release, from Input's button queries.
// A press anywhere else, a non-interactable button included, stays with the game world. The
// button's onClick fires in the pass of the release, when the release is over the same button and
// it is still interactable.
class UiSystem {
 public:
  // Once per engine (more calls do nothing): adds the pointer pass as a frame poll and makes the
  // canvases draw in the engine's frames, from the next frame on.
  static void Install(Engine& engine);
  static bool IsInstalled(const Engine& engine);

  // The pointer pass on the current engine::Pointer state (the installed poll calls it).
  static void ProcessPointer();
  // Draws every root canvas of the running engine (the overlay pass calls it).
  static void Draw(DrawContext& context);

  // The topmost pointer target under a screen point, or null.
  static GameObject* RaycastAt(Vector2 screen);
  // The button a press at the point would go to if it is interactable, or null.
  static Button* ButtonAt(Vector2 screen);
  // Whether the pointer is over any pointer target (to keep world gestures from starting there).
  static bool IsPointerOverUi();

  static Button* pressedButton();
  static Button* hoveredButton();
  // Forgets the press and the hover (a new engine, or a test).
  static void ResetPointerState();

  static constexpr int kOverlayOrder = 0;
};

// Registers Canvas, RectTransform, RectMask2D, Image, Text, Button, Animation and ObjectActivator for
// scene files.
void RegisterUiComponents();

}  // namespace engine
