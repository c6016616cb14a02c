#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/component_type.h"
#include "platform/math.h"

namespace engine {

struct SpriteImage;  // the decoded picture, private to the render layer
class Texture2D;

// A picture from the content folder (art/<name>.png), named in files by its name as text. A sprite
// is a cheap value: the file is read once per path, on first use, and shared by every copy. A file
// that is missing or cannot be read logs one error line naming it and draws as a magenta square of
// 100×100 pixels, so a broken picture shows in the game without stopping it.
class Sprite {
 public:
  static constexpr float kDefaultPixelsPerUnit = 100;

  Sprite() = default;
  explicit Sprite(std::string name, float pixelsPerUnit = kDefaultPixelsPerUnit)
      : name_(std::move(name)), pixelsPerUnit_(pixelsPerUnit) {}

  // The whole of a picture decoded at run time, its pivot at the centre. Its name is the texture's
  // label; it is never looked up in the content folder.
  static Sprite Create(const Texture2D& texture, float pixelsPerUnit = kDefaultPixelsPerUnit);

  const std::string& name() const { return name_; }
  bool IsNull() const { return name_.empty(); }
  explicit operator bool() const { return !IsNull(); }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Whether the picture was made at run time (Create) rather than named from the content folder.
  bool fromTexture() const { return fromTexture_; }

  // The picture's size in pixels (the placeholder's for a missing file; zero for no sprite).
  Vector2 pixelSize() const;
  // The size in world units at scale 1: pixels / pixelsPerUnit.
  Vector2 size() const { return pixelSize() / pixelsPerUnit_; }
  // Whether the file was found and decoded (reads it if it was not yet read).
  bool IsLoaded() const;

  bool operator==(const Sprite& o) const {
    return name_ == o.name_ && pixelsPerUnit_ == o.pixelsPerUnit_ && fromTexture_ == o.fromTexture_ &&
           (!fromTexture_ || image_ == o.image_);
  }

  // The decoded picture for the render backend; null for no sprite. Reads the file on first use.
  const std::shared_ptr<SpriteImage>& image() const;

  // Forgets every decoded picture, so later uses read the files again (tests, tools that rewrite art).
  static void ClearCache();

 private:
  std::string name_;
  float pixelsPerUnit_ = kDefaultPixelsPerUnit;
  mutable std::shared_ptr<SpriteImage> image_;
  mutable uint64_t imageGeneration_ = 0;
  bool fromTexture_ = false;
};

template <>
struct FieldCodec<Sprite> {
  // A name as text; null or "" for no sprite.
  static void Load(Sprite& v, const Json& j, LoadContext&);
  static Json Dump(const Sprite& v) { return v.IsNull() ? Json(nullptr) : Json(v.name()); }
  static void Copy(Sprite& d, const Sprite& s, const CloneMap&) { d = s; }
  static void VisitNames(const Sprite& v, const NameVisitor& visit, const std::string& at) {
    // A picture made at run time has no file to look for.
    if (!v.IsNull() && !v.fromTexture()) visit(NameKind::Sprite, v.name(), at);
  }
};

}  // namespace engine
