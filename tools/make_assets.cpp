// Draws every sprite of the game into content/art/ and synthesises every sound into
// content/sounds/. The output depends on nothing but this file: the same bytes on every run.
//
//   make_assets [--content DIR] [--sheet FILE.png]
//
// Sprites are painted with signed distance functions (negative inside, in pixels), which gives
// clean anti-aliased edges and outlines of an exact width at any size without a drawing library.

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runner.h"

namespace fs = std::filesystem;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- geometry ------------------------------------------------------------------------------------

struct V2 {
  float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) {
  return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
  return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, float s) {
  return {a.x * s, a.y * s};
}
float Dot(V2 a, V2 b) {
  return a.x * b.x + a.y * b.y;
}
float Len(V2 a) {
  return std::sqrt(Dot(a, a));
}
V2 Polar(float radius, float degrees) {
  return {radius * std::cos(degrees * kPi / 180), radius * std::sin(degrees * kPi / 180)};
}
float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

using Sdf = std::function<float(V2)>;

Sdf Circle(V2 c, float r) {
  return [=](V2 p) { return Len(p - c) - r; };
}
Sdf Ellipse(V2 c, float rx, float ry) {
  // A first-order distance estimate: exact on the axes, good to a fraction of a pixel near the
  // edge, which is all outlines and anti-aliasing need.
  return [=](V2 p) {
    V2 d = p - c;
    float k0 = Len({d.x / rx, d.y / ry});
    float k1 = Len({d.x / (rx * rx), d.y / (ry * ry)});
    return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
  };
}
Sdf Box(V2 c, V2 half, float radius = 0) {
  return [=](V2 p) {
    V2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    V2 m{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Len(m) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}
Sdf Capsule(V2 a, V2 b, float r) {
  return [=](V2 p) {
    V2 pa = p - a, ba = b - a;
    float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    return Len(pa - ba * h) - r;
  };
}
Sdf Ring(V2 c, float mid, float halfWidth) {
  return [=](V2 p) { return std::fabs(Len(p - c) - mid) - halfWidth; };
}
Sdf Polygon(std::vector<V2> v) {
  return [v = std::move(v)](V2 p) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      V2 e = v[j] - v[i], w = p - v[i];
      V2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
      d = std::min(d, Dot(b, b));
      bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}
// A polyline of round-capped strokes along an arc (degrees, y down).
Sdf Arc(V2 c, float r, float from, float to, float halfWidth) {
  return [=](V2 p) {
    float best = 1e9f;
    const int n = 16;
    for (int i = 0; i < n; ++i) {
      V2 a = c + Polar(r, from + (to - from) * i / n);
      V2 b = c + Polar(r, from + (to - from) * (i + 1) / n);
      best = std::min(best, Capsule(a, b, halfWidth)(p));
    }
    return best;
  };
}
Sdf Union(Sdf a, Sdf b) {
  return [=](V2 p) { return std::min(a(p), b(p)); };
}
Sdf Union(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](V2 p) {
    float d = 1e9f;
    for (const auto& s : parts) d = std::min(d, s(p));
    return d;
  };
}
Sdf SmoothUnion(std::vector<Sdf> parts, float k) {
  return [parts = std::move(parts), k](V2 p) {
    float d = parts[0](p);
    for (size_t i = 1; i < parts.size(); ++i) {
      float e = parts[i](p);
      float h = Clamp01(0.5f + 0.5f * (e - d) / k);
      d = e * (1 - h) + d * h - k * h * (1 - h);
    }
    return d;
  };
}
Sdf Subtract(Sdf a, Sdf b) {
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
  return [=](V2 p) { return std::max(a(p), b(p)); };
}
// Intersection with its convex corners rounded by r.
Sdf RoundIntersect(Sdf a, Sdf b, float r) {
  return [=](V2 p) {
    float x = a(p) + r, y = b(p) + r;
    return Len({std::max(x, 0.0f), std::max(y, 0.0f)}) + std::min(std::max(x, y), 0.0f) - r;
  };
}
Sdf Grow(Sdf a, float by) {
  return [=](V2 p) { return a(p) - by; };
}
Sdf Shift(Sdf a, V2 by) {
  return [=](V2 p) { return a(p - by); };
}

// ---- colour and images ---------------------------------------------------------------------------

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba Hex(uint32_t rgb, float a = 1) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
Rgba Mix(Rgba x, Rgba y, float t) {
  t = Clamp01(t);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba Scale(Rgba c, float k) {
  return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a};
}
Rgba WithAlpha(Rgba c, float a) {
  return {c.r, c.g, c.b, a};
}

// The one palette every sprite draws from, so they read as one set.
namespace palette {
const Rgba outline = Hex(0x1d1726);
const Rgba goo = Hex(0x51456f);
const Rgba gooDark = Hex(0x1c1727);
const Rgba gooRim = Hex(0x7d70b0);
const Rgba white = Hex(0xffffff);
const Rgba cream = Hex(0xfff4dc);
const Rgba creamShade = Hex(0xf0d9b5);
const Rgba yellow = Hex(0xffd23f);
const Rgba orange = Hex(0xff9f2e);
const Rgba green = Hex(0x6ccf5e);
const Rgba greenDark = Hex(0x3f9a4a);
const Rgba steel = Hex(0xb4bdc8);
const Rgba steelDark = Hex(0x6e7888);
const Rgba water = Hex(0x3fa7f5);
const Rgba stone = Hex(0x8c8070);
const Rgba mortar = Hex(0x4a4038);
const Rgba wood = Hex(0xb07a48);
const Rgba sky = Hex(0xbfe6ff);
const Rgba skyLow = Hex(0xfff3d6);
}  // namespace palette

using Paint = std::function<Rgba(V2 p, float d)>;
Paint Solid(Rgba c) {
  return [=](V2, float) { return c; };
}
Paint VerticalGradient(Rgba top, Rgba bottom, float y0, float y1) {
  return [=](V2 p, float) { return Mix(top, bottom, (p.y - y0) / (y1 - y0)); };
}

// Premultiplied colour, composited with "over"; straight alpha only on the way out.
class Image {
 public:
  Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }

  void Blend(int x, int y, Rgba c, float coverage) {
    float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    Rgba& d = px_[static_cast<size_t>(y * w_ + x)];
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
  }
  // Coverage falls off over `soft` pixels around the edge (1 = plain anti-aliasing).
  void Fill(const Sdf& shape, const Paint& paint, float soft = 1) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        V2 p{x + 0.5f, y + 0.5f};
        float d = shape(p);
        if (d > soft) continue;
        float cov = soft <= 1 ? Clamp01(0.5f - d) : Smooth(soft * 0.5f, -soft * 0.5f, d);
        Blend(x, y, paint(p, d), cov);
      }
  }
  void Fill(const Sdf& shape, Rgba c, float soft = 1) { Fill(shape, Solid(c), soft); }
  // The house style: a dark outline of `width` pixels around the painted shape.
  void Outlined(const Sdf& shape, const Paint& paint, float width, Rgba line = palette::outline) {
    Fill(Grow(shape, width), line);
    Fill(shape, paint);
  }
  // A soft contact shadow under a shape.
  void Shadow(const Sdf& shape, V2 offset, float blur = 4, float alpha = 0.25f) {
    Fill(Shift(shape, offset), Rgba{0, 0, 0, alpha}, blur);
  }
  // Nearest-neighbour enlargement, so a review can see single pixels.
  void Draw(const Image& src, int ox, int oy, int zoom = 1) {
    for (int y = 0; y < src.h_ * zoom; ++y)
      for (int x = 0; x < src.w_ * zoom; ++x) {
        int tx = ox + x, ty = oy + y;
        if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
        const Rgba& s = src.px_[static_cast<size_t>((y / zoom) * src.w_ + x / zoom)];
        Rgba& d = px_[static_cast<size_t>(ty * w_ + tx)];
        d.r = s.r + d.r * (1 - s.a);
        d.g = s.g + d.g * (1 - s.a);
        d.b = s.b + d.b * (1 - s.a);
        d.a = s.a + d.a * (1 - s.a);
      }
  }
  void SetPremultiplied(int x, int y, Rgba c) { px_[static_cast<size_t>(y * w_ + x)] = c; }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i) {
      const Rgba& c = px_[i];
      float a = Clamp01(c.a);
      auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); };
      // Fully transparent pixels keep no colour, so identical pictures give identical bytes.
      out[i * 4 + 0] = a > 0 ? q(c.r / a) : 0;
      out[i * 4 + 1] = a > 0 ? q(c.g / a) : 0;
      out[i * 4 + 2] = a > 0 ? q(c.b / a) : 0;
      out[i * 4 + 3] = q(a);
    }
    return out;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Deterministic noise: the same numbers on every machine, unlike std distributions.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
  float Signed() { return Unit() * 2 - 1; }                               // [-1, 1)

 private:
  uint32_t s_;
};

