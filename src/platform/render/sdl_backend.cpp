#include "platform/internal/render/sdl_backend.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/input.h"
#include "platform/internal/render/pointer_feed.h"
#include "platform/internal/render/sdl_private.h"
#include "platform/render/draw_context.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"
#include "platform/transform.h"

namespace engine {
namespace {

constexpr int kTextKeepFrames = 120;  // a text unused this long loses its texture

Uint8 Channel(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<Uint8>(std::lround(v * 255));
}

SDL_Color ToSdl(Color c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

SDL_Color Lerp(Color a, Color b, float t) {
  return ToSdl(Color::Lerp(a, b, t));
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The placeholder keeps the tint's alpha so fading objects still fade.
SDL_Color PlaceholderColor(Color tint) {
  return {255, 0, 255, Channel(tint.a)};
}

// Text textures by font size, wrap width, line alignment and text. Lookups take a view, so a
// frame that draws the same texts as the last one allocates nothing.
struct TextKeyView {
  int size;
  int wrap;
  int align;
  std::string_view text;
};

struct TextKey {
  int size;
  int wrap;
  int align;
  std::string text;
};

struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(const TextKeyView& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    return h ^ (static_cast<size_t>(k.size) * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(k.wrap) << 20) ^
           static_cast<size_t>(k.align);
  }
  size_t operator()(const TextKey& k) const { return (*this)(TextKeyView{k.size, k.wrap, k.align, k.text}); }
};

struct TextKeyEq {
  using is_transparent = void;
  static TextKeyView View(const TextKey& k) { return {k.size, k.wrap, k.align, k.text}; }
  static TextKeyView View(const TextKeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    TextKeyView x = View(a), y = View(b);
    return x.size == y.size && x.wrap == y.wrap && x.align == y.align && x.text == y.text;
  }
};

struct TextTexture {
  SDL_Texture* texture = nullptr;  // null for text that renders to nothing
  int width = 0;
  int height = 0;
  int64_t lastUsed = 0;
};

struct SpriteTexture {
  std::shared_ptr<SpriteImage> image;  // keeps the key's address from being reused
  SDL_Texture* texture = nullptr;
};

// One frame as SDL is asked to draw it. Frames are recorded before anything is drawn, so one that
// equals the frame on screen is not drawn again: a still screen then costs the recording only,
// where drawing it in software is most of a frame.
struct DrawBatch {
  SDL_Texture* texture = nullptr;
  bool clipped = false;
  SDL_Rect clip{};
  size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  SDL_Rect bounds{};  // the pixels it may touch (follows from its vertices, so not compared)

  bool operator==(const DrawBatch& o) const {
    return texture == o.texture && clipped == o.clipped &&
           (!clipped ||
            (clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h)) &&
           firstVertex == o.firstVertex && vertexCount == o.vertexCount && firstIndex == o.firstIndex &&
           indexCount == o.indexCount;
  }
};

// Compared byte for byte, which needs a vertex without padding.
static_assert(sizeof(SDL_Vertex) == 2 * sizeof(SDL_FPoint) + sizeof(SDL_Color));

struct FrameRecord {
  SDL_Color background{0, 0, 0, 255};
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<DrawBatch> batches;

  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  bool operator==(const FrameRecord& o) const {
    return background.r == o.background.r && background.g == o.background.g &&
           background.b == o.background.b && batches == o.batches && indices == o.indices &&
           vertices.size() == o.vertices.size() &&
           (vertices.empty() ||
            std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(SDL_Vertex)) == 0);
  }
};

bool SameColor(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u{};
  SDL_UnionRect(&a, &b, &u);
  return u;
}

// The pixels a batch may touch: its corners' box with a pixel of margin for filtering and
// rounding, within the surface. A corner that is not finite may land anywhere.
SDL_Rect VertexBounds(const std::vector<SDL_Vertex>& vertices, int width, int height) {
  SDL_Rect surface{0, 0, width, height};
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const SDL_Vertex& v : vertices) {
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) return surface;
    x0 = std::min(x0, v.position.x);
    x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y);
    y1 = std::max(y1, v.position.y);
  }
  if (vertices.empty()) return SDL_Rect{0, 0, 0, 0};
  auto pixel = [](float v, int limit) {
    return static_cast<int>(std::clamp(v, -1.f, static_cast<float>(limit) + 1));
  };
  int left = pixel(std::floor(x0) - 1, width), right = pixel(std::ceil(x1) + 1, width);
  int top = pixel(std::floor(y0) - 1, height), bottom = pixel(std::ceil(y1) + 1, height);
  SDL_Rect box{left, top, right - left, bottom - top}, out{};
  return SDL_IntersectRect(&box, &surface, &out) ? out : SDL_Rect{0, 0, 0, 0};
}

// Damaged rectangles closer than this are drawn as one: each rectangle costs a pass over the batches.
constexpr int kDamageJoin = 16;
constexpr size_t kMaxDamageRects = 8;

