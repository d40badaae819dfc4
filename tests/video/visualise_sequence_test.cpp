// Runs of the visualise-sequence binary with pictures it cannot write: one
// line, exit status 1, and the files it draws from as they were.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "exchange_folder.h"
#include "text_files.h"

namespace {

const std::string visualise = VISUALISE_SEQUENCE_BINARY;

TEST(VisualiseSequence, PicturesThatCannotBeWrittenAreOneLine) {
  ExchangeFolder dir;
  cv::Mat frame(48, 64, CV_8UC3, cv::Scalar(40, 90, 160));
  const std::string list = dir.image("1.png", frame) + "\n" + dir.image("2.png", frame) + "\n";
  dir.write("list.txt", list);
  dir.write("r.txt", "5,5,20,20\n6,5,20,20\n");
  // Each pair holds the two output arguments, video then contact sheet, and the text the error
  // must begin with.
  const std::pair<std::string, std::string> cases[] = {
      {"v.mp4 sheet.xyz", "Cannot write the contact sheet sheet.xyz: OpenCV: could not find a writer"},
      {"v.mp4 r.txt", "Cannot write r.txt: it is a file the pictures are drawn from"},
      {"list.txt s.png", "Cannot write list.txt: it is a file the pictures are drawn from"},
      {"v.mp4 ./v.mp4", "The video and the contact sheet are one file"},
      {"v s.png", "Cannot write the video v: FFmpeg writes no video by that name"},
  };
  for (const auto& [outputs, message] : cases) {
    // Unquoted, the # would start a shell comment and cut off both the colour and r.txt.
    const std::string err = runIn(dir, visualise + " list.txt 25 1 " + outputs + " t '#ff0000' r.txt");
    // Searching backwards from position 0 can match only at the start, so the wording after the
    // prefix may vary.
    EXPECT_EQ(err.rfind(message, 0), 0u) << outputs << ": " << err;
    EXPECT_EQ(splitLines(err).size(), 3u) << outputs << ": " << err;  // the line, "", the status
    // A raw POSIX wait status keeps the exit code in its second byte, so exit 1 reads as 1 * 256.
    EXPECT_NE(err.find("[exit status 256]"), std::string::npos) << outputs << ": " << err;
    // Two cases name an input as an output, and opening it for writing before the check would
    // empty it.
    EXPECT_EQ(dir.read("list.txt"), list);
    EXPECT_EQ(dir.read("r.txt"), "5,5,20,20\n6,5,20,20\n");
  }
  // With usable names the same inputs run silently, which ties the failures above to the output
  // names.
  EXPECT_EQ(runIn(dir, visualise + " list.txt 25 1 v.mp4 s.png t '#ff0000' r.txt"), "");
}

}  // namespace
