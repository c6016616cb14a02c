#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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
// Reads any picture SDL_image knows, converted to RGBA. False with `error` set on failure.
bool ReadPng(const std::filesystem::path& file, RgbaImage& image, std::string& error);

}  // namespace engine