// Adds a damaged rectangle, joining it with those it touches or nearly touches.
void AddDamage(std::vector<SDL_Rect>& damage, SDL_Rect r) {
  if (r.w <= 0 || r.h <= 0) return;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < damage.size(); ++i) {
      SDL_Rect grown{damage[i].x - kDamageJoin, damage[i].y - kDamageJoin, damage[i].w + 2 * kDamageJoin,
                     damage[i].h + 2 * kDamageJoin};
      if (SDL_HasIntersection(&grown, &r)) {
        r = Union(r, damage[i]);
        damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  damage.push_back(r);
  if (damage.size() > kMaxDamageRects) {
    SDL_Rect all = damage[0];
    for (const SDL_Rect& d : damage) all = Union(all, d);
    damage.assign(1, all);
  }
}

// Whether the machine has a graphics device a GL driver could use: a DRM node (Mesa's drivers,
// NVIDIA's with its DRM module), NVIDIA's own control device, or WSL's GPU bridge. Without one,
// GL is itself a software rasteriser (llvmpipe), which costs a tenth of a second and ~85 MiB to
// start (LLVM loaded, shaders compiled) only to draw what SDL's own software renderer draws.
bool HasGraphicsDevice() {
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec) || std::filesystem::exists("/dev/dxg", ec);
#else
  return true;
#endif
}

// What a sprite draws with: a texture, a plain colour (no sprite), or the placeholder.
struct TextureChoice {
  SDL_Texture* texture = nullptr;
  bool placeholder = false;
};

}  // namespace

class SdlDrawContext;

struct SdlRenderBackend::Impl {
  RenderBackendOptions options;
  bool videoStarted = false;
  bool ttfStarted = false;
  bool hintSet = false;
  bool framebufferHintSet = false;
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  // A window's fixed surface (options.fixedSurface): frames are drawn into it, and it is shown
  // scaled at `shownAt` (window pixels). It keeps its pixels however the window is treated.
  SDL_Texture* target = nullptr;
  SDL_Rect shownAt{};
  int pixelWidth = 1;
  int pixelHeight = 1;
  std::array<int, 2> screenBefore{720, 1280};
  bool software = false;  // SDL's software renderer, whose quirks AddQuad works around
  bool closed = false;
  int64_t frames = 0;
  PointerFeed feed;
  std::function<void(bool)> onPause;

  // The world → SDL pixel map of this frame, affine, taken from the main camera.
  Vector2 origin{}, axisX{}, axisY{};

  std::vector<RenderComponent*> drawList;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<Vector3> linePoints;
  std::unordered_map<const SpriteImage*, SpriteTexture> spriteTextures;
  std::unordered_set<uint64_t> reportedMeshes;  // renderers whose bad mesh was logged

  std::unordered_map<int, TTF_Font*> fonts;
  bool fontFailed = false;
  std::unordered_map<TextKey, TextTexture, TextKeyHash, TextKeyEq> texts;
  std::vector<SDL_Rect> clips;
  bool clippedAway = false;
  FrameRecord frame;  // the frame being recorded (or last recorded)
  FrameRecord shown;  // the frame last drawn and shown
  // The shown frame is no longer known to be on screen (first frame, expose, resize, a lost
  // device, a texture it might name destroyed): the next frame is drawn whatever it holds.
  bool mustRedraw = true;
  int64_t rasterised = 0;
  int64_t pixelsDrawn = 0;
  std::vector<SDL_Rect> damage;
  std::unique_ptr<SdlDrawContext> context;

  ~Impl();
  bool Start(std::string& error);
  void UpdateGeometry();
  // Puts the drawn frame on the window (a fixed surface is copied in first); nothing offscreen.
  void Present();
  void RecordFrame();
  // Draws the recorded frame, all of it or (a surface that keeps its pixels) only `damage`.
  void DrawRecorded(const std::vector<SDL_Rect>* damage = nullptr);
  bool FindDamage(std::vector<SDL_Rect>& out) const;
  void DrawWorld(const Camera& camera);
  void DrawSpriteRenderer(const SpriteRenderer& r);
  void DrawLineRenderer(const LineRenderer& r);
  void DrawMeshRenderer(const MeshRenderer& r);
  TextureChoice TextureFor(const Sprite& sprite);
  void Submit(SDL_Texture* texture);
  void AddQuad(const std::array<SDL_FPoint, 4>& p, const std::array<SDL_Color, 4>& c,
               const std::array<SDL_FPoint, 4>& uv);
  SDL_FPoint WorldToPixel(Vector3 world) const {
    Vector2 p = origin + axisX * world.x + axisY * world.y;
    return {p.x, p.y};
  }
  SDL_FPoint ScreenToPixel(Vector2 screen) const {
    return {screen.x, static_cast<float>(pixelHeight) - screen.y};
  }
  TTF_Font* Font(int size);
  const TextTexture* Text(std::string_view text, float size, float wrapWidth, TextAlign align);
  void EvictUnused();
  void ApplyClip();
  bool ReadPixels(RgbaImage& out);
};