// A value-noise lattice that wraps every `period` pixels, for textures that tile.
float TileNoise(float x, float y, int period, uint32_t seed) {
  auto lattice = [&](int i, int j) {
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    uint32_t h =
        static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
  };
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(xi, yi), b = lattice(xi + 1, yi), c = lattice(xi, yi + 1), d = lattice(xi + 1, yi + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Light from the upper left, the way every sprite is lit.
Paint SphereShade(V2 c, float r, Rgba base, Rgba dark, Rgba rim) {
  return [=](V2 p, float) {
    V2 n{(p.x - c.x) / r, (p.y - c.y) / r};
    float n2 = std::min(Dot(n, n), 1.0f);
    float nz = std::sqrt(1 - n2);
    float diffuse = std::max(0.0f, -0.45f * n.x - 0.55f * n.y + 0.70f * nz);
    Rgba col = Mix(dark, base, diffuse * 1.15f);
    // A cool reflected rim on the shadow side keeps a dark ball readable on dark backgrounds.
    float rimAmount = Smooth(0.55f, 1.0f, std::sqrt(n2)) * Clamp01(0.6f * n.x + 0.8f * n.y + 0.2f);
    return Mix(col, rim, rimAmount * 0.55f);
  };
}

// The glossy highlight every round thing gets: a tilted soft oval and a small dot.
void Gloss(Image& img, V2 c, float r, float alpha = 0.9f) {
  V2 h = c + V2{-0.36f * r, -0.42f * r};
  float rx = 0.30f * r, ry = 0.17f * r;
  const float angle = -35 * kPi / 180, ca = std::cos(angle), sa = std::sin(angle);
  Sdf oval = [=](V2 p) {
    V2 d = p - h;
    V2 q{d.x * ca + d.y * sa, -d.x * sa + d.y * ca};
    return (Len({q.x / rx, q.y / ry}) - 1) * ry;
  };
  img.Fill(oval, WithAlpha(palette::white, alpha), std::max(1.0f, r * 0.04f));
  img.Fill(Circle(c + V2{-0.05f * r, -0.62f * r}, 0.07f * r), WithAlpha(palette::white, alpha * 0.8f));
}

// ---- sprites -------------------------------------------------------------------------------------

void DrawBall(Image& img, V2 c, float r, float outline) {
  img.Shadow(Circle(c, r), {0, r * 0.08f}, r * 0.15f, 0.25f);
  img.Outlined(Circle(c, r), SphereShade(c, r, palette::goo, palette::gooDark, palette::gooRim), outline);
  Gloss(img, c, r);
}

Image GooBall() {
  Image img(64, 64);
  DrawBall(img, {32, 31.5f}, 27, 2.5f);
  return img;
}

void DrawEyes(Image& img, V2 c, float scale, bool open) {
  for (float side : {-1.0f, 1.0f}) {
    V2 e = c + V2{side * 8.5f * scale, 0};
    if (open) {
      Sdf white = Ellipse(e, 6.5f * scale, 7.5f * scale);
      img.Outlined(white, VerticalGradient(palette::white, Hex(0xdcdcf0), e.y - 7 * scale, e.y + 7 * scale),
                   1.6f * scale);
      V2 pupil = e + V2{-side * 1.2f * scale, 1.6f * scale};
      img.Fill(Circle(pupil, 3.6f * scale), palette::outline);
      img.Fill(Circle(pupil + V2{-1.2f * scale, -1.3f * scale}, 1.2f * scale), palette::white);
    } else {
      // A relaxed downward curve reads as asleep rather than as a wink.
      Sdf lid = Arc(e + V2{0, -2.5f * scale}, 5.5f * scale, 25, 155, 1.9f * scale);
      img.Outlined(lid, Solid(Hex(0xf2eefc)), 1.2f * scale);
    }
  }
}

Image GooEyes(bool open) {
  Image img(64, 64);
  DrawEyes(img, {32, 27}, 1, open);
  return img;
}

Image Line() {
  // Uniform along x so it tiles or stretches; the profile across is a soft-edged tube.
  Image img(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      float v = (y + 0.5f - 8) / 8;  // -1 top .. 1 bottom
      float a = Smooth(1.0f, 0.62f, std::fabs(v));
      Rgba c = Mix(palette::goo, palette::gooDark, (v + 1) / 2);
      c = Mix(c, palette::gooRim, Smooth(0.1f, 0.0f, std::fabs(v + 0.42f)) * 0.6f);
      img.Blend(x, y, c, a);
    }
  return img;
}

Image DragMarker() {
  Image img(64, 64);
  V2 c{32, 32};
  img.Shadow(Ring(c, 24, 3.5f), {0, 1.5f}, 3, 0.3f);
  img.Outlined(Ring(c, 24, 3.5f), Solid(palette::white), 2);
  for (int i = 0; i < 4; ++i) {
    // Four ticks pointing in make the ring read as a target, not a bubble.
    V2 dir = Polar(1, 90.0f * i + 45);
    img.Outlined(Capsule(c + dir * 13, c + dir * 17, 2), Solid(palette::white), 1.6f);
  }
  return img;
}

// The hint's ring, where the first ball goes: dashed and warm, so it never reads as the drag
// anchor's white target ring that shows where a held ball will really land.
Image HintRing() {
  Image img(64, 64);
  V2 c{32, 32};
  std::vector<Sdf> dashes;
  for (int i = 0; i < 8; ++i) {
    const float from = 45.0f * i + 8, to = 45.0f * i + 37;
    dashes.push_back(Arc(c, 24, from, to, 3.2f));
  }
  Sdf ring = Union(dashes);
  img.Shadow(ring, {0, 1.5f}, 3, 0.3f);
  img.Outlined(ring, Solid(palette::yellow), 1.6f);
  img.Outlined(Circle(c, 4), Solid(palette::yellow), 1.4f);
  return img;
}

// An arrow pointing right (+x), for the marker at the view's edge that points to the queen.
Image MarkerArrow() {
  Image img(64, 64);
  Sdf arrow = Union(Polygon({{60, 32}, {30, 8}, {30, 56}}), Box({20, 32}, {14, 8}, 3));
  img.Shadow(arrow, {0, 2}, 3, 0.35f);
  img.Outlined(arrow, VerticalGradient(Hex(0xffe37a), palette::orange, 8, 56), 3);
  return img;
}

// A saw blade: sharp teeth and a red body. It kills what it meets, like the spikes, so it must
// never look like the round-toothed steel gear, which only tears balls out of the structure.
Image Saw() {
  Image img(256, 256);
  V2 c{128, 128};
  const int teeth = 20;
  std::vector<V2> pts;
  for (int i = 0; i < teeth; ++i) {
    const float a = 360.0f * i / teeth, step = 360.0f / teeth;
    pts.push_back(c + Polar(96, a));
    pts.push_back(c + Polar(122, a + step * 0.15f));
  }
  Sdf blade = Polygon(pts);
  img.Shadow(blade, {0, 5}, 6, 0.3f);
  img.Outlined(blade, SphereShade(c, 150, Hex(0xf25a4a), Hex(0x8f1f1f), Hex(0xf25a4a)), 4);
  img.Fill(Intersect(Ring(c, 80, 3), blade), WithAlpha(Hex(0x5a1010), 0.8f));
  img.Outlined(Circle(c, 26), SphereShade(c, 26, palette::steel, palette::steelDark, palette::steel), 4);
  img.Outlined(Circle(c, 8), Solid(Hex(0x363c48)), 3);
  Gloss(img, c, 26, 0.6f);
  return img;
}

Image HeldGlow() {
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float d = Len({x + 0.5f - 64, y + 0.5f - 64}) / 62;
      float a = std::pow(Clamp01(1 - d), 1.6f) * 0.85f;
      img.Blend(x, y, Mix(Hex(0xfffbe6), palette::yellow, d), a);
    }
  return img;
}

Image Spikes() {
  Image img(256, 64);
  for (int i = 0; i < 4; ++i) {
    float x0 = i * 64.0f + 3, x1 = (i + 1) * 64.0f - 3, mid = (x0 + x1) / 2;
    Sdf tri = Polygon({{x0, 58}, {mid, 7}, {x1, 58}});
    img.Fill(Grow(tri, 3), palette::outline);
    // Two faces, lit and shaded, make each spike read as a pyramid of metal.
    img.Fill(Intersect(tri, Box({mid - 32, 32}, {32, 40})),
             VerticalGradient(Hex(0xf2f5f9), palette::steel, 7, 58));
    img.Fill(Intersect(tri, Box({mid + 32, 32}, {32, 40})),
             VerticalGradient(palette::steel, palette::steelDark, 7, 58));
  }
  // The base bar ties the row together and hides seams where tiles meet.
  img.Outlined(Box({128, 59}, {130, 4}), VerticalGradient(palette::steelDark, Hex(0x4b5363), 55, 63), 2);
  return img;
}

Image Gear() {
  Image img(256, 256);
  V2 c{128, 128};
  const int teeth = 12;
  std::vector<V2> pts;
  for (int i = 0; i < teeth; ++i) {
    float a = 360.0f * i / teeth, step = 360.0f / teeth;
    pts.push_back(c + Polar(100, a - step * 0.30f));
    pts.push_back(c + Polar(118, a - step * 0.17f));
    pts.push_back(c + Polar(118, a + step * 0.17f));
    pts.push_back(c + Polar(100, a + step * 0.30f));
  }
  Sdf wheel = Polygon(pts);
  std::vector<Sdf> holes;
  for (int i = 0; i < 6; ++i) holes.push_back(Circle(c + Polar(64, 60.0f * i + 30), 15));
  Sdf body = Subtract(wheel, Union(holes));
  img.Shadow(body, {0, 5}, 6, 0.3f);
  img.Outlined(body, SphereShade(c, 150, palette::steel, palette::steelDark, palette::steel), 4);
  // An inner bevel ring gives the wheel a raised rim.
  img.Fill(Intersect(Ring(c, 88, 2.5f), wheel), WithAlpha(palette::steelDark, 0.8f));
  img.Outlined(Circle(c, 30), SphereShade(c, 30, Hex(0x8e98a6), Hex(0x4b5363), palette::steel), 4);
  img.Outlined(Circle(c, 10), Solid(Hex(0x363c48)), 3);
  Gloss(img, c, 30, 0.6f);
  return img;
}

Image Water() {
  // Tiles both ways: the waves repeat every 64 px across and the bands every 64 px down.
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      Rgba c = WithAlpha(palette::water, 0.55f);
      for (float band : {22.0f, 86.0f}) {
        float wave = band + 4 * std::sin(2 * kPi * fx / 64) + 1.5f * std::sin(2 * kPi * fx / 32 + 1);
        float line = Smooth(2.2f, 0.6f, std::fabs(fy - wave));
        c = Mix(c, Rgba{0.85f, 0.95f, 1, 0.75f}, line * 0.6f);
      }
      float shimmer = TileNoise(fx / 16, fy / 16, 8, 7);
      c = Mix(c, WithAlpha(Hex(0x2c7fd0), 0.62f), shimmer * 0.4f);
      img.Blend(x, y, c, 1);
    }
  return img;
}

