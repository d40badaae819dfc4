// The make-sequence program: what it writes, and bad usage refused as a whole.
#include <filesystem>

#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

// runIn changes into the scratch folder first, so a relative path here would be looked up there.
const std::string program = MAKE_SEQUENCE_BINARY;

TEST(MakeSequence, WritesTheFramesAskedForAndRefusesBadUsage) {
  ExchangeFolder dir;
  // An empty string stands for both a silent standard error and a zero exit status.
  EXPECT_EQ(runIn(dir, program + " out --frames 3 --size 200x100 --period 2 --leave 7:2:20"), "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/color/00000003.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/color/00000004.jpg")));
  for (const std::string args :
       {"", "out --frames", "out --frames 0", "out --frames 1e3", "out --frames 99999999999",
        "out --size abc", "--size 100 out", "out --size 200x", "out --size 100x100",
        "out --leave 8", "out --leave 3:2", "out --leave 8:4:9", "out --leave 8:4:x",
        "out --dark 1:1", "out --dark 2:0", "out --period -1", "out --seed -3", "out other",
        "out --bogus 1"}) {
    // The appended option keeps the frame count small, and turns "out --frames" into a case where
    // another option stands in the place of the number.
    const std::string err = runIn(dir, program + " " + args + " --frames 2");
    EXPECT_NE(err.find("usage: make-sequence"), std::string::npos) << args;
    // 512 is the wait status of exit code 2, that is 2 * 256.
    EXPECT_NE(err.find("[exit status 512]"), std::string::npos) << args;
    std::filesystem::remove_all(dir.file("out"));
  }
}

}  // namespace