// The overlay passes' view of the backend. Coordinates arrive with the origin at the bottom left.
class SdlDrawContext final : public DrawContext {
 public:
  explicit SdlDrawContext(SdlRenderBackend::Impl& impl) : impl_(impl) {}

  int width() const override { return impl_.pixelWidth; }
  int height() const override { return impl_.pixelHeight; }

  void FillRect(ScreenRect rect, Color color) override {
    DrawQuad(Corners(rect), color, nullptr, ScreenRect{0, 0, 1, 1});
  }

  void DrawSprite(const Sprite& sprite, ScreenRect rect, Color tint, ScreenRect uv) override {
    DrawQuad(Corners(rect), tint, &sprite, uv);
  }

  void DrawQuad(const std::array<Vector2, 4>& corners, Color color, const Sprite* sprite,
                ScreenRect uv) override {
    if (impl_.clippedAway) return;
    TextureChoice t = sprite ? impl_.TextureFor(*sprite) : TextureChoice{};
    Quad(corners, t.placeholder ? PlaceholderColor(color) : ToSdl(color), uv, t.texture);
  }

  Vector2 MeasureText(std::string_view utf8, float size, float wrapWidth) override {
    const TextTexture* t = impl_.Text(utf8, size, wrapWidth, TextAlign::Start);
    return t ? Vector2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vector2{};
  }

  void DrawText(std::string_view utf8, ScreenRect box, const TextStyle& style) override {
    if (impl_.clippedAway) return;
    const TextTexture* t = impl_.Text(utf8, style.size, style.wrap ? box.width : 0, style.horizontal);
    if (!t || !t->texture) return;
    float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    auto place = [](TextAlign a, float start, float extent, float size) {
      switch (a) {
        case TextAlign::Start:
          return start;
        case TextAlign::Center:
          return start + (extent - size) / 2;
        default:
          return start + extent - size;
      }
    };
    // Whole pixels keep the glyphs as sharp as the font drew them.
    float x = std::round(place(style.horizontal, box.x, box.width, w));
    float y = std::round(place(style.vertical, box.y, box.height, h));
    Quad(Corners({x, y, w, h}), ToSdl(style.color), ScreenRect{0, 0, 1, 1}, t->texture);
  }

  void PushClip(ScreenRect rect) override {
    float top = static_cast<float>(impl_.pixelHeight) - rect.yMax();
    SDL_Rect r{static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(top)),
               static_cast<int>(std::ceil(rect.xMax()) - std::floor(rect.x)),
               static_cast<int>(std::ceil(top + rect.height) - std::floor(top))};
    if (!impl_.clips.empty()) {
      SDL_Rect both{};
      if (!SDL_IntersectRect(&impl_.clips.back(), &r, &both)) both = SDL_Rect{0, 0, 0, 0};
      r = both;
    }
    impl_.clips.push_back(r);
    impl_.ApplyClip();
  }

  void PopClip() override {
    if (impl_.clips.empty()) return;
    impl_.clips.pop_back();
    impl_.ApplyClip();
  }

 private:
  static std::array<Vector2, 4> Corners(ScreenRect r) {
    return {Vector2{r.x, r.y}, Vector2{r.xMax(), r.y}, Vector2{r.xMax(), r.yMax()}, Vector2{r.x, r.yMax()}};
  }
  // A quad of one colour (its picture's tint) in screen coordinates; `uv` counts from the picture's bottom.
  void Quad(const std::array<Vector2, 4>& corners, SDL_Color c, ScreenRect uv, SDL_Texture* texture) {
    float u0 = uv.x, u1 = uv.xMax(), v0 = 1 - uv.y, v1 = 1 - uv.yMax();
    impl_.AddQuad({impl_.ScreenToPixel(corners[0]), impl_.ScreenToPixel(corners[1]),
                   impl_.ScreenToPixel(corners[2]), impl_.ScreenToPixel(corners[3])},
                  {c, c, c, c},
                  {SDL_FPoint{u0, v0}, SDL_FPoint{u1, v0}, SDL_FPoint{u1, v1}, SDL_FPoint{u0, v1}});
    impl_.Submit(texture);
  }
  SdlRenderBackend::Impl& impl_;
};

// ---- start and stop ------------------------------------------------------------------------------

