/*
 * Checks the reading of text line by line with a limit on length, and the test that tells files
 * from directories and devices. The helper collects what readLine returns until the input ends or
 * fails, and the cases compare both the kind and the text of each line.
 */
#include "base/text_input.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

std::vector<std::pair<LineRead, std::string>> lines(std::istream& in) {
  std::vector<std::pair<LineRead, std::string>> read;
  for (std::string line;;) {
    const LineRead kind = readLine(in, line);
    // End and failure both stop the loop and look the same to the caller, so the directory case
    // below calls readLine itself.
    if (kind == LineRead::end || kind == LineRead::failed) break;
    read.emplace_back(kind, line);
  }
  return read;
}

// Lines as std::getline gives them, but never longer than longestLine.
TEST(TextInput, LinesAreReadAsGetlineReadsThemUpToTheLongest) {
  // A line of exactly longestLine characters is still whole. A longer one gives its first
  // longestLine characters as tooLong and the rest is skipped, so the next read starts at "c" and
  // not inside the b's.
  const std::string longest(longestLine, 'a'), longer(3 * longestLine + 7, 'b');
  using L = LineRead;
  const struct {
    std::string text;
    std::vector<std::pair<LineRead, std::string>> lines;
  } cases[] = {
      {"", {}},
      {"\n", {{L::line, ""}}},
      {"a\n\nb", {{L::line, "a"}, {L::line, ""}, {L::line, "b"}}},
      {"a\r\nb\n", {{L::line, "a\r"}, {L::line, "b"}}},
      {std::string("a\0b\n", 4), {{L::line, std::string("a\0b", 3)}}},
      {longest + "\n" + longest, {{L::line, longest}, {L::line, longest}}},
      {longer + "\nc\n", {{L::tooLong, longer.substr(0, longestLine)}, {L::line, "c"}}},
      {longest + "x", {{L::tooLong, longest}}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(lines(in), c.lines) << c.text.substr(0, 20);
  }
}

TEST(TextInput, DirectoriesAndDevicesAreNoFilesAndReadErrorsShow) {
  ExchangeFolder dir;
  dir.write("list.txt", "a\n");
  std::filesystem::create_directory(dir.file("folder"));
  std::string why;
  // A missing file passes: only what exists and is no file is refused here, so callers still have
  // to check that the open succeeds.
  for (const std::string& file : {dir.file("list.txt"), dir.file("missing.txt")})
    EXPECT_TRUE(readableAsFile(file, why)) << file;
  EXPECT_FALSE(readableAsFile(dir.file("folder"), why));
  EXPECT_EQ(why, "it is a directory");
  for (const std::string device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
    EXPECT_FALSE(readableAsFile(device, why)) << device;
    EXPECT_EQ(why, "it is a device");
  }
  // A directory opened anyway cannot be read: that is a failure, not an end.
  std::ifstream folder(dir.file("folder"));
  std::string line;
  ASSERT_TRUE(folder.is_open());
  EXPECT_EQ(readLine(folder, line), LineRead::failed);
}

}  // namespace
