#pragma once

#include <span>
#include <string>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"
#include "platform/render/draw_context.h"
#include "platform/render/sprite.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// Something a canvas draws in its object's rectangle. The colour (alpha included) is the one
// animations and game code set; a Button's state tint multiplies it when drawn, so the two never
// fight over one value. With raycastTarget on, the graphic takes pointer hits: it can be what a
// press lands on (and then goes to the nearest Button at or above it) and it hides elements behind.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The colour as drawn: colour × state tint.
  Color drawnColor() const { return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a}; }
  Color tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }

  virtual void DrawUi(DrawContext& context, const UiPlacement& placement) const = 0;

 protected:
  template <class T>
  static void DeclareGraphic(Declaration<T>& d) {
    d.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  }

 private:
  Color tint_ = Color::white();
};

// A picture stretched over the rectangle, or a plain colour without one. Filled images show the
// fillAmount (0..1) part of it: Horizontal from the left (fillOrigin 0) or the right (1), Vertical
// from the bottom (0) or the top (1); the picture is cut, not squeezed.
class Image final : public Graphic {
 public:
  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical };

  Sprite sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;

  static void Declare(Declaration<Image>& d);
  void DrawUi(DrawContext& context, const UiPlacement& placement) const override;
  // Sizes the rectangle to the picture's pixels.
  void SetNativeSize();
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Text in DejaVu Sans, placed inside the rectangle by alignment. fontSize is in the element's units
// (reference pixels under an unscaled canvas). With wrap on, lines break at word boundaries to fit
// the rectangle's width; "\n" always breaks. Text taller or wider than the rectangle overflows it.
class Text final : public Graphic {
 public:
  std::string text;
  int fontSize = 32;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;

  static void Declare(Declaration<Text>& d);
  void DrawUi(DrawContext& context, const UiPlacement& placement) const override;
};

}  // namespace engine

template <>
inline std::span<const engine::EnumName<engine::Image::Type>> engine::EnumNamesOf<engine::Image::Type>() {
  static constexpr engine::EnumName<engine::Image::Type> names[] = {{"Simple", engine::Image::Type::Simple},
                                                                     {"Filled", engine::Image::Type::Filled}};
  return names;
}

template <>
inline std::span<const engine::EnumName<engine::Image::FillMethod>> engine::EnumNamesOf<engine::Image::FillMethod>() {
  using F = engine::Image::FillMethod;
  static constexpr engine::EnumName<F> names[] = {{"Horizontal", F::Horizontal}, {"Vertical", F::Vertical}};
  return names;
}

template <>
inline std::span<const engine::EnumName<engine::TextAnchor>> engine::EnumNamesOf<engine::TextAnchor>() {
  using A = engine::TextAnchor;
  static constexpr engine::EnumName<A> names[] = {
      {"UpperLeft", A::UpperLeft},     {"UpperCenter", A::UpperCenter},   {"UpperRight", A::UpperRight},
      {"MiddleLeft", A::MiddleLeft},   {"MiddleCenter", A::MiddleCenter}, {"MiddleRight", A::MiddleRight},
      {"LowerLeft", A::LowerLeft},     {"LowerCenter", A::LowerCenter},   {"LowerRight", A::LowerRight}};
  return names;
}
