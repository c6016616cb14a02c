/*
 * Draws the two kinds of UI graphic, pictures and text, into the rectangle that the placement
 * gives them. Both take the tinted colour from drawnColor and return early when nothing would
 * show. An Image cuts its rectangle and texture area together for a partial fill, while a Text
 * turns its alignment into a column and a row.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

#include "platform/game_object.h"

namespace engine {

// ---- Image ---------------------------------------------------------------------------------------

void Image::Declare(Declaration<Image>& d) {
  DeclareGraphic(d);
  d.Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillAmount", &Image::fillAmount);
}

void Image::DrawUi(DrawContext& context, const UiPlacement& placement) const {
  ScreenRect rect = placement.rect;
  ScreenRect uv{0, 0, 1, 1};
  if (type == Type::Filled) {
    float f = Mathf::Clamp01(fillAmount);
    // Also true for NaN, should one come through the clamp.
    if (!(f > 0)) return;
    bool fromEnd = fillOrigin == 1;
    if (fillMethod == FillMethod::Vertical) {
      // The shift needs the full height, so it comes before the height is cut. For f = 0.25 from
      // the top with y 10 and height 200, y becomes 160, the height 50, and uv covers 0.75 to 1.
      if (fromEnd) rect.y += rect.height * (1 - f);
      rect.height *= f;
      uv = {0, fromEnd ? 1 - f : 0, 1, f};
    } else {
      if (fromEnd) rect.x += rect.width * (1 - f);
      rect.width *= f;
      uv = {fromEnd ? 1 - f : 0, 0, f, 1};
    }
  }
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  Color c = drawnColor();
  if (!(c.a > 0)) return;
  // Without a sprite uv goes unused, yet a filled image still shows its part because rect is
  // already cut.
  if (sprite.IsNull())
    context.FillRect(rect, c);
  else
    context.DrawSprite(sprite, rect, c, uv);
}

// Does nothing without a sprite or a RectTransform.
void Image::SetNativeSize() {
  if (sprite.IsNull()) return;
  if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->SetSizeWithCurrentAnchors(sprite.pixelSize());
}

// ---- Text ----------------------------------------------------------------------------------------

void Text::Declare(Declaration<Text>& d) {
  DeclareGraphic(d);
  d.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap);
}

void Text::DrawUi(DrawContext& context, const UiPlacement& placement) const {
  if (text.empty() || fontSize <= 0) return;
  Color c = drawnColor();
  if (!(c.a > 0)) return;
  // The text follows the vertical scale; a squeezed font would need glyphs of their own.
  float size = static_cast<float>(fontSize) * std::abs(placement.unit.y);
  if (!(size >= 1)) return;
  int a = static_cast<int>(alignment);
  // A value outside the enum would index past the three-entry tables below, so it falls back to
  // the centre.
  if (a < 0 || a > static_cast<int>(TextAnchor::LowerRight)) a = static_cast<int>(TextAnchor::MiddleCenter);
  static constexpr TextAlign kColumn[] = {TextAlign::Start, TextAlign::Center, TextAlign::End};
  static constexpr TextAlign kRow[] = {TextAlign::End, TextAlign::Center, TextAlign::Start};  // upper is the top
  TextStyle style;
  style.size = size;
  style.color = c;
  // The enum runs row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2 gives End and 5 / 3 =
  // 1 gives Center.
  style.horizontal = kColumn[a % 3];
  style.vertical = kRow[a / 3];
  style.wrap = wrap;
  context.DrawText(text, placement.rect, style);
}

}  // namespace engine