Image WaterTop() {
  // The surface strip laid over the top row of water tiles: a wavy crest with a foam line.
  Image img(128, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 128; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float crest = 11 + 3.5f * std::sin(2 * kPi * fx / 64) + 1.2f * std::sin(2 * kPi * fx / 32 + 1);
      float inside = Clamp01(fy - crest + 0.5f);
      Rgba body = WithAlpha(palette::water, 0.55f);
      float foam = Smooth(3.0f, 1.0f, std::fabs(fy - crest - 1.5f));
      img.Blend(x, y, body, inside);
      img.Blend(x, y, Rgba{0.9f, 0.97f, 1, 0.9f}, foam);
    }
  return img;
}

Image Wall() {
  // Bricks of 64 × 32 with every other row offset by half a brick; tiles both ways.
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float fx = x + 0.5f, fy = y + 0.5f;
      int row = static_cast<int>(fy / 32);
      float shift = (row % 2) ? 32 : 0;
      float bx = std::fmod(fx + shift, 64.0f), by = std::fmod(fy, 32.0f);
      int col = static_cast<int>((fx + shift) / 64) % 2;
      float d = Box({32, 16}, {29.5f, 13.5f}, 5)({bx, by});
      const Rgba mortar = palette::mortar;
      Noise pick(static_cast<uint32_t>(row * 7 + col * 3 + 11));
      Rgba stone = Scale(palette::stone, 0.88f + 0.2f * pick.Unit());
      float grain = TileNoise(fx / 8, fy / 8, 16, 3);
      stone = Scale(stone, 0.9f + 0.2f * grain);
      // Bevel: lit top edge, shaded bottom edge, as if each stone stood out of the mortar.
      float edge = Smooth(-5, 0, d);
      float vertical = (by - 16) / 16;
      stone = Scale(stone, 1 + edge * (vertical < 0 ? 0.25f : -0.3f) * std::fabs(vertical) * 1.6f);
      img.Blend(x, y, Mix(mortar, stone, Clamp01(0.5f - d)), 1);
    }
  return img;
}