bool SdlRenderBackend::Impl::Start(std::string& error) {
  // The runner owns SIGINT/SIGTERM; SDL would otherwise turn them into a quit event of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Touch is read as touch; a mouse made up from it would press the pointer twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (options.headless) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    hintSet = true;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  videoStarted = true;
  if (TTF_Init() != 0) {
    error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
    return false;
  }
  ttfStarted = true;

  if (options.headless) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(options.surfaceWidth, 1),
                                             std::max(options.surfaceHeight, 1), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
      error = std::string("cannot make the offscreen surface: ") + SDL_GetError();
      return false;
    }
    renderer = SDL_CreateSoftwareRenderer(surface);
  } else {
    // No graphics device: SDL's software renderer straight into the window (X shared memory), not
    // through a texture of a software GL. Default priority, so SDL_RENDER_DRIVER and
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still choose.
    const bool softwareOnly = !HasGraphicsDevice();
    if (softwareOnly) {
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
      framebufferHintSet = true;
    }
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(options.windowWidth, 1), std::max(options.windowHeight, 1),
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      error = std::string("cannot open the window: ") + SDL_GetError();
      return false;
    }
    Uint32 flags = (softwareOnly ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) |
                   (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    error = std::string("cannot make the renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (window && options.fixedSurface) {
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                               std::max(options.surfaceWidth, 1), std::max(options.surfaceHeight, 1));
    if (!target) {
      error = std::string("cannot make the window's fixed surface: ") + SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
    if (SDL_SetRenderTarget(renderer, target) != 0) {
      error = std::string("cannot draw into the window's fixed surface: ") + SDL_GetError();
      return false;
    }
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  UpdateGeometry();
  context = std::make_unique<SdlDrawContext>(*this);
  return true;
}

SdlRenderBackend::Impl::~Impl() {
  for (auto& [key, t] : texts)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : spriteTextures)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [size, font] : fonts) TTF_CloseFont(font);
  if (target) SDL_DestroyTexture(target);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  if (window) SDL_DestroyWindow(window);
  if (ttfStarted) TTF_Quit();
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (hintSet) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (framebufferHintSet) SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  // Others (audio) may still run SDL; the last one out shuts it down for good.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void SdlRenderBackend::Impl::UpdateGeometry() {
  int logicalW = 1, logicalH = 1;
  if (window) {
    SDL_GetWindowSize(window, &logicalW, &logicalH);
    // With a render target set, SDL answers the target's size, not the window's.
    if (target) SDL_SetRenderTarget(renderer, nullptr);
    if (SDL_GetRendererOutputSize(renderer, &pixelWidth, &pixelHeight) != 0) {
      pixelWidth = logicalW;
      pixelHeight = logicalH;
    }
    if (target) SDL_SetRenderTarget(renderer, target);
  } else {
    logicalW = pixelWidth = surface->w;
    logicalH = pixelHeight = surface->h;
  }
  pixelWidth = std::max(pixelWidth, 1);
  pixelHeight = std::max(pixelHeight, 1);
  mustRedraw = true;
  feed.SetGeometry(logicalW, logicalH, pixelWidth, pixelHeight);
  if (target) {
    // The whole surface, as large as the window allows, centred.
    int w = 1, h = 1;
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    const double scale = std::min(double(pixelWidth) / w, double(pixelHeight) / h);
    const int shownW = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int shownH = std::max(1, static_cast<int>(std::lround(h * scale)));
    shownAt = SDL_Rect{(pixelWidth - shownW) / 2, (pixelHeight - shownH) / 2, shownW, shownH};
    feed.SetSurface(static_cast<float>(shownAt.x), static_cast<float>(shownAt.y), static_cast<float>(shownW),
                    static_cast<float>(shownH), w, h);
    pixelWidth = w;
    pixelHeight = h;
  }
  Screen::SetSize(pixelWidth, pixelHeight);
}

void SdlRenderBackend::Impl::Present() {
  if (!window) return;
  if (target) {
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, target, nullptr, &shownAt);
    SDL_RenderPresent(renderer);
    SDL_SetRenderTarget(renderer, target);
    return;
  }
  SDL_RenderPresent(renderer);
}

// ---- the frame -----------------------------------------------------------------------------------

void SdlRenderBackend::Impl::RecordFrame() {
  // engine::Screen is process-wide; whatever set it last, the camera must map onto this surface.
  Screen::SetSize(pixelWidth, pixelHeight);
  frame.Clear();
  clips.clear();
  ApplyClip();
  Camera* camera = Camera::main();
  frame.background = camera ? ToSdl(camera->backgroundColor) : SDL_Color{0, 0, 0, 255};
  if (camera) DrawWorld(*camera);
  RunOverlayPasses(*context);
  clips.clear();
  ApplyClip();
}

