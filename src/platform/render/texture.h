#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct SpriteImage;  // the decoded picture, private to the render layer

// A picture decoded from bytes in memory (a download), for sprites made at run time. The bytes are
// decoded only when they start as a PNG or a JPEG whose header gives sides of at most
// kMaxPictureSide pixels (render/png.h), so a hostile file costs no more than a small picture.
class Texture2D {
 public:
  // The picture, or none with `error` saying what the bytes are ("not a PNG or JPEG picture", "a
  // picture of 30000x30000 pixels; ..."). `label` names it in sprites and messages.
  static std::optional<Texture2D> Decode(std::string_view bytes, std::string label, std::string& error);

  int width() const;
  int height() const;
  const std::string& label() const { return label_; }
  const std::shared_ptr<SpriteImage>& image() const { return image_; }

 private:
  std::shared_ptr<SpriteImage> image_;
  std::string label_;
};

}  // namespace engine