Image Pipe() {
  // Hangs from above; balls enter at the flared mouth at the bottom.
  Image img(128, 128);
  auto cylinder = [](float x0, float x1, Rgba base, Rgba dark) -> Paint {
    return [=](V2 p, float) {
      float u = (p.x - x0) / (x1 - x0) * 2 - 1;
      float light = 1 - std::pow(std::fabs(u + 0.35f) / 1.35f, 2.0f);
      Rgba c = Mix(dark, base, light * 1.1f);
      return Mix(c, palette::white, Smooth(0.12f, 0.0f, std::fabs(u + 0.5f)) * 0.45f);
    };
  };
  Sdf body = Box({64, 30}, {26, 40});
  Sdf rim = Box({64, 82}, {40, 16}, 4);
  // Seen from a little below, the mouth is an ellipse under the rim: a green lip around the dark hole.
  Sdf lip = Ellipse({64, 98}, 40, 11);
  Sdf hole = Ellipse({64, 99}, 31, 7);
  img.Shadow(Union(body, rim), {0, 4}, 5, 0.25f);
  img.Outlined(body, cylinder(38, 90, palette::green, palette::greenDark), 4);
  img.Outlined(Union(rim, lip), cylinder(24, 104, palette::green, palette::greenDark), 4);
  img.Fill(lip, VerticalGradient(Scale(palette::greenDark, 0.9f), palette::green, 88, 108));
  img.Fill(Grow(hole, 2), WithAlpha(palette::outline, 0.9f));
  img.Fill(hole, VerticalGradient(Hex(0x05040a), Hex(0x2a2236), 92, 106));
  img.Fill(Box({64, 70}, {40, 1.5f}), WithAlpha(palette::greenDark, 0.7f));
  return img;
}

