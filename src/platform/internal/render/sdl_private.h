#pragma once
#include "platform/internal/engine_only.h"

// SDL types shared by the render layer's sources. Game code never includes this header.

#include <SDL.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct SpriteImage {
  std::filesystem::path path;
  SDL_Surface* surface = nullptr;  // null for a missing or unreadable file
  int width = 0;
  int height = 0;

  SpriteImage() = default;
  SpriteImage(const SpriteImage&) = delete;
  SpriteImage& operator=(const SpriteImage&) = delete;
  ~SpriteImage() {
    if (surface) SDL_FreeSurface(surface);
  }
  bool missing() const { return surface == nullptr; }
};

// A picture file decoded to RGBA after the checks of PictureSize; null with `error` (naming the file).
SDL_Surface* LoadPictureRgba(const std::filesystem::path& file, std::string& error);
// The same for bytes already read; `name` stands for the file in messages.
SDL_Surface* DecodePictureRgba(std::string_view bytes, const std::string& name, std::string& error);

// The placeholder's size for a picture that could not be read.
inline constexpr int kPlaceholderPixels = 100;

}  // namespace engine
