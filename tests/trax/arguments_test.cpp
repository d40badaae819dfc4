/*
 * Pins down which region and image texts the parser accepts, using tables of inputs. Accepted
 * regions are formatted back to text, so that number parsing and corner order are checked
 * together; refused ones must yield no value and leave a message in the error string.
 */
#include "trax/arguments.h"

#include <gtest/gtest.h>

namespace {

// Four numbers are x, y, width and height, and come back as corners from the bottom left:
// 10,20,30,40 gives right edge 40 and bottom edge 60. Four corner points keep their order, while
// other point counts become the bounding box, listed from its top left.
TEST(TraxArguments, RegionsReadAsTheExchangeReadsThem) {
  struct Case {
    std::string text, polygon;
  };
  const Case cases[] = {
      // The exchange's own corner order for a rectangle.
      {"10,20,30,40", "10,60,10,20,40,20,40,60"},
      {"1.5,2.25,30.125,40", "1.5,42.25,1.5,2.25,31.625,2.25,31.625,42.25"},
      {"50,0,100,50,50,100,0,50", "50,0,100,50,50,100,0,50"},
      {"-1e1,+2,3.,.5", "-10,2.5,-10,2,-7,2,-7,2.5"},
      // Separated as other benchmarks write them.
      {"10 20 30 40", "10,60,10,20,40,20,40,60"},
      {"10\t20\t30\t40", "10,60,10,20,40,20,40,60"},
      {"10, 20, 30, 40,", "10,60,10,20,40,20,40,60"},
      // Other polygons become their bounding rectangle.
      {"0,0,10,0,5,8", "0,0,10,0,10,8,0,8"},
      {"1,1,4,1,6,3,4,5,1,5", "1,1,6,1,6,5,1,5"},
      {"0 0 10 0 5 8", "0,0,10,0,10,8,0,8"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto polygon = trax::parseRegion(c.text, error);
    ASSERT_TRUE(polygon) << c.text << ": " << error;
    EXPECT_EQ(formatRegionLine(*polygon), c.polygon) << c.text;
  }
  // Odd counts of numbers and doubled commas are refused. 1e39 does not fit a float, and in
  // "3e38,0,3e38,10" each number fits but the right edge, 6e38, does not.
  for (const std::string bad : {"", "0", "1,2,3", "1,2,3,4,5", "1,2,3,4,5,6,7", "1 2 3 4 5 6 7",
                                "1,2,,4", "1,2,3,4,,", "0x10,2,3,4", "nan,1,2,3", "1,2,inf,4",
                                "1e39,2,3,4", "3e38,0,3e38,10", "0,0,1,0,1,1,x",
                                "m10,10,2,2,1,0,1,1"}) {
    std::string error;
    EXPECT_FALSE(trax::parseRegion(bad, error)) << bad;
    EXPECT_NE(error.find("neither a rectangle"), std::string::npos) << bad;
  }
}

TEST(TraxArguments, ImagesArePathsWithTheFileScheme) {
  std::string error;
  EXPECT_EQ(trax::parseImagePath("file:///data/my frames/1.jpg", error), "/data/my frames/1.jpg");
  for (const std::string bad : {"", "/data/1.jpg", "file://", "file://data/1.jpg",
                                "http://host/1.jpg", "image:2x2;gray8;AAAA"}) {
    EXPECT_FALSE(trax::parseImagePath(bad, error)) << bad;
    EXPECT_NE(error.find("not file://"), std::string::npos) << bad;
  }
}

}  // namespace
