// Built with the name of a library that does not exist in place of OpenCV's
// image codecs.
#include "base/image_codecs.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

// Without the codecs a file that needs them reads as no frame, said once on
// standard error with the library's name, however many such files follow.
TEST(ImageCodecs, AMissingLibraryGivesEmptyFramesAndOneLine) {
  ExchangeFolder folder;
  folder.write("frame.png", "not read at all");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readWithImageCodecs(folder.file("frame.png")).empty());
  EXPECT_TRUE(readWithImageCodecs(folder.file("frame.png")).empty());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Cannot load OpenCV's image codecs (" TRACKER_IMAGE_CODECS_LIBRARY ")"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