Image AnchorPeg() {
  Image img(48, 48);
  V2 c{24, 24};
  img.Shadow(Circle(c, 15), {0, 2}, 3, 0.3f);
  img.Outlined(Circle(c, 15), SphereShade(c, 15, palette::wood, Scale(palette::wood, 0.55f), palette::wood),
               2.5f);
  img.Outlined(Circle(c, 5), SphereShade(c, 5, palette::steel, palette::steelDark, palette::steel), 1.5f);
  Gloss(img, c, 15, 0.5f);
  return img;
}

Image SleepZ() {
  Image img(48, 48);
  Sdf z = Union({Capsule({12, 11}, {36, 11}, 3.5f), Capsule({36, 11}, {12, 37}, 3.5f),
                 Capsule({12, 37}, {36, 37}, 3.5f)});
  img.Shadow(z, {0, 2}, 2, 0.25f);
  img.Outlined(z, VerticalGradient(palette::white, Hex(0xc9d8ff), 8, 40), 2.5f);
  return img;
}

Image Splat() {
  Image img(128, 128);
  V2 c{64, 68};
  Noise n(42);
  std::vector<Sdf> parts{Ellipse(c, 30, 24)};
  for (int i = 0; i < 7; ++i) {
    float a = 360.0f * i / 7 + n.Signed() * 18;
    float reach = 30 + n.Unit() * 16;
    parts.push_back(Capsule(c, c + Polar(reach, a), 5 + n.Unit() * 3));
    parts.push_back(Circle(c + Polar(reach, a), 7 + n.Unit() * 4));
  }
  Sdf blob = SmoothUnion(parts, 8);
  std::vector<Sdf> drops;
  for (int i = 0; i < 5; ++i)
    drops.push_back(Circle(c + Polar(50 + n.Unit() * 8, 360.0f * i / 5 + 20), 3 + n.Unit() * 2.5f));
  Sdf all = Union(blob, Union(drops));
  img.Outlined(all, SphereShade(c, 60, palette::goo, palette::gooDark, palette::gooRim), 2.5f);
  img.Fill(Ellipse(c + V2{-12, -10}, 9, 4), WithAlpha(palette::white, 0.45f), 2);
  return img;
}

Image IconEnergy() {
  Image img(64, 64);
  Sdf bolt = Polygon({{38, 3}, {12, 36}, {29, 36}, {22, 61}, {52, 24}, {34, 24}, {44, 3}});
  img.Shadow(bolt, {0, 2}, 3, 0.3f);
  img.Outlined(bolt, VerticalGradient(Hex(0xfff08a), palette::orange, 4, 60), 3);
  img.Fill(Intersect(bolt, Polygon({{38, 6}, {18, 32}, {24, 32}, {40, 9}})), WithAlpha(palette::white, 0.6f));
  return img;
}

Image IconGoo() {
  Image img(64, 64);
  DrawBall(img, {32, 33}, 25, 3);
  DrawEyes(img, {34, 36}, 0.75f, true);
  return img;
}

// The menu's back button: an arrow to the left while a panel or popup can be closed, a power sign
// on the main panel, where the button asks whether to quit. White, so they read on the green button.
Image IconBack() {
  Image img(64, 64);
  Sdf arrow = Union(Polygon({{8, 32}, {30, 10}, {30, 54}}), Capsule({26, 32}, {55, 32}, 7));
  img.Shadow(arrow, {0, 2}, 3, 0.3f);
  img.Outlined(arrow, VerticalGradient(palette::white, palette::cream, 10, 54), 3);
  return img;
}

