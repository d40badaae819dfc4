#include "base/jpeg_file.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "base/exif_orientation.h"
#include "base/frame_reduction.h"

namespace {

constexpr int app1 = JPEG_APP0 + 1;
// OpenCV's EXIF reader takes the first APP1 segment from its seventh byte on.
constexpr unsigned exifHeaderSize = 6;
// OpenCV refuses larger images (CV_IO_MAX_IMAGE_PIXELS), and smaller ones too
// when its OPENCV_IO_MAX_IMAGE_* variables say so; imread gives its refusal.
constexpr unsigned long long openCvMostPixels = 1ull << 30;
// libjpeg's scaled decoding goes down to 1/8.
constexpr int mostDecodedReduction = 8;

struct ErrorManager {
  jpeg_error_mgr manager;  // first, as libjpeg hands out its address
  std::jmp_buf exit;
  bool spoke = false;
};

[[noreturn]] void leaveOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->exit, 1);
}

// Where libjpeg would print a warning (its first, at the default trace level).
void recordMessage(j_common_ptr info) { reinterpret_cast<ErrorManager*>(info->err)->spoke = true; }

bool withinOpenCvLimits(const jpeg_decompress_struct& info) {
  for (const char* limit :
       {"OPENCV_IO_MAX_IMAGE_WIDTH", "OPENCV_IO_MAX_IMAGE_HEIGHT", "OPENCV_IO_MAX_IMAGE_PIXELS"})
    if (std::getenv(limit)) return false;
  return (unsigned long long)info.image_width * info.image_height <= openCvMostPixels;
}

bool orientationMayTurn(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker != app1) continue;
    return marker->data_length > exifHeaderSize &&
           exifMayTurn(marker->data + exifHeaderSize, marker->data_length - exifHeaderSize);
  }
  return false;
}

// One decompression, whose libjpeg state goes with it.
struct Decompression {
  Decompression() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.output_message = recordMessage;
  }
  ~Decompression() { jpeg_destroy_decompress(&info); }
  Decompression(const Decompression&) = delete;
  Decompression& operator=(const Decompression&) = delete;

  jpeg_decompress_struct info{};
  ErrorManager errors;
};

// libjpeg's errors leave this function by longjmp, so that nothing in it may
// need a destructor.
bool decompress(FILE* file, Decompression& decompression, int trackedSide, cv::Mat& image,
                cv::Size& frameSize) {
  jpeg_decompress_struct& info = decompression.info;
  if (setjmp(decompression.errors.exit)) return false;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, app1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (info.num_components == 4 || orientationMayTurn(info) || !withinOpenCvLimits(info))
    return false;
  // libjpeg-turbo makes BGR of grey images too, as OpenCV has it do.
  info.out_color_space = JCS_EXT_BGR;
  info.out_color_components = 3;
  frameSize = cv::Size(int(info.image_width), int(info.image_height));
  const int reduction = frameReduction(frameSize, trackedSide);
  if (reduction > 1) {
    info.scale_num = 1;
    info.scale_denom = unsigned(reduction < mostDecodedReduction ? reduction : mostDecodedReduction);
  }
  jpeg_start_decompress(&info);
  image.create(int(info.output_height), int(info.output_width), CV_8UC3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.ptr(int(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&info);
  return !decompression.errors.spoke;
}

}  // namespace

bool readPlainJpeg(const std::string& path, cv::Mat& image, int trackedSide, cv::Size* frameSize) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // OpenCV picks its JPEG decoder by these bytes, whatever the name.
  unsigned char start[3];
  if (std::fread(start, 1, 3, file.get()) != 3 || start[0] != 0xFF || start[1] != 0xD8 ||
      start[2] != 0xFF)
    return false;
  std::rewind(file.get());

  Decompression decompression;
  cv::Size size;
  if (!decompress(file.get(), decompression, trackedSide, image, size)) return false;
  if (frameSize) *frameSize = size;
  return true;
}
