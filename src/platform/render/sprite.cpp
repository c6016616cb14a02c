/*
 * Turns a sprite's name into a shared decoded picture on demand. The image() method does the
 * lookup, and the size and loaded queries go through it, so any of them may be the call that reads
 * the file. Pictures sit in one process-wide cache keyed by path, and a generation number tells
 * each sprite when its own remembered pointer is out of date.
 */
#include "platform/render/sprite.h"

#include <unordered_map>

#include "platform/engine.h"
#include "platform/internal/render/sdl_private.h"
#include "platform/render/texture.h"
#include "platform/services/log.h"

namespace engine {
namespace {

struct ImageCache {
  std::unordered_map<std::string, std::shared_ptr<SpriteImage>> byPath;
  // Bumped by ClearCache so sprites that resolved their picture earlier look it up again.
  uint64_t generation = 1;
};

ImageCache& Cache() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<SpriteImage> ReadImage(const std::filesystem::path& path, const std::string& name) {
  auto image = std::make_shared<SpriteImage>();
  image->path = path;
  // Set before any check, so both failure returns below keep the placeholder size; a decoded
  // surface overwrites it.
  image->width = image->height = kPlaceholderPixels;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Log::Error("sprite \"" + name + "\": no picture at " + path.string() + "; drawing a placeholder");
    return image;
  }
  std::string error;
  SDL_Surface* rgba = LoadPictureRgba(path, error);
  if (!rgba) {
    Log::Error("sprite \"" + name + "\": " + error + "; drawing a placeholder");
    return image;
  }
  image->surface = rgba;
  image->width = rgba->w;
  image->height = rgba->h;
  return image;
}

}  // namespace

Sprite Sprite::Create(const Texture2D& texture, float pixelsPerUnit) {
  Sprite s(texture.label().empty() ? std::string("texture") : texture.label(), pixelsPerUnit);
  s.image_ = texture.image();
  s.fromTexture_ = true;
  return s;
}

// The reference may point at this sprite's own member, so copy the pointer if it must outlive the
// sprite.
const std::shared_ptr<SpriteImage>& Sprite::image() const {
  static const std::shared_ptr<SpriteImage> none;
  // Comes before the generation check: a run-time picture has no file to reread, so ClearCache
  // leaves it alone.
  if (fromTexture_) return image_;
  if (name_.empty()) return none;
  ImageCache& cache = Cache();
  if (image_ && imageGeneration_ == cache.generation) return image_;
  std::filesystem::path dir =
      Engine::HasCurrent() ? Engine::Current().project().contentDir() : std::filesystem::path();
  std::filesystem::path path = dir / "art" / (name_ + ".png");
  auto& slot = cache.byPath[path.string()];
  // ReadImage returns a non-null image even on failure, so a missing file is cached too and logs
  // once, not on every draw.
  if (!slot) slot = ReadImage(path, name_);
  image_ = slot;
  imageGeneration_ = cache.generation;
  return image_;
}

Vector2 Sprite::pixelSize() const {
  const auto& img = image();
  if (!img) return {};
  return {static_cast<float>(img->width), static_cast<float>(img->height)};
}

bool Sprite::IsLoaded() const {
  const auto& img = image();
  return img && !img->missing();
}

void Sprite::ClearCache() {
  ImageCache& cache = Cache();
  // Sprites still holding a picture keep it alive until their next image() call.
  cache.byPath.clear();
  ++cache.generation;
}

void FieldCodec<Sprite>::Load(Sprite& v, const Json& j, LoadContext&) {
  if (j.is_null()) {
    v = Sprite();
    return;
  }
  if (!j.is_string()) ThrowExpected("a sprite name as text, or null", j);
  // Only the name is stored, so pixelsPerUnit returns to the default of 100.
  v = Sprite(j.get<std::string>());
}

}  // namespace engine
