#include "base/image_file.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "base/jpeg_file.h"
#include "exchange_folder.h"
#include "frames.h"

namespace fs = std::filesystem;

namespace {

struct JpegLayout {
  // Luma samples per chroma sample across and down: 2 x 2 is 4:2:0, 2 x 1
  // 4:2:2, 1 x 1 4:4:4.
  cv::Size lumaSampling{2, 2};
  bool progressive = false;
  int restartRows = 0;
};

// `pixels` (grey, BGR, or 4 channels taken as CMYK) compressed by libjpeg.
std::string jpegBytes(const cv::Mat& pixels, const JpegLayout& layout = {}) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(pixels.cols);
  info.image_height = JDIMENSION(pixels.rows);
  info.input_components = pixels.channels();
  info.in_color_space = pixels.channels() == 1 ? JCS_GRAYSCALE
                        : pixels.channels() == 3 ? JCS_EXT_BGR
                                                 : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.comp_info[0].h_samp_factor = layout.lumaSampling.width;
  info.comp_info[0].v_samp_factor = layout.lumaSampling.height;
  if (layout.progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = layout.restartRows;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.ptr(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string colourJpeg(int width, int height, const JpegLayout& layout = {}) {
  return jpegBytes(texturedFrame(width, height), layout);
}

// The JPEG file with an EXIF segment (APP1) right after its start of image,
// holding one orientation entry in the byte order of `order` ("II" or "MM").
std::string withOrientation(const std::string& jpeg, const std::string& order, int orientation) {
  const bool little = order == "II";
  auto u16 = [little](int v) {
    return little ? std::string{char(v & 0xFF), char(v >> 8)}
                  : std::string{char(v >> 8), char(v & 0xFF)};
  };
  auto u32 = [&](int v) { return little ? u16(v) + u16(0) : u16(0) + u16(v); };
  const std::string tiff = order + u16(42) + u32(8) + u16(1) +
                           u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
  const std::string data = std::string("Exif\0\0", 6) + tiff;
  const int length = int(data.size()) + 2;
  const std::string segment =
      std::string{char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF)} + data;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// The JPEG file without its Huffman tables (DHT segments), as Motion JPEG
// frames come: decoders take the standard tables, which libjpeg wrote.
std::string withoutHuffmanTables(const std::string& jpeg) {
  std::string out = jpeg.substr(0, 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {  // segments up to the scan
    const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
    if (uint8_t(jpeg[at + 1]) != 0xC4) out += jpeg.substr(at, 2 + length);
    at += 2 + length;
  }
  return out + jpeg.substr(at);
}

void expectSameImage(const cv::Mat& ours, const cv::Mat& opencv) {
  ASSERT_EQ(ours.empty(), opencv.empty());
  if (opencv.empty()) return;
  ASSERT_EQ(ours.size(), opencv.size());
  ASSERT_EQ(ours.type(), opencv.type());
  EXPECT_EQ(cv::norm(ours, opencv, cv::NORM_INF), 0);
}

// Every kind of file a frame list may name gives what cv::imread gives, byte
// for byte; plain JPEG files are decoded here, silently, and the rest by imread.
TEST(ImageFile, ReadsEveryFileAsImreadDoes) {
  ExchangeFolder folder;
  struct Case {
    const char* name;
    std::function<std::string()> bytes;  // the file's content; none for a missing file
    bool plain;                          // decoded here, without imread
  };
  const std::string tall = colourJpeg(24, 40);
  const Case cases[] = {
      {"colour 4:2:0", [] { return colourJpeg(64, 48); }, true},
      {"colour 4:2:2", [] { return colourJpeg(64, 48, {{2, 1}}); }, true},
      {"colour 4:4:4", [] { return colourJpeg(64, 48, {{1, 1}}); }, true},
      {"grey", [] { return jpegBytes(texturedFrame(40, 30, 1)); }, true},
      {"progressive", [] { return colourJpeg(64, 48, {{2, 2}, true}); }, true},
      {"progressive grey", [] { return jpegBytes(texturedFrame(33, 17, 1), {{1, 1}, true}); }, true},
      {"restart intervals", [] { return colourJpeg(64, 48, {{2, 2}, false, 1}); }, true},
      {"odd size 4:2:0", [] { return colourJpeg(37, 23); }, true},
      {"odd size 4:2:2, progressive", [] { return colourJpeg(37, 23, {{2, 1}, true}); }, true},
      {"1 x 1", [] { return colourJpeg(1, 1); }, true},
      {"1 x 9", [] { return colourJpeg(1, 9); }, true},
      {"9 x 1", [] { return colourJpeg(9, 1); }, true},
      {"Huffman tables left out", [] { return withoutHuffmanTables(colourJpeg(64, 48)); }, true},
      {"EXIF orientation 1", [&] { return withOrientation(tall, "II", 1); }, true},
      {"EXIF orientation 6", [&] { return withOrientation(tall, "II", 6); }, false},
      {"EXIF orientation 3, big-endian", [&] { return withOrientation(tall, "MM", 3); }, false},
      {"CMYK", [] { return jpegBytes(texturedFrame(32, 24, 4)); }, false},
      {"cut short", [&] { return tall.substr(0, tall.size() * 2 / 3); }, false},
      {"no end of image", [&] { return tall.substr(0, tall.size() - 2); }, false},
      {"garbage named .jpg", [] { return std::string("not an image at all"); }, false},
      {"garbage after a JPEG start", [] { return std::string("\xFF\xD8\xFF\xE0 and no more"); },
       false},
      {"PNG named .jpg", [] {
         std::vector<uchar> png;
         cv::imencode(".png", texturedFrame(20, 10), png);
         return std::string(png.begin(), png.end());
       }, false},
      {"empty", [] { return std::string(); }, false},
      {"missing", nullptr, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "frame" + std::to_string(index++) + ".jpg";
    if (c.bytes) folder.write(name, c.bytes());
    const std::string path = folder.file(name);
    expectSameImage(readImageFile(path), cv::imread(path, cv::IMREAD_COLOR));
    cv::Mat image;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readPlainJpeg(path, image), c.plain);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A plain JPEG file that the tracked side reduces is decoded as imread's
// reduced modes decode it, byte for byte, with the frame's own size beside;
// files it does not reduce, or that imread decodes, come whole.
TEST(ImageFile, DecodesReducedFramesAsImreadsReducedModes) {
  ExchangeFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    cv::Size size;
    int trackedSide;
    int imreadMode;  // what gives the same image
  };
  const Case cases[] = {
      {"halved", colourJpeg(1024, 600), {1024, 600}, 512, cv::IMREAD_REDUCED_COLOR_2},
      {"a quarter, odd size", colourJpeg(1029, 771), {1029, 771}, 257, cv::IMREAD_REDUCED_COLOR_4},
      {"an eighth, 4:2:2", colourJpeg(2100, 300, {{2, 1}}), {2100, 300}, 256, cv::IMREAD_REDUCED_COLOR_8},
      {"progressive, halved", colourJpeg(640, 480, {{2, 2}, true}), {640, 480}, 256,
       cv::IMREAD_REDUCED_COLOR_2},
      {"grey, halved", jpegBytes(texturedFrame(600, 300, 1)), {600, 300}, 300,
       cv::IMREAD_REDUCED_COLOR_2},
      {"beyond an eighth: decoded at an eighth", colourJpeg(4200, 100), {4200, 100}, 256,
       cv::IMREAD_REDUCED_COLOR_8},
      {"too small to reduce", colourJpeg(500, 300), {500, 300}, 256, cv::IMREAD_COLOR},
      {"no tracked side", colourJpeg(1024, 600), {1024, 600}, 0, cv::IMREAD_COLOR},
      {"CMYK, left to imread", jpegBytes(texturedFrame(640, 480, 4)), {640, 480}, 256,
       cv::IMREAD_COLOR},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "reduced" + std::to_string(index++) + ".jpg";
    folder.write(name, c.bytes);
    const FrameImage frame = readFrameFile(folder.file(name), c.trackedSide);
    expectSameImage(frame.image, cv::imread(folder.file(name), c.imreadMode));
    EXPECT_EQ(frame.size, c.size);
  }
  EXPECT_TRUE(readFrameFile(folder.file("missing.jpg"), 256).image.empty());
}

// A header that claims more pixels than OpenCV's codecs allow (they throw on
// it) is a frame that cannot be read, not the end of the run.
TEST(ImageFile, AFrameTooLargeToDecodeIsEmpty) {
  std::string jpeg = colourJpeg(64, 48);
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  const char size[4] = {char(30000 >> 8), char(30000 & 255), char(40000 >> 8), char(40000 & 255)};
  jpeg.replace(frame + 5, 4, size, 4);
  ExchangeFolder folder;
  folder.write("huge.jpg", jpeg);
  EXPECT_TRUE(readImageFile(folder.file("huge.jpg")).empty());
}

// The frames of the shared sequences, when they are beside the checkout.
TEST(ImageFile, ReadsTheSharedSequencesAsImreadDoes) {
  if (!fs::is_directory(TRACKER_SEQUENCES_DIR)) GTEST_SKIP() << "no " << TRACKER_SEQUENCES_DIR;
  int frames = 0;
  for (const fs::directory_entry& sequence : fs::directory_iterator(TRACKER_SEQUENCES_DIR)) {
    if (!fs::is_directory(sequence.path() / "color")) continue;
    for (const fs::directory_entry& frame : fs::directory_iterator(sequence.path() / "color")) {
      SCOPED_TRACE(frame.path().string());
      expectSameImage(readImageFile(frame.path()), cv::imread(frame.path(), cv::IMREAD_COLOR));
      if (HasFatalFailure()) return;
      ++frames;
    }
  }
  if (frames == 0) GTEST_SKIP() << "no frames in " << TRACKER_SEQUENCES_DIR;
}

}  // namespace
