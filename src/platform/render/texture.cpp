/*
 * Turns encoded picture bytes into a surface held by a shared SpriteImage, so copies of a
 * Texture2D share one picture.
 */
#include "platform/render/texture.h"

#include "platform/internal/render/sdl_private.h"

namespace engine {

std::optional<Texture2D> Texture2D::Decode(std::string_view bytes, std::string label, std::string& error) {
  SDL_Surface* rgba = DecodePictureRgba(bytes, label, error);
  if (!rgba) return std::nullopt;
  Texture2D t;
  t.image_ = std::make_shared<SpriteImage>();
  // Copied here because the last use below moves from label.
  t.image_->path = label;
  t.image_->surface = rgba;
  t.image_->width = rgba->w;
  t.image_->height = rgba->h;
  t.label_ = std::move(label);
  return t;
}

// Gives 0 while image_ is null, as in a default-constructed texture.
int Texture2D::width() const {
  return image_ ? image_->width : 0;
}

int Texture2D::height() const {
  return image_ ? image_->height : 0;
}

}  // namespace engine