void SdlRenderBackend::Impl::DrawRecorded(const std::vector<SDL_Rect>* damaged) {
  auto draw = [&](const DrawBatch& b) {
    SDL_RenderGeometry(renderer, b.texture, frame.vertices.data() + b.firstVertex,
                       static_cast<int>(b.vertexCount), frame.indices.data() + b.firstIndex,
                       static_cast<int>(b.indexCount));
  };
  if (!damaged) {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, frame.background.r, frame.background.g, frame.background.b, 255);
    SDL_RenderClear(renderer);
    const DrawBatch* previous = nullptr;
    for (const DrawBatch& b : frame.batches) {
      bool clipChanged = !previous || previous->clipped != b.clipped ||
                         (b.clipped && std::memcmp(&previous->clip, &b.clip, sizeof(SDL_Rect)) != 0);
      if (clipChanged) SDL_RenderSetClipRect(renderer, b.clipped ? &b.clip : nullptr);
      previous = &b;
      draw(b);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    pixelsDrawn += static_cast<int64_t>(pixelWidth) * pixelHeight;
    return;
  }
  // Each damaged rectangle is drawn as the whole frame would draw it there: the background, then
  // every batch that reaches into it, in order, clipped to it.
  for (const SDL_Rect& r : *damaged) {
    SDL_RenderSetClipRect(renderer, &r);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, frame.background.r, frame.background.g, frame.background.b, 255);
    SDL_RenderFillRect(renderer, &r);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (const DrawBatch& b : frame.batches) {
      SDL_Rect clip{};
      if (!SDL_IntersectRect(&b.bounds, &r, &clip)) continue;
      if (b.clipped && !SDL_IntersectRect(&b.clip, &r, &clip)) continue;
      if (!b.clipped) clip = r;
      SDL_RenderSetClipRect(renderer, &clip);
      draw(b);
    }
    pixelsDrawn += static_cast<int64_t>(r.w) * r.h;
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

bool SdlRenderBackend::Impl::FindDamage(std::vector<SDL_Rect>& out) const {
  out.clear();
  // Other batches, or batches in another order, would need the two frames matched up: drawn whole.
  if (!SameColor(frame.background, shown.background) || !(frame.batches == shown.batches) ||
      frame.indices != shown.indices)
    return false;
  for (size_t i = 0; i < frame.batches.size(); ++i) {
    const DrawBatch& now = frame.batches[i];
    if (std::memcmp(frame.vertices.data() + now.firstVertex, shown.vertices.data() + now.firstVertex,
                    now.vertexCount * sizeof(SDL_Vertex)) == 0)
      continue;
    // Where it was is uncovered, where it is now is covered.
    AddDamage(out, shown.batches[i].bounds);
    AddDamage(out, now.bounds);
  }
  int64_t area = 0;
  for (const SDL_Rect& r : out) area += static_cast<int64_t>(r.w) * r.h;
  // Past about half the screen, one pass over every batch is cheaper than several clipped ones.
  return area * 2 <= static_cast<int64_t>(pixelWidth) * pixelHeight;
}

void SdlRenderBackend::Impl::DrawWorld(const Camera& camera) {
  // The camera's map is affine, so three points of it give every other one.
  Vector3 o = camera.WorldToScreenPoint({0, 0, 0});
  Vector3 x = camera.WorldToScreenPoint({1, 0, 0});
  Vector3 y = camera.WorldToScreenPoint({0, 1, 0});
  float h = static_cast<float>(pixelHeight);
  origin = {o.x, h - o.y};
  axisX = {x.x - o.x, -(x.y - o.y)};
  axisY = {y.x - o.x, -(y.y - o.y)};

  RenderComponent::CollectDrawOrder(drawList);
  for (RenderComponent* r : drawList) {
    switch (r->kind()) {
      case RenderComponent::Kind::Sprite:
        DrawSpriteRenderer(static_cast<const SpriteRenderer&>(*r));
        break;
      case RenderComponent::Kind::Line:
        DrawLineRenderer(static_cast<const LineRenderer&>(*r));
        break;
      case RenderComponent::Kind::Mesh:
        DrawMeshRenderer(static_cast<const MeshRenderer&>(*r));
        break;
    }
  }
}

void SdlRenderBackend::Impl::DrawSpriteRenderer(const SpriteRenderer& r) {
  if (r.sprite.IsNull()) return;
  TextureChoice t = TextureFor(r.sprite);
  Vector2 size = r.sprite.size();
  const Transform* tr = r.transform();
  Vector3 p = tr->position();
  Quaternion q = tr->rotation();
  Vector3 s = tr->lossyScale();
  float hw = size.x * s.x / 2, hh = size.y * s.y / 2;
  auto corner = [&](float lx, float ly) { return WorldToPixel(p + q * Vector3(lx, ly, 0)); };
  float u0 = r.flipX ? 1.f : 0.f, u1 = 1 - u0;
  float vBottom = r.flipY ? 0.f : 1.f, vTop = 1 - vBottom;  // SDL's v runs down the picture
  SDL_Color c = t.placeholder ? PlaceholderColor(r.color) : ToSdl(r.color);
  AddQuad({corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh)}, {c, c, c, c},
          {SDL_FPoint{u0, vBottom}, SDL_FPoint{u1, vBottom}, SDL_FPoint{u1, vTop}, SDL_FPoint{u0, vTop}});
  Submit(t.texture);
}