// The plus of the buy buttons beside the energy and goo displays.
Image IconPlus() {
  Image img(64, 64);
  Sdf plus = Union(Capsule({32, 12}, {32, 52}, 7), Capsule({12, 32}, {52, 32}, 7));
  img.Shadow(plus, {0, 2}, 3, 0.3f);
  img.Outlined(plus, VerticalGradient(palette::white, palette::cream, 8, 56), 3);
  return img;
}

Image IconQuit() {
  Image img(64, 64);
  // The ring opens at the top (angles in degrees, y down: -90 points up), the bar stands in the gap.
  Sdf sign = Union(Arc({32, 35}, 20, -55, 235, 5), Capsule({32, 8}, {32, 32}, 5));
  img.Shadow(sign, {0, 2}, 3, 0.3f);
  img.Outlined(sign, VerticalGradient(palette::white, palette::cream, 8, 58), 3);
  return img;
}

// Rounded boxes stay 9-slice friendly: all shading depends on the distance to the edge (and the
// vertical gradient of buttons only on y), so the centre stretches without visible change.
Image Panel() {
  Image img(128, 128);
  Sdf box = Box({64, 62}, {58, 56}, 22);
  img.Shadow(box, {0, 4}, 4, 0.3f);
  img.Outlined(
      box, [](V2, float d) { return Mix(palette::creamShade, palette::cream, Smooth(-1, -7, d)); }, 4);
  return img;
}

Image Button(bool pressed) {
  Image img(160, 64);
  const Rgba top = pressed ? Scale(palette::green, 0.88f) : Scale(palette::green, 1.08f);
  const Rgba bottom = pressed ? Scale(palette::greenDark, 1.05f) : palette::green;
  const float lift = pressed ? 2 : 6;  // the lip under the face: tall when up, almost gone when pressed
  const float faceY = pressed ? 32 : 28;
  Sdf lip = Box({80, faceY + lift}, {74, 24}, 18);
  Sdf face = Box({80, faceY}, {74, 24}, 18);
  img.Shadow(lip, {0, 2}, 3, 0.25f);
  img.Outlined(Union(lip, face), Solid(palette::greenDark), 3.5f);
  img.Fill(face, VerticalGradient(top, bottom, faceY - 24, faceY + 24));
  // A soft band of light across the top of the face.
  img.Fill(Box({80, faceY - 13}, {62, 6}, 6), WithAlpha(palette::white, pressed ? 0.18f : 0.3f), 3);
  return img;
}

Image Logo() {
  Image img(404, 176);
  const float r = 58, inner = 25, mid = (r + inner) / 2, half = (r - inner) / 2;
  V2 g{78, 74}, o1{200, 74}, o2{322, 74};
  // The G: a ring with its upper right cut away and a bar turned in at the middle.
  Sdf cut = Polygon({g, g + Polar(200, -62), g + Polar(200, -3)});
  Sdf gRing = RoundIntersect(
      Ring(g, mid, half), [cut](V2 p) { return -cut(p); }, 5);
  Sdf gBar = Box(g + V2{30, 10}, {25, 10}, 5);
  Sdf letterG = Union(gRing, gBar);
  Sdf letterO1 = Ring(o1, mid, half), letterO2 = Ring(o2, mid, half);
  // Goo drips hanging from the letters.
  Sdf drips = Union({Capsule(g + V2{-14, 50}, g + V2{-14, 72}, 7), Circle(g + V2{-14, 74}, 9),
                     Capsule(o1 + V2{22, 44}, o1 + V2{22, 62}, 6), Circle(o1 + V2{22, 64}, 8),
                     Capsule(o2 + V2{-30, 42}, o2 + V2{-30, 56}, 5), Circle(o2 + V2{-30, 58}, 6.5f)});
  Sdf word = SmoothUnion({letterG, letterO1, letterO2, drips}, 4);
  img.Shadow(word, {3, 7}, 6, 0.35f);
  img.Fill(Grow(word, 7), palette::outline);
  img.Fill(word, [&](V2 p, float d) {
    Rgba c = Mix(Hex(0xb8f06a), palette::greenDark, (p.y - 16) / 140);
    return Mix(c, Scale(palette::greenDark, 0.8f), Smooth(-3, 0, d) * 0.5f);
  });
  // Highlights along the upper left of each letter, as on the balls.
  for (V2 c : {g, o1, o2}) {
    Sdf streak = Intersect(Arc(c, mid + 4, 195, 250, 5), word);
    img.Fill(streak, WithAlpha(palette::white, 0.7f), 2);
  }
  // Eyes in the O's: the title is the goo.
  DrawEyes(img, o1 + V2{0, -2}, 1.25f, true);
  DrawEyes(img, o2 + V2{0, -2}, 1.25f, true);
  return img;
}

Image WhiteSquare() {
  Image img(4, 4);
  img.Fill([](V2) { return -100.0f; }, palette::white);
  return img;
}

Image Background() {
  Image img(8, 256);
  img.Fill([](V2) { return -100.0f; }, VerticalGradient(palette::sky, palette::skyLow, 0, 256));
  return img;
}

