// Runs of the score-sequence binary: line N of the ground truth against line N
// of the result, both read as region.txt is.
#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

const std::string scoreSequence = SCORE_SEQUENCE_BINARY;

// half is square moved 5 to the right: the two share 50 of 150 units of area, an overlap of 1/3.
// With one exact match beside it the mean is (1 + 1/3) / 2 = 0.666667. A truth frame whose result
// line is absent or holds no region scores 0 but still counts, so one match out of two gives 0.5.
TEST(ScoreSequence, ComparesLineByLineWhateverTheRegionForm) {
  const std::string square = "0,0,10,0,10,10,0,10\n", half = "5,0,15,0,15,10,5,10\n";
  // Eight NaNs have the shape of a region but are none, so on the truth side this line takes its
  // frame out of the count.
  const std::string away = "nan,nan,nan,nan,nan,nan,nan,nan\n";
  const struct {
    const char* name;
    std::string truth, result, scores;
  } cases[] = {
      {"corners", square + square, square + half, "frames 2\nmean_overlap 0.666667\n"},
      {"rectangles", "0,0,10,10\n0 0 10 10\n", square + "5,0,10,10\n",
       "frames 2\nmean_overlap 0.666667\n"},
      // A frame without the object is not scored, and the lines after it stay paired.
      {"object away", square + away + square, half + square + square,
       "frames 2\nmean_overlap 0.666667\n"},
      {"result cut short", square + square, square, "frames 2\nmean_overlap 0.5\n"},
      {"result line of no region", square + square, "0x0,0,10,10\n" + square,
       "frames 2\nmean_overlap 0.5\n"},
  };
  for (const auto& c : cases) {
    ExchangeFolder dir;
    dir.write("truth.txt", c.truth);
    dir.write("result.txt", c.result);
    EXPECT_EQ(runIn(dir, scoreSequence + " truth.txt result.txt"), "") << c.name;
    EXPECT_EQ(dir.read("stdout.txt"), c.scores) << c.name;
  }
}

TEST(ScoreSequence, NothingToCompareIsOneLineAndExitOne) {
  const struct {
    const char* name;
    std::string setup, message;
  } cases[] = {
      {"no region in the ground truth", "printf 'x,y,w,h\\nnan,nan,1,1\\n' > truth.txt",
       "score-sequence: truth.txt holds no region of four or eight numbers; nothing is scored"},
      {"an empty ground truth", ": > truth.txt",
       "score-sequence: truth.txt holds no region of four or eight numbers; nothing is scored"},
      {"a result that is a folder", "rm result.txt && mkdir result.txt", "score-sequence: cannot read result.txt: it is a directory"},
      {"a missing ground truth", "rm truth.txt", "score-sequence: cannot read truth.txt"},
  };
  // Both files start out valid and the setup spoils one of them, so the message can only come from
  // that change.
  for (const auto& c : cases) {
    ExchangeFolder dir;
    dir.write("truth.txt", "0,0,10,10\n");
    dir.write("result.txt", "0,0,10,10\n");
    const std::string err = runIn(dir, "(" + c.setup + ") && " + scoreSequence + " truth.txt result.txt");
    // 256 is the wait status of exit code 1, which sits in the high byte. Comparing the whole text
    // also catches a setup command that fails.
    EXPECT_EQ(err, c.message + "\n\n[exit status 256]") << c.name;
    EXPECT_EQ(dir.read("stdout.txt"), "") << c.name;
  }
}

}  // namespace
