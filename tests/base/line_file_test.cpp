#include "base/line_file.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "base/run_files.h"
#include "exchange_folder.h"

namespace {

// A disk that fills up after `room` bytes, taking at most 7 bytes a call, so
// that a line is cut short in its middle.
size_t room = 0;
ssize_t fillingDisk(int descriptor, const void* bytes, size_t count) {
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t taken = std::min({count, room, size_t(7)});
  room -= taken;
  return ::write(descriptor, bytes, taken);
}

// Holds the file-size limit of `ulimit -f` at `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

const std::string line = "1,2,3,4,5,6,7,8.0000";  // 20 bytes and its end

// Lines that cannot all be written leave the file with the whole ones only,
// and every write after the failed one fails too.
TEST(LineFile, AFailedWriteLeavesWholeLinesOnly) {
  struct Case {
    const char* name;
    std::function<void(ExchangeFolder&, LineFile&)> open;
    size_t written;
    std::string error;
  };
  const Case cases[] = {
      {"a file", [](ExchangeFolder& d, LineFile& f) { f.open(d.file("out.txt")); }, 4, ""},
      {"a full disk", [](ExchangeFolder&, LineFile& f) { f.open("/dev/full"); }, 0,
       "No space left on device"},
      {"a disk that fills in a line",
       [](ExchangeFolder& d, LineFile& f) {
         room = 2 * (line.size() + 1) + 5;
         f.open(d.file("out.txt"));
       },
       2, "No space left on device"},
  };
  for (const auto& c : cases) {
    ExchangeFolder dir;
    LineFile file(fillingDisk);
    room = size_t(-1);
    c.open(dir, file);
    ASSERT_TRUE(file.isOpen()) << c.name << ": " << file.error();
    size_t written = 0;
    while (written < 4 && file.writeLine(line)) ++written;
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(file.error(), c.error) << c.name;
    EXPECT_EQ(file.writeLine(line), c.error.empty()) << c.name;
    EXPECT_EQ(file.close(), c.error.empty()) << c.name;
    if (c.name != std::string("a full disk")) {
      std::string expected;
      for (size_t k = 0; k < c.written + (c.error.empty() ? 1 : 0); ++k) expected += line + "\n";
      EXPECT_EQ(dir.read("out.txt"), expected) << c.name;
    }
  }
}

// A line that would cross the file-size limit is not begun: no SIGXFSZ, and
// the file ends with a whole line, as the limit of a file appended to does.
TEST(LineFile, TheFileSizeLimitIsAFailedWriteBeforeTheLine) {
  for (const LineFile::Mode mode : {LineFile::Mode::truncate, LineFile::Mode::append}) {
    ExchangeFolder dir;
    dir.write("out.txt", "earlier\n");
    const FileSizeLimit limit(60);
    LineFile file;
    ASSERT_TRUE(file.open(dir.file("out.txt"), mode));
    size_t written = 0;
    while (written < 5 && file.writeLine(line)) ++written;
    EXPECT_EQ(file.error(), "File too large");
    const std::string start = mode == LineFile::Mode::append ? "earlier\n" : "";
    EXPECT_EQ(written, (60 - start.size()) / (line.size() + 1));
    std::string expected = start;
    for (size_t k = 0; k < written; ++k) expected += line + "\n";
    EXPECT_EQ(dir.read("out.txt"), expected);
  }
}

TEST(LineFile, FilesThatCannotBeWrittenOrThatTheRunUsesAreNotOpened) {
  ExchangeFolder dir;
  dir.write("images.txt", "a.jpg\n");
  std::filesystem::create_symlink(dir.file("images.txt"), dir.file("link.txt"));
  std::filesystem::create_directory(dir.file("folder"));
  const RunFileClaim input(dir.file("images.txt"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("folder"), "Is a directory"},
      {dir.file("none/out.txt"), "No such file or directory"},
      {dir.file("images.txt"), "the run already uses it"},
      {dir.file("link.txt"), "it is " + dir.file("images.txt") + ", which the run uses"},
  };
  for (const auto& [path, error] : cases) {
    LineFile file;
    EXPECT_FALSE(file.open(path)) << path;
    EXPECT_EQ(file.error(), error) << path;
    EXPECT_FALSE(file.writeLine(line)) << path;
  }
  EXPECT_EQ(dir.read("images.txt"), "a.jpg\n");
}

TEST(RunFiles, ClaimsLastAsLongAsTheirHolderAndSeeThroughLinks) {
  ExchangeFolder dir;
  dir.write("a.txt", "a");
  dir.write("b.txt", "b");
  std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("hard.txt"));
  {
    RunFileClaim claim(dir.file("a.txt"));
    EXPECT_EQ(claimedAs(dir.file("hard.txt")), dir.file("a.txt"));
    EXPECT_EQ(claimedAs(dir.path() + "/./a.txt"), dir.file("a.txt"));
    EXPECT_EQ(claimedAs(dir.file("b.txt")), "");
    const RunFileClaim moved = std::move(claim);
    EXPECT_EQ(claimedAs(dir.file("a.txt")), dir.file("a.txt"));
  }
  EXPECT_EQ(claimedAs(dir.file("a.txt")), "");
  // Devices and missing files are never claimed.
  const RunFileClaim device("/dev/null"), missing(dir.file("none.txt"));
  EXPECT_EQ(claimedAs("/dev/null"), "");

  EXPECT_TRUE(sameFile(dir.file("a.txt"), dir.file("hard.txt")));
  EXPECT_TRUE(sameFile(dir.file("new.txt"), dir.path() + "/../" +
                                               std::filesystem::path(dir.path()).filename().string() +
                                               "/new.txt"));
  EXPECT_FALSE(sameFile(dir.file("a.txt"), dir.file("b.txt")));
  EXPECT_FALSE(sameFile(dir.file("a.txt"), dir.file("new.txt")));
  EXPECT_TRUE(sameFile("new.txt", "./new.txt"));
}

}  // namespace