// The web page's icon: a goo ball looking out of the sky. `fill` is the share of the side the ball
// spans; a maskable icon keeps it inside the middle circle every launcher leaves uncut.
Image AppIcon(int size, float fill) {
  Image img(size, size);
  const float s = static_cast<float>(size);
  img.Fill([](V2) { return -1e9f; }, VerticalGradient(palette::sky, palette::skyLow, 0, s));
  const V2 c{s / 2, s / 2 + s * 0.02f};
  const float r = s * fill / 2;
  DrawBall(img, c, r, std::max(2.0f, r * 0.09f));
  DrawEyes(img, c + V2{0, -r * 0.1f}, r / 27, true);
  return img;
}

// ---- sounds --------------------------------------------------------------------------------------

constexpr int kRate = 44100;

using Samples = std::vector<float>;

Samples Silence(double seconds) {
  return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0.0f);
}

// Sets the peak to `peak`, with a fade at the end (2 ms unless told) so no sound ends with a click.
void Finish(Samples& s, float peak, double fadeSeconds = 0.002) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
  const size_t fade = std::min(s.size() / 4, static_cast<size_t>(fadeSeconds * kRate));
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  if (!s.empty()) s[0] = 0;
}

// A tone whose pitch glides exponentially from f0 to f1, with an attack and exponential decay.
void AddGlide(Samples& s, double at, double length, double f0, double f1, double attack, double decay,
              float gain, float overtone = 0) {
  double phase = 0;
  const auto start = static_cast<size_t>(at * kRate);
  const auto n = static_cast<size_t>(length * kRate);
  for (size_t i = 0; i < n && start + i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double f = f0 * std::pow(f1 / f0, t / length);
    phase += 2 * std::numbers::pi * f / kRate;
    double env = std::min(1.0, t / attack) * std::exp(-t / decay);
    double v = std::sin(phase) + overtone * std::sin(2 * phase) + overtone * 0.4 * std::sin(3 * phase);
    s[start + i] += static_cast<float>(v * env * gain);
  }
}

Samples Click() {
  Samples s = Silence(0.035);
  AddGlide(s, 0, 0.035, 2200, 1700, 0.0004, 0.004, 0.7f);
  AddGlide(s, 0, 0.035, 700, 520, 0.0006, 0.008, 0.4f);
  Noise n(5);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] += n.Signed() * 0.25f * std::exp(-static_cast<float>(i) / (kRate * 0.0012f));
  Finish(s, 0.7f);
  return s;
}

// A soft "blop": a round tone that slides up quickly, as a bubble does when it forms.
Samples Blop(double f0, double f1, double length) {
  Samples s = Silence(length);
  AddGlide(s, 0, length, f0, f1, 0.004, length / 3.2, 1.0f, 0.12f);
  Finish(s, 0.75f);
  return s;
}

Samples Release() {
  Samples s = Silence(0.16);
  AddGlide(s, 0, 0.16, 720, 240, 0.006, 0.055, 1.0f, 0.08f);
  Finish(s, 0.6f);
  return s;
}

Samples Break() {
  Samples s = Silence(0.2);
  Noise n(99);
  // The snap: bright noise with a very fast decay, a little overdriven for crunch.
  float hp = 0, last = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float white = n.Signed();
    hp = 0.75f * (hp + white - last);  // a one-pole high-pass keeps it crisp rather than hissy
    last = white;
    s[i] += hp * std::exp(-t / 0.035f) * 0.9f;
  }
  // Crackles: a few short bursts after the snap, like fibres tearing.
  for (int k = 0; k < 6; ++k) {
    size_t at = static_cast<size_t>((0.015 + n.Unit() * 0.12) * kRate);
    size_t len = static_cast<size_t>((0.003 + n.Unit() * 0.006) * kRate);
    float gain = 0.35f + n.Unit() * 0.4f;
    for (size_t i = 0; i < len && at + i < s.size(); ++i)
      s[at + i] += n.Signed() * gain * (1 - static_cast<float>(i) / len);
  }
  AddGlide(s, 0, 0.12, 190, 70, 0.001, 0.035, 0.8f);  // the thump of the structure giving way
  for (float& v : s) v = std::tanh(v * 2.2f);
  Finish(s, 0.8f);
  return s;
}

