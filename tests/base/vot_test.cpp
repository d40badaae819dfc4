/*
 * Checks how a line of text becomes a polygon of four corners and which lines are refused.
 * parseRegionLine takes four numbers for a rectangle or eight for the corners, while
 * readRegionLine takes eight alone. Results are compared as text, so that one comparison covers
 * all eight coordinates.
 */
#include "base/vot.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/region_line.h"

namespace {

std::string text(const VOTPolygon& p) {
  std::ostringstream out;
  out << p.x1 << "," << p.y1 << "," << p.x2 << "," << p.y2 << "," << p.x3 << "," << p.y3 << ","
      << p.x4 << "," << p.y4;
  return out.str();
}

TEST(RegionLine, CommasBlanksAndTabsSeparateAlike) {
  // Four numbers are left, top, width and height: 10,20,30,40 gives right 10 + 30 = 40 and bottom
  // 20 + 40 = 60. The corners run bottom-left, top-left, top-right, bottom-right.
  const std::string rectangle = "10,60,10,20,40,20,40,60";
  const std::string corners = "50,0,100,50,50,100,0,50";
  const struct {
    std::string line, polygon;
  } cases[] = {
      {"10,20,30,40", rectangle},
      {"10 20 30 40", rectangle},
      {"10\t20\t30\t40", rectangle},
      {"10, 20,\t30 ,40", rectangle},
      {"  10   20  30\t\t40  ", rectangle},
      {"10,20,30,40,", rectangle},
      {"10 20 30 40\r", rectangle},
      {"1e1 2E1 +30 4.0e+1", rectangle},
      {"10.,20.000,3e1,.4e2", rectangle},
      {"10,-20,30,40", "10,20,10,-20,40,-20,40,20"},
      {"50 0 100 50 50 100 0 50", corners},
      {"50\t0\t100\t50\t50\t100\t0\t50\r", corners},
  };
  for (const auto& c : cases) {
    VOTPolygon p;
    EXPECT_TRUE(parseRegionLine(c.line, p)) << c.line;
    EXPECT_EQ(text(p), c.polygon) << c.line;
  }
}

TEST(RegionLine, AnythingButFourOrEightFiniteNumbersIsRefused) {
  for (const std::string line :
       {"", " ", ",", "7", "1 2 3", "1 2 3 4 5 6", "1\t2\t3\t4\t5\t6\t7", "1,2,3,4,5,6,7,8,9",
        "10,,20,30,40", "10,20,30,40,,", "10 20 30 40 x", "10;20;30;40", ",10,20,30,40", "ten 20 30 40",
        "nan,1,2,3", "1,2,inf,4", "1e39,0,10,10", "3e38,0,3e38,10",
        // Only decimal numbers, each ending where a separator or the line does.
        "0x10,0x10,0x20,0x20", "199,49,88,64xyz", "10x20x30x40", "10,20,30,40e", "10,20,30,4e+",
        "10,20,30,.", "10,20,30,+", "10,20-30,40", "10,20,30,0b1", "1_0,20,30,40"}) {
    // Filled beforehand, so that the text comparison below shows that a refused line leaves the
    // polygon as it was.
    VOTPolygon p{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(parseRegionLine(line, p)) << line;
    EXPECT_EQ(text(p), "1,2,3,4,5,6,7,8") << line;
  }
}

TEST(RegionLine, ResultLinesNeedEightNumbers) {
  VOTPolygon p;
  EXPECT_TRUE(readRegionLine("1.5 2\t3,4,5,6,7,8", p));
  EXPECT_EQ(text(p), "1.5,2,3,4,5,6,7,8");
  for (const std::string line : {"1,2,3,4", "1,2,3,4,5,6,7,8,9", "nan,nan,nan,nan,nan,nan,nan,nan"})
    EXPECT_FALSE(readRegionLine(line, p)) << line;
}

}  // namespace
