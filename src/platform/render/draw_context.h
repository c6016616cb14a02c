#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "platform/math.h"
#include "platform/render/sprite.h"

namespace engine {

// A rectangle in screen pixels, origin at the bottom left of the screen, y up (as engine::Screen).
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;

  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
};

enum class TextAlign { Start, Center, End };  // left/bottom, centre, right/top

struct TextStyle {
  float size = 32;  // the font's em size in pixels
  Color color = Color::white();
  TextAlign horizontal = TextAlign::Center;
  TextAlign vertical = TextAlign::Center;
  // Breaks lines at word boundaries to fit the box's width; "\n" always breaks a line.
  bool wrap = false;
};

// What an overlay pass draws with: quads and text straight in screen pixels, after the world.
// Everything is alpha-blended in call order. Only valid during the pass that received it.
class DrawContext {
 public:
  virtual ~DrawContext() = default;

  // The drawing surface's size in pixels (also engine::Screen's).
  virtual int width() const = 0;
  virtual int height() const = 0;

  virtual void FillRect(ScreenRect rect, Color color) = 0;
  // The part `uv` of the picture (0..1, origin at its bottom left) stretched over `rect`, times
  // `tint`. A horizontal fill of f draws {x, y, w·f, h} with uv {0, 0, f, 1}.
  virtual void DrawSprite(const Sprite& sprite, ScreenRect rect, Color tint, ScreenRect uv = {0, 0, 1, 1}) = 0;
  // Any quad: corners counter-clockwise from the bottom left, uv mapped as for DrawSprite.
  // A null sprite fills with the colour.
  virtual void DrawQuad(const std::array<Vector2, 4>& corners, Color color, const Sprite* sprite = nullptr,
                        ScreenRect uv = {0, 0, 1, 1}) = 0;

  // The size in pixels the text takes (each line's height is the font's line height). With a
  // wrap width above 0, lines break at word boundaries to fit it.
  virtual Vector2 MeasureText(std::string_view utf8, float size, float wrapWidth = 0) = 0;
  // Draws the text aligned inside `box` (it may overflow the box; clip for that).
  virtual void DrawText(std::string_view utf8, ScreenRect box, const TextStyle& style) = 0;

  // Drawing is limited to the intersection of the pushed rectangles until they are popped.
  virtual void PushClip(ScreenRect rect) = 0;
  virtual void PopClip() = 0;
};

// Passes drawn over the world every frame, by ascending order, then in the order they were added.
// Passes are process-wide (not tied to one backend) so the UI layer can add one without knowing
// which backend runs; a headless run without a backend simply never calls them.
using OverlayPass = std::function<void(DrawContext&)>;
int AddOverlayPass(OverlayPass pass, int order = 0);  // returns an id for RemoveOverlayPass
void RemoveOverlayPass(int id);
// Calls every pass (used by the backends; passes added or removed meanwhile take effect next frame).
void RunOverlayPasses(DrawContext& context);

}  // namespace engine
