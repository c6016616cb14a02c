// Picture files: the PNG/JPEG header check with its size cap, then the decode to RGBA of whatever
// passes it, as sprites load their pictures.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/internal/render/sdl_private.h"
#include "platform/render/png.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_support::Bytes(data, size);
  const char* kind = nullptr;
  int width = 0, height = 0;
  std::string error;
  bool sized = engine::PictureSize(bytes, kind, width, height, error);
  if (sized && (width < 1 || height < 1 || width > engine::kMaxPictureSide ||
                height > engine::kMaxPictureSide || kind == nullptr))
    std::abort();
  if (!sized && error.empty()) std::abort();
  error.clear();
  SDL_Surface* rgba = engine::DecodePictureRgba(bytes, "picture", error);
  if (!rgba) {
    if (error.empty()) std::abort();
    return 0;
  }
  // A decoded picture is never larger than its checked header said.
  if (!sized || rgba->w > engine::kMaxPictureSide || rgba->h > engine::kMaxPictureSide ||
      rgba->format->format != SDL_PIXELFORMAT_RGBA32)
    std::abort();
  SDL_FreeSurface(rgba);
  return 0;
}
