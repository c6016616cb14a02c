#include "platform/render/png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/internal/render/sdl_private.h"
#include "platform/json_file.h"

namespace engine {

bool WritePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    error = "the picture's size does not match its pixels";
    return false;
  }
  // The folder must exist: a mistyped path is reported, not made into a tree of new folders.
  // SDL only reads the pixels here; the surface borrows them.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width, image.height,
                                         32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = std::string("cannot wrap the pixels: ") + SDL_GetError();
    return false;
  }
  bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) error = "cannot write " + file.string() + ": " + IMG_GetError();
  return ok;
}

namespace {

uint32_t Big16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Big32(std::string_view b, size_t at) {
  return Big16(b, at) << 16 | Big16(b, at + 2);
}

// The frame header of a JPEG: markers are walked by their lengths up to the first start of frame.
bool JpegSize(std::string_view b, uint32_t& w, uint32_t& h) {
  size_t i = 2;
  while (i + 1 < b.size()) {
    if (static_cast<uint8_t>(b[i]) != 0xFF) return false;
    uint8_t m = static_cast<uint8_t>(b[i + 1]);
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers with no length
      i += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA || i + 4 > b.size()) return false;  // image data before any frame
    bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) {
      if (i + 9 > b.size()) return false;
      h = Big16(b, i + 5);
      w = Big16(b, i + 7);
      return true;
    }
    i += 2 + Big16(b, i + 2);
  }
  return false;
}

// Whether every chunk of a PNG lies inside the bytes, up to and with IEND. SDL_image's reader
// does not stop at the end of its data: a chunk longer than the file had libpng read the same stale
// bytes as chunk after chunk, forever.
bool PngChunksFit(std::string_view b) {
  size_t i = 8;
  while (i + 12 <= b.size()) {
    uint32_t length = Big32(b, i);
    if (length > 0x7FFFFFFFu || length > b.size() - i - 12) return false;
    bool end = b.substr(i + 4, 4) == "IEND";
    i += 12 + length;
    if (end) return true;
  }
  return false;
}

}  // namespace

bool PictureSize(std::string_view bytes, const char*& kind, int& width, int& height, std::string& error) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1a\n";
  uint32_t w = 0, h = 0;
  if (bytes.size() >= 24 && bytes.substr(0, 8) == std::string_view(kPng, 8) &&
      bytes.substr(12, 4) == "IHDR") {
    kind = "PNG";
    w = Big32(bytes, 16);
    h = Big32(bytes, 20);
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") {
    kind = "JPG";
    if (!JpegSize(bytes, w, h)) {
      error = "a JPEG picture with no readable size";
      return false;
    }
  } else {
    error = "not a PNG or JPEG picture";
    return false;
  }
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    error = "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
            std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide) + " are read";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

SDL_Surface* LoadPictureRgba(const std::filesystem::path& file, std::string& error) {
  // The bytes are read once and decoded from memory, so what was checked is what is decoded.
  std::string bytes;
  if (!ReadRegularFile(file, kMaxPictureBytes, bytes, error)) {
    error = file.string() + ": " + error;
    return nullptr;
  }
  return DecodePictureRgba(bytes, file.string(), error);
}

SDL_Surface* DecodePictureRgba(std::string_view bytes, const std::string& name, std::string& error) {
  const char* kind = nullptr;
  int w = 0, h = 0;
  if (bytes.size() > kMaxPictureBytes) {
    error = name + ": larger than the " + std::to_string(kMaxPictureBytes) + " bytes a picture may have";
    return nullptr;
  }
  if (!PictureSize(bytes, kind, w, h, error)) {
    error = name + ": " + error;
    return nullptr;
  }
  if (std::string_view(kind) == "PNG" && !PngChunksFit(bytes)) {
    error = name + ": a PNG picture cut short (a chunk runs past the end of the file)";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The checked format's own decoder: the typed loader would still guess the format from the
  // content, so a JPEG start with "<svg" later on was drawn as a vector picture of any size.
  SDL_Surface* loaded = nullptr;
  if (rw) {
    loaded = std::string_view(kind) == "PNG" ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
  }
  if (!loaded) {
    error = "cannot read " + name + ": " + IMG_GetError();
    return nullptr;
  }
  // One pixel layout for every picture, so textures and pixel reads need no per-format cases.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) error = "cannot convert " + name + ": " + SDL_GetError();
  return rgba;
}

bool ReadPng(const std::filesystem::path& file, RgbaImage& image, std::string& error) {
  SDL_Surface* rgba = LoadPictureRgba(file, error);
  if (!rgba) return false;
  image.width = rgba->w;
  image.height = rgba->h;
  image.pixels.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * rgba->w * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace engine