void SdlRenderBackend::Impl::DrawLineRenderer(const LineRenderer& r) {
  const auto& points = r.positions();
  if (points.size() < 2) return;
  linePoints.clear();
  const Transform* tr = r.transform();
  for (const Vector3& p : points) linePoints.push_back(r.useWorldSpace ? p : tr->TransformPoint(p));
  float total = 0;
  for (size_t i = 1; i < linePoints.size(); ++i) total += Vector2::Distance(linePoints[i - 1], linePoints[i]);
  if (!(total > 0)) return;
  TextureChoice t = TextureFor(r.sprite);
  float along = 0;
  for (size_t i = 1; i < linePoints.size(); ++i) {
    Vector3 a = linePoints[i - 1], b = linePoints[i];
    float length = Vector2::Distance(a, b);
    if (length <= 0) continue;
    float ta = along / total, tb = (along + length) / total;
    along += length;
    Vector2 d = (Vector2(b) - Vector2(a)) / length;
    Vector3 n{-d.y, d.x, 0};
    float wa = Mathf::Lerp(r.startWidth, r.endWidth, ta) / 2,
          wb = Mathf::Lerp(r.startWidth, r.endWidth, tb) / 2;
    SDL_Color ca = t.placeholder ? PlaceholderColor(r.startColor) : Lerp(r.startColor, r.endColor, ta);
    SDL_Color cb = t.placeholder ? PlaceholderColor(r.endColor) : Lerp(r.startColor, r.endColor, tb);
    AddQuad({WorldToPixel(a - n * wa), WorldToPixel(b - n * wb), WorldToPixel(b + n * wb),
             WorldToPixel(a + n * wa)},
            {ca, cb, cb, ca}, {SDL_FPoint{ta, 1}, SDL_FPoint{tb, 1}, SDL_FPoint{tb, 0}, SDL_FPoint{ta, 0}});
  }
  Submit(t.texture);
}

void SdlRenderBackend::Impl::DrawMeshRenderer(const MeshRenderer& r) {
  const Mesh& m = r.mesh;
  if (m.triangles.empty()) return;
  if (!m.IsValid()) {
    if (reportedMeshes.insert(r.creationIndex()).second)
      Log::Error("MeshRenderer on '" + r.gameObject()->Path() +
                 "': the triangles must come in threes and index existing vertices; not drawn");
    return;
  }
  TextureChoice t = TextureFor(r.sprite);
  bool colored = m.colors.size() == m.vertices.size();
  bool mapped = m.uv.size() == m.vertices.size();
  const Transform* tr = r.transform();
  Vector3 p = tr->position();
  Quaternion q = tr->rotation();
  Vector3 s = tr->lossyScale();
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    Color c = colored ? Multiply(m.colors[i], r.color) : r.color;
    Vector2 uv = mapped ? m.uv[i] : Vector2{};
    vertices.push_back(SDL_Vertex{WorldToPixel(p + q * Vector3::Scale(s, m.vertices[i])),
                                  t.placeholder ? PlaceholderColor(c) : ToSdl(c),
                                  SDL_FPoint{uv.x, 1 - uv.y}});
  }
  if (software && t.texture) {
    // Unshared corners, for the reason given in AddQuad: a mesh may hold quarter-turned quads too.
    size_t first = vertices.size() - m.vertices.size();
    for (int index : m.triangles) {
      SDL_Vertex corner = vertices[first + static_cast<size_t>(index)];
      vertices.push_back(corner);
      indices.push_back(static_cast<int>(vertices.size()) - 1);
    }
  } else {
    indices.insert(indices.end(), m.triangles.begin(), m.triangles.end());
  }
  Submit(t.texture);
}

void SdlRenderBackend::Impl::AddQuad(const std::array<SDL_FPoint, 4>& p, const std::array<SDL_Color, 4>& c,
                                     const std::array<SDL_FPoint, 4>& uv) {
  int base = static_cast<int>(vertices.size());
  // SDL's software renderer copies two triangles that share an edge and form an upright rectangle
  // as one picture rectangle, which cannot turn the picture a quarter: u must run along screen x.
  // Such a quad gets six corners, so its triangles share none and are drawn as triangles.
  if (software && std::fabs(p[1].x - p[0].x) < std::fabs(p[1].y - p[0].y)) {
    for (int i : {0, 1, 2, 0, 2, 3}) {
      vertices.push_back(SDL_Vertex{p[i], c[i], uv[i]});
      indices.push_back(static_cast<int>(vertices.size()) - 1);
    }
    return;
  }
  for (int i = 0; i < 4; ++i) vertices.push_back(SDL_Vertex{p[i], c[i], uv[i]});
  for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
}