Samples Complete() {
  // A rising major arpeggio, the last note ringing out.
  const double notes[] = {523.25, 659.25, 783.99, 1046.50};
  const double length = 1.2;
  Samples s = Silence(length);
  for (int i = 0; i < 4; ++i) {
    double at = 0.11 * i;
    double ring = i == 3 ? 0.45 : 0.25;
    AddGlide(s, at, length - at, notes[i], notes[i], 0.004, ring, 1.0f, 0.25f);
    AddGlide(s, at, 0.05, notes[i] * 4, notes[i] * 4, 0.001, 0.01, 0.15f);  // a mallet tick on each note
  }
  Finish(s, 0.8f, 0.25);
  return s;
}

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool WriteWav(const fs::path& file, const Samples& s) {
  std::string out;
  const auto dataBytes = static_cast<uint32_t>(s.size() * 2);
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (float v : s) {
    auto q = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    PutLe(out, static_cast<uint16_t>(q), 2);
  }
  std::ofstream f(file, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

// ---- the run -------------------------------------------------------------------------------------

struct Sprite {
  const char* name;
  std::function<Image()> draw;
};

const std::vector<Sprite>& Sprites() {
  static const std::vector<Sprite> sprites = {
      {"goo_ball", GooBall},
      {"goo_eyes", [] { return GooEyes(true); }},
      {"goo_eyes_closed", [] { return GooEyes(false); }},
      {"line", Line},
      {"drag_marker", DragMarker},
      {"hint_ring", HintRing},
      {"marker_arrow", MarkerArrow},
      {"saw", Saw},
      {"held_glow", HeldGlow},
      {"spikes", Spikes},
      {"gear", Gear},
      {"water", Water},
      {"water_top", WaterTop},
      {"wall", Wall},
      {"pipe", Pipe},
      {"anchor_peg", AnchorPeg},
      {"sleep_z", SleepZ},
      {"splat", Splat},
      {"icon_energy", IconEnergy},
      {"icon_goo", IconGoo},
      {"icon_back", IconBack},
      {"icon_quit", IconQuit},
      {"icon_plus", IconPlus},
      {"panel", Panel},
      {"button", [] { return Button(false); }},
      {"button_pressed", [] { return Button(true); }},
      {"logo", Logo},
      {"white", WhiteSquare},
      {"background", Background},
  };
  return sprites;
}

struct Sound {
  const char* name;
  std::function<Samples()> make;
};

const std::vector<Sound>& Sounds() {
  static const std::vector<Sound> sounds = {
      {"click", Click},       {"attach", [] { return Blop(180, 420, 0.11); }},
      {"release", Release},   {"break", Break},
      {"complete", Complete},
  };
  return sounds;
}

bool WritePng(const fs::path& file, const Image& img) {
  std::vector<uint8_t> bytes = img.Bytes();
  return stbi_write_png(file.string().c_str(), img.width(), img.height(), 4, bytes.data(), img.width() * 4) !=
         0;
}

// Every sprite on a checkerboard (so transparency shows), in rows, for reviewing the set at once;
// the small ones once more at three times their size.
Image ContactSheet(const std::vector<Image>& images) {
  const int pad = 12, width = 1040;
  int x = pad, y = pad, rowHeight = 0;
  struct Place {
    const Image* img;
    int x, y, zoom;
  };
  std::vector<Place> at;
  auto place = [&](const Image& img, int zoom) {
    int w = img.width() * zoom, h = img.height() * zoom;
    if (x + w + pad > width) {
      x = pad;
      y += rowHeight + pad;
      rowHeight = 0;
    }
    at.push_back({&img, x, y, zoom});
    x += w + pad;
    rowHeight = std::max(rowHeight, h);
  };
  for (const Image& img : images) place(img, 1);
  x = width;
  for (const Image& img : images)
    if (std::max(img.width(), img.height()) <= 64 && img.width() > 4) place(img, 3);
  Image sheet(width, y + rowHeight + pad);
  for (int j = 0; j < sheet.height(); ++j)
    for (int i = 0; i < sheet.width(); ++i) {
      float v = ((i / 16 + j / 16) % 2) ? 0.62f : 0.78f;
      sheet.SetPremultiplied(i, j, Rgba{v, v, v * 1.05f, 1});
    }
  for (const Place& p : at) sheet.Draw(*p.img, p.x, p.y, p.zoom);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path content = engine::DefaultContentDir();
  fs::path sheet;
  fs::path icons;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--content" || a == "--sheet" || a == "--web-icons") && i + 1 < argc) {
      (a == "--content" ? content : a == "--sheet" ? sheet : icons) = argv[++i];
    } else {
      std::fprintf(stderr, "usage: make_assets [--content DIR] [--sheet FILE.png] [--web-icons DIR]\n");
      return 2;
    }
  }
  if (!icons.empty()) {
    // The web page's icons only (web/icons), apart from the content.
    std::error_code made;
    fs::create_directories(icons, made);
    for (auto [name, size, fill] :
         {std::tuple{"icon-192.png", 192, 0.84f}, std::tuple{"icon-512.png", 512, 0.84f},
          std::tuple{"maskable-512.png", 512, 0.6f}}) {
      if (!WritePng(icons / name, AppIcon(size, fill))) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", (icons / name).string().c_str());
        return 1;
      }
      std::printf("%s\n", (icons / name).string().c_str());
    }
    return 0;
  }
  std::error_code ec;
  fs::create_directories(content / "art", ec);
  fs::create_directories(content / "sounds", ec);

  std::vector<Image> drawn;
  uintmax_t total = 0;
  for (const Sprite& s : Sprites()) {
    Image img = s.draw();
    fs::path file = content / "art" / (std::string(s.name) + ".png");
    if (!WritePng(file, img)) {
      std::fprintf(stderr, "make_assets: cannot write %s\n", file.string().c_str());
      return 1;
    }
    total += fs::file_size(file);
    std::printf("%-28s %4d x %-4d %7ju bytes\n", ("art/" + std::string(s.name) + ".png").c_str(), img.width(),
                img.height(), static_cast<uintmax_t>(fs::file_size(file)));
    drawn.push_back(std::move(img));
  }
  for (const Sound& s : Sounds()) {
    Samples samples = s.make();
    fs::path file = content / "sounds" / (std::string(s.name) + ".wav");
    if (!WriteWav(file, samples)) {
      std::fprintf(stderr, "make_assets: cannot write %s\n", file.string().c_str());
      return 1;
    }
    total += fs::file_size(file);
    std::printf("%-28s %9.3f s  %7ju bytes\n", ("sounds/" + std::string(s.name) + ".wav").c_str(),
                static_cast<double>(samples.size()) / kRate, static_cast<uintmax_t>(fs::file_size(file)));
  }
  std::printf("total %ju bytes in %s\n", total, content.string().c_str());
  if (!sheet.empty() && !WritePng(sheet, ContactSheet(drawn))) {
    std::fprintf(stderr, "make_assets: cannot write %s\n", sheet.string().c_str());
    return 1;
  }
  return 0;
}
