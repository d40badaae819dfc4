/*
 * Checks the generated sequences by comparing pairs that share a seed and differ in one setting,
 * so that a difference in pixels or regions can be put down to that setting. smallSpec gives the
 * common starting point, and each test then changes the events it is about: occlusion, leaving the
 * view, darkness or a looping path. Events are given as a start frame and a length and cover the
 * half-open range from start to start + length.
 */
#include "synthetic/synthetic_sequence.h"

#include <fstream>

#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

// Twelve frames, with the occluder present in frames 5 and 6.
SyntheticSpec smallSpec(unsigned seed) {
  SyntheticSpec spec;
  spec.frames = 12;
  spec.seed = seed;
  spec.occlusionStart = 5;
  spec.occlusionLength = 2;
  return spec;
}

TEST(SyntheticSequence, SameSeedGivesTheSameFramesOtherSeedsDiffer) {
  SyntheticSequence a(smallSpec(3)), b(smallSpec(3)), c(smallSpec(4));
  // The first frame, the first occluded one and the last.
  for (int i : {0, 5, 11}) {
    EXPECT_EQ(cv::norm(a.frame(i).image, b.frame(i).image, cv::NORM_INF), 0) << i;
    EXPECT_EQ(a.frame(i).object, b.frame(i).object) << i;
  }
  EXPECT_GT(cv::norm(a.frame(0).image, c.frame(0).image, cv::NORM_L1), 0);
}

TEST(SyntheticSequence, ObjectMovesScalesAndStaysInsideTheFrame) {
  SyntheticSpec spec = smallSpec(1);
  SyntheticSequence seq(spec);
  const cv::Rect2f first = seq.frame(0).object, middle = seq.frame(6).object;
  EXPECT_NE(first.tl(), middle.tl());
  // By the middle of the sequence the object must have grown by more than a fifth, so a tracker
  // with a fixed size would not fit it.
  EXPECT_GT(middle.width, first.width * 1.2f);
  for (int i = 0; i < seq.size(); ++i) {
    cv::Rect2f box = seq.frame(i).object;
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, spec.width);
    EXPECT_LE(box.y + box.height, spec.height);
  }
}

TEST(SyntheticSequence, OccluderCoversPartOfTheObjectOnlyDuringTheOcclusion) {
  SyntheticSpec spec = smallSpec(1);
  SyntheticSpec open = spec;
  open.occlusionLength = 0;
  // Both sequences have the same seed and path, so the occluder is the only thing that can make
  // their pixels differ.
  SyntheticSequence occluded(spec), clear(open);
  for (int i = 0; i < spec.frames; ++i) {
    double diff = cv::norm(occluded.frame(i).image, clear.frame(i).image, cv::NORM_L1);
    bool during = i >= spec.occlusionStart && i < spec.occlusionStart + spec.occlusionLength;
    EXPECT_EQ(diff > 0, during) << i;
  }
}

TEST(SyntheticSequence, LeavingObjectSlidesOutOfTheRightBorderAndBackOntoItsPath) {
  SyntheticSpec spec = smallSpec(1);
  spec.frames = 24;
  spec.occlusionLength = 0;
  spec.leaveStart = 8;
  spec.leaveLength = 4;
  SyntheticSpec stays = spec;
  stays.leaveLength = 0;
  SyntheticSequence leaving(spec), path(stays);
  const int slide = SyntheticSpec::slideFrames;
  for (int i = 0; i < spec.frames; ++i) {
    const SyntheticFrame f = leaving.frame(i), onPath = path.frame(i);
    // The object is out in frames 8..11. It slides for slideFrames frames before that and again
    // from frame 12 on; in the remaining frames it must match the undisturbed path pixel for
    // pixel.
    const bool out = i >= 8 && i < 12, sliding = (i >= 8 - slide && i < 8) || (i >= 12 && i < 12 + slide);
    EXPECT_EQ(f.inView, !out) << i;
    // The excursion is purely horizontal, so the height on the path is kept even while the object
    // is out of view.
    EXPECT_EQ(f.object.y, onPath.object.y) << i;
    if (out) {
      EXPECT_GT(f.object.x, spec.width) << i;
    } else if (sliding) {
      EXPECT_GT(f.object.x, onPath.object.x) << i;
    } else {
      EXPECT_EQ(cv::norm(f.image, onPath.image, cv::NORM_INF), 0) << i;
    }
  }
  // Out of view the frame shows no object, in view some of it, ever more while it comes back.
  EXPECT_GT(cv::norm(leaving.frame(12).image, leaving.frame(10).image, cv::NORM_L1),
            cv::norm(leaving.frame(11).image, leaving.frame(10).image, cv::NORM_L1));
  // In the first frame of the return, the object's left edge is already back inside the right
  // border.
  EXPECT_LT(leaving.frame(12).object.x, spec.width);
}

TEST(SyntheticSequence, RepeatedExcursionsAndALoopingPathRepeatTheFirstOnes) {
  SyntheticSpec spec = smallSpec(1);
  spec.frames = 90;
  spec.occlusionLength = 0;
  spec.motionPeriod = 30;
  spec.leaveStart = 10;
  spec.leaveLength = 4;
  spec.leaveEvery = 30;
  SyntheticSequence sequence(spec);
  for (int i = 0; i < 30; ++i) {
    const SyntheticFrame f = sequence.frame(i);
    // The path and the excursions both repeat every 30 frames, and 90 frames hold three rounds, so
    // i + 60 stays within the sequence.
    for (int later : {i + 30, i + 60}) {
      EXPECT_EQ(sequence.frame(later).object, f.object) << later;
      EXPECT_EQ(sequence.frame(later).inView, f.inView) << later;
    }
  }
  // 71 - 60 = 11 lies in the absence of frames 10..13, while 80 - 60 = 20 lies after it.
  EXPECT_FALSE(sequence.frame(71).inView);
  EXPECT_TRUE(sequence.frame(80).inView);
}

TEST(SyntheticSequence, DarkFramesAreBlackAndTheGroundTruthMarksOnlyFramesOutOfView) {
  SyntheticSpec spec = smallSpec(1);
  spec.frames = 20;
  spec.darkStart = 3;
  spec.darkLength = 2;
  spec.leaveStart = 12;
  spec.leaveLength = 2;
  SyntheticSequence seq(spec);
  // countNonZero accepts a single channel, so reshape(1) lays the colour values out as one before
  // counting. Only frames 3 and 4 may be entirely black.
  for (int i = 0; i < spec.frames; ++i)
    EXPECT_EQ(cv::countNonZero(seq.frame(i).image.reshape(1)) == 0, i == 3 || i == 4) << i;
  ExchangeFolder dir;
  ASSERT_TRUE(seq.write(dir.path()));
  std::ifstream truth(dir.file("groundtruth.txt"));
  int line = 0;
  // Dark frames still get an ordinary region, since the object remains in the picture's bounds;
  // the marker line belongs to frames 12 and 13 alone.
  for (std::string text; std::getline(truth, text); ++line)
    EXPECT_EQ(text == noRegionLine, line == 12 || line == 13) << line << ": " << text;
  // Guards against a truncated file, which the loop above would accept without noticing.
  EXPECT_EQ(line, spec.frames);
}

TEST(SyntheticSequence, GroundTruthLineListsCornersClockwiseFromTopLeft) {
  // With x 10, y 20, width 30 and height 40 the right edge is 40 and the bottom edge 60.
  EXPECT_EQ(groundTruthLine(cv::Rect2f(10, 20, 30, 40)), "10,20,40,20,40,60,10,60");
}

}  // namespace
