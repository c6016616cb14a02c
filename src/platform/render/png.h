#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// RGBA pictures in memory: 4 bytes a pixel, rows from the top, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  // The pixel at (x, y) counted from the top left; callers keep inside the picture.
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Writes a PNG (parent folders are made). False with `error` set on failure.
bool WritePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error);
// Reads a PNG or JPEG picture (see PictureSize), converted to RGBA. False with `error` set on failure.
bool ReadPng(const std::filesystem::path& file, RgbaImage& image, std::string& error);

// Pictures are decoded only when the file starts as a PNG or a JPEG and its header gives sides of
// at most kMaxPictureSide pixels: a 20000×20000 picture would take gigabytes once decoded.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr size_t kMaxPictureBytes = 16u << 20;
// The kind ("PNG" or "JPG") and size from a file's first bytes; false with `error` for anything else.
bool PictureSize(std::string_view bytes, const char*& kind, int& width, int& height, std::string& error);

}  // namespace engine