void SdlRenderBackend::Impl::Submit(SDL_Texture* texture) {
  if (!indices.empty()) {
    DrawBatch b;
    b.texture = texture;
    b.clipped = !clips.empty();
    if (b.clipped) b.clip = clips.back();
    b.firstVertex = frame.vertices.size();
    b.vertexCount = vertices.size();
    b.firstIndex = frame.indices.size();
    b.indexCount = indices.size();
    b.bounds = VertexBounds(vertices, pixelWidth, pixelHeight);
    if (b.clipped && !SDL_IntersectRect(&b.bounds, &b.clip, &b.bounds)) b.bounds = SDL_Rect{0, 0, 0, 0};
    frame.vertices.insert(frame.vertices.end(), vertices.begin(), vertices.end());
    frame.indices.insert(frame.indices.end(), indices.begin(), indices.end());
    frame.batches.push_back(b);
  }
  vertices.clear();
  indices.clear();
}

TextureChoice SdlRenderBackend::Impl::TextureFor(const Sprite& sprite) {
  const auto& image = sprite.image();
  if (!image) return {};
  if (image->missing()) return {nullptr, true};
  auto it = spriteTextures.find(image.get());
  if (it != spriteTextures.end()) return {it->second.texture, it->second.texture == nullptr};
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image->surface);
  if (texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  } else {
    Log::Error("sprite \"" + sprite.name() + "\": cannot make a texture of " + image->path.string() + " (" +
               SDL_GetError() + "); drawing a placeholder");
  }
  spriteTextures.emplace(image.get(), SpriteTexture{image, texture});
  return {texture, texture == nullptr};
}

// ---- text ----------------------------------------------------------------------------------------

TTF_Font* SdlRenderBackend::Impl::Font(int size) {
  if (auto it = fonts.find(size); it != fonts.end()) return it->second;
  if (fontFailed) return nullptr;
  TTF_Font* font = TTF_OpenFont(options.fontPath.string().c_str(), size);
  if (!font) {
    // Said once: every text of every frame would repeat it.
    fontFailed = true;
    Log::Error("cannot open the font " + options.fontPath.string() + " (" + TTF_GetError() +
               "); texts are not drawn");
    return nullptr;
  }
  fonts.emplace(size, font);
  return font;
}

const TextTexture* SdlRenderBackend::Impl::Text(std::string_view text, float size, float wrapWidth,
                                                TextAlign align) {
  if (text.empty() || !(size >= 1)) return nullptr;
  int px = static_cast<int>(std::lround(std::min(size, 1024.f)));
  int wrap = wrapWidth > 0 ? std::max(1, static_cast<int>(wrapWidth)) : 0;
  // Alignment only moves lines within a block; a single line shares one texture for all of them.
  if (wrap == 0 && text.find('\n') == std::string_view::npos) align = TextAlign::Start;
  int alignCode = align == TextAlign::Start    ? TTF_WRAPPED_ALIGN_LEFT
                  : align == TextAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                               : TTF_WRAPPED_ALIGN_RIGHT;
  if (auto it = texts.find(TextKeyView{px, wrap, alignCode, text}); it != texts.end()) {
    it->second.lastUsed = frames;
    return &it->second;
  }
  TTF_Font* font = Font(px);
  if (!font) return nullptr;
  TextKey key{px, wrap, alignCode, std::string(text)};
  TextTexture entry;
  entry.lastUsed = frames;
  TTF_SetFontWrappedAlign(font, alignCode);
  // Drawn white; the colour is applied per draw, so one texture serves every colour.
  SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(
      font, key.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
  if (rendered) {
    entry.width = rendered->w;
    entry.height = rendered->h;
    entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(rendered);
  }
  return &texts.emplace(std::move(key), entry).first->second;
}

void SdlRenderBackend::Impl::EvictUnused() {
  for (auto it = texts.begin(); it != texts.end();) {
    if (frames - it->second.lastUsed > kTextKeepFrames) {
      if (it->second.texture) {
        SDL_DestroyTexture(it->second.texture);
        // A new texture may get its address, so a frame naming it is no longer comparable.
        mustRedraw = true;
      }
      it = texts.erase(it);
    } else {
      ++it;
    }
  }
  // A picture only this map still holds was dropped from the sprite cache: its texture goes too.
  for (auto it = spriteTextures.begin(); it != spriteTextures.end();) {
    if (it->second.image.use_count() == 1) {
      if (it->second.texture) {
        SDL_DestroyTexture(it->second.texture);
        mustRedraw = true;
      }
      it = spriteTextures.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlRenderBackend::Impl::ApplyClip() {
  // Batches take the clip as they are recorded; nothing is drawn under an empty one.
  clippedAway = !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0);
}

bool SdlRenderBackend::Impl::ReadPixels(RgbaImage& out) {
  out.width = pixelWidth;
  out.height = pixelHeight;
  out.pixels.resize(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight) * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), pixelWidth * 4) !=
      0) {
    Log::Error(std::string("cannot read the frame's pixels: ") + SDL_GetError());
    return false;
  }
  return true;
}

