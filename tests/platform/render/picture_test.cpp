#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/png.h"
#include "platform/render/sprite.h"
#include "platform/services/log.h"
#include "render_fixture.h"

namespace {

std::string Big32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
// A PNG's signature and header chunk, with no pixels after it: all the size check reads.
std::string PngHeader(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Big32(13) + "IHDR" + Big32(w) + Big32(h) +
         std::string("\x08\x06\x00\x00\x00", 5) + Big32(0);
}
// A JPEG's start, an APP0 segment, then a baseline frame header (or none).
std::string JpegHeader(int w, int h, bool frame = true) {
  std::string s = "\xFF\xD8";
  s += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  if (frame)
    s += std::string("\xFF\xC0\x00\x11\x08", 5) + static_cast<char>(h >> 8) + static_cast<char>(h) +
         static_cast<char>(w >> 8) + static_cast<char>(w) + std::string(1, '\x03');
  else
    s += std::string("\xFF\xDA\x00\x08", 4);
  return s;
}

TEST(PictureSize, OnlyPngAndJpegWithinTheSideLimitAreDecoded) {
  struct Case {
    const char* label;
    std::string bytes;
    int width;  // 0: refused
    int height;
    const char* message;
  };
  const Case cases[] = {
      {"PngAtTheLimit", PngHeader(4096, 4096), 4096, 4096, ""},
      {"PngHuge", PngHeader(20000, 20000), 0, 0, "a picture of 20000x20000 pixels; at most 4096x4096"},
      {"PngOneSideTooLong", PngHeader(4097, 1), 0, 0, "4097x1"},
      {"PngEmpty", PngHeader(0, 5), 0, 0, "0x5"},
      {"PngSidesBeyondInt", PngHeader(0xFFFFFFFFu, 1), 0, 0, "4294967295x1"},
      {"PngCutShort", PngHeader(10, 10).substr(0, 20), 0, 0, "not a PNG or JPEG"},
      {"Jpeg", JpegHeader(640, 480), 640, 480, ""},
      {"JpegHuge", JpegHeader(5000, 10), 0, 0, "5000x10"},
      {"JpegNoFrame", JpegHeader(1, 1, false), 0, 0, "no readable size"},
      {"JpegCutShort", JpegHeader(640, 480).substr(0, 25), 0, 0, "no readable size"},
      {"Gif", "GIF89a\x01\x00\x01\x00", 0, 0, "not a PNG or JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const char* kind = nullptr;
    int w = 0, h = 0;
    std::string error;
    bool ok = engine::PictureSize(c.bytes, kind, w, h, error);
    EXPECT_EQ(ok, c.width > 0) << error;
    if (ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

class PictureFileTest : public render_testing::RenderTest {};

TEST_F(PictureFileTest, AHugePictureIsRefusedBeforeDecodingWithALineNamingTheFile) {
  engine::Sprite::ClearCache();
  Write("art/huge.png", PngHeader(20000, 20000));
  WriteArt("small", render_testing::FlatPicture(8, 4, 255, 0, 0));
  engine::Log::ClearMemory();
  engine::Sprite huge("huge"), small("small");
  EXPECT_FALSE(huge.IsLoaded());
  EXPECT_EQ(huge.pixelSize().x, 100) << "drawn as the placeholder";
  EXPECT_TRUE(LogContains("art/huge.png: a picture of 20000x20000 pixels")) << "one line names the file";
  EXPECT_TRUE(small.IsLoaded());
  EXPECT_EQ(small.pixelSize().x, 8);

  engine::RgbaImage image;
  std::string error;
  EXPECT_FALSE(engine::ReadPng(root_ / "art/huge.png", image, error));
  EXPECT_NE(error.find("20000x20000"), std::string::npos) << error;
}

// What passed the check as a JPEG is decoded as one or not at all, never as another format that
// SDL_image recognises further on: a vector picture has no size limit of its own.
TEST_F(PictureFileTest, APictureIsDecodedOnlyAsTheFormatItWasCheckedAs) {
  // A marker without a length (the size check steps over it, SDL_image's JPEG test does not), a
  // 257x257 frame, and no zero byte before the "<svg" that SDL_image looks for as text.
  Write("art/not_jpeg.jpg", std::string("\xFF\xD8\xFF\x01\xFF\xC0\x11\x11\x08\x01\x01\x01\x01\x03") +
                                "<svg width='6000' height='6000'><rect width='10' height='10'/></svg>");
  engine::RgbaImage image;
  std::string error;
  EXPECT_FALSE(engine::ReadPng(root_ / "art/not_jpeg.jpg", image, error))
      << "decoded as " << image.width << "x" << image.height;
  EXPECT_NE(error.find("art/not_jpeg.jpg"), std::string::npos) << error;
}

// A PNG whose chunks do not fit in the file is refused before decoding: the decoder read on past
// the end and never returned.
TEST_F(PictureFileTest, APngCutShortIsRefusedBeforeDecoding) {
  WriteArt("whole", render_testing::FlatPicture(8, 8, 0, 255, 0));
  std::ifstream in(root_ / "art/whole.png", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 40u);
  struct Case {
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      // The signature and header chunk (with its checksum), then a chunk of 512 kB in 8 bytes.
      {"art/long_chunk.png", whole.substr(0, 33) + Big32(0x00080014) + "gAMAabcd"},
      {"art/no_end.png", whole.substr(0, whole.size() - 12)},
      {"art/half.png", whole.substr(0, whole.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.bytes);
    engine::RgbaImage image;
    std::string error;
    EXPECT_FALSE(engine::ReadPng(root_ / c.file, image, error));
    EXPECT_NE(error.find(std::string(c.file) + ": a PNG picture cut short"), std::string::npos) << error;
  }
  engine::RgbaImage image;
  std::string error;
  EXPECT_TRUE(engine::ReadPng(root_ / "art/whole.png", image, error)) << error;
}

}  // namespace