// ---- the public face -----------------------------------------------------------------------------

namespace {
bool backendExists = false;
}  // namespace

std::unique_ptr<SdlRenderBackend> SdlRenderBackend::Create(const RenderBackendOptions& options,
                                                           std::string& error) {
  // Two would fight over engine::Screen and SDL's event queue.
  if (backendExists) {
    error = "a render backend is already running";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->screenBefore = {Screen::width(), Screen::height()};
  if (!impl->Start(error)) {
    Screen::SetSize(impl->screenBefore[0], impl->screenBefore[1]);
    return nullptr;
  }
  return std::unique_ptr<SdlRenderBackend>(new SdlRenderBackend(std::move(impl)));
}

SdlRenderBackend::SdlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  backendExists = true;
}

SdlRenderBackend::~SdlRenderBackend() {
  // Tools and tests run several backends in one process; each leaves the screen as it found it.
  std::array<int, 2> before = impl_->screenBefore;
  impl_.reset();
  Screen::SetSize(before[0], before[1]);
  backendExists = false;
}

void SdlRenderBackend::Draw() {
  Impl& m = *impl_;
  ++m.frames;
  m.RecordFrame();
  // A frame equal to the one on screen is neither drawn nor shown: the window keeps showing it
  // (and an expose, which may have lost it, forces the next frame to be drawn).
  // A surface of SDL's own keeps its pixels from frame to frame, so there only what changed is
  // drawn again; a GPU's back buffer holds nothing known after a swap, so it is drawn whole.
  if (!m.mustRedraw && m.software && m.FindDamage(m.damage)) {
    if (!m.damage.empty()) {
      m.DrawRecorded(&m.damage);
      m.Present();
      std::swap(m.frame, m.shown);
      ++m.rasterised;
    }
  } else if (m.mustRedraw || !(m.frame == m.shown)) {
    m.DrawRecorded();
    m.Present();
    std::swap(m.frame, m.shown);
    m.mustRedraw = false;
    ++m.rasterised;
  }
  if (m.frames % kTextKeepFrames == 0) m.EvictUnused();
}

bool SdlRenderBackend::PumpEvents() {
  Impl& m = *impl_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        m.closed = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        m.mustRedraw = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
        if (m.onPause) m.onPause(e.type == SDL_APP_WILLENTERBACKGROUND);
        break;
      case SDL_WINDOWEVENT:
        // Exposed, shown, restored, resized...: what the window shows may be gone.
        m.mustRedraw = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          m.UpdateGeometry();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          m.feed.FocusLost();
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          m.closed = true;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          m.feed.MouseMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // Input numbers the buttons left 0, right 1, middle 2; SDL counts them 1, 3, 2.
        int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                     : e.button.button == SDL_BUTTON_RIGHT  ? 1
                     : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
        m.feed.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, static_cast<float>(e.button.x),
                           static_cast<float>(e.button.y));
        break;
      }
      case SDL_KEYDOWN:
        // The back button: a held key's repeats are not new presses. SDL reports a phone's back
        // button as AC_BACK, whatever key code the platform gives it.
        if (!e.key.repeat &&
            (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
          Keyboard::Instance().Press(KeyCode::Escape);
        break;
      case SDL_FINGERDOWN:
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
          m.feed.FingerDown(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERMOTION:
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
          m.feed.FingerMove(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERUP:
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
          m.feed.FingerUp(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      default:
        break;
    }
  }
  return !m.closed;
}

void SdlRenderBackend::SetPauseHandler(std::function<void(bool paused)> handler) {
  impl_->onPause = std::move(handler);
}

bool SdlRenderBackend::ReadPixels(RgbaImage& out) {
  // A shown window frame is gone; an offscreen one stays until the next Draw.
  // The frame on screen stays the one to compare with: this one is drawn but never shown.
  if (impl_->window || impl_->frames == 0) {
    impl_->RecordFrame();
    impl_->DrawRecorded();
    impl_->mustRedraw = true;
  }
  return impl_->ReadPixels(out);
}

bool SdlRenderBackend::SaveScreenshot(const std::filesystem::path& png) {
  RgbaImage image;
  if (!ReadPixels(image)) return false;
  std::string error;
  if (!WritePng(png, image, error)) {
    Log::Error("cannot save the screenshot: " + error);
    return false;
  }
  return true;
}

bool SdlRenderBackend::headless() const {
  return impl_->options.headless;
}
int SdlRenderBackend::pixelWidth() const {
  return impl_->pixelWidth;
}
int SdlRenderBackend::pixelHeight() const {
  return impl_->pixelHeight;
}
int64_t SdlRenderBackend::framesDrawn() const {
  return impl_->frames;
}
int64_t SdlRenderBackend::framesRasterised() const {
  return impl_->rasterised;
}
int64_t SdlRenderBackend::pixelsDrawn() const {
  return impl_->pixelsDrawn;
}

}  // namespace engine
