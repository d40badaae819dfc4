#include "detector/hesaff/sift_descriptor.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr float pi = 3.14159265358979f;

TEST(SIFTDescriptor, BinTablesPutCoordinatesEightApartOnTheCells)
{
    const SIFTDescriptor descriptor;
    const int size = 41;
    struct Case {
        int coordinate;
        int lo;
        float wLo;
        int hi;
        float wHi;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},          // contributes nothing
        {4, 0, 0, 0, 0.5f},       // one cell only
        {8, 0, 1, 8, 0},          // exactly on cell 0
        {12, 0, 0.5f, 8, 0.5f},   // halfway between cells 0 and 1
        {32, 24, 1, 24, 0},       // exactly on cell 3
        {36, 24, 0.5f, 24, 0},    // one cell only
        {40, 24, 0, 24, 0},       // contributes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(descriptor.binIndex[c.coordinate], c.lo) << c.coordinate;
        EXPECT_FLOAT_EQ(descriptor.binWeight[c.coordinate], c.wLo) << c.coordinate;
        EXPECT_EQ(descriptor.binIndex[c.coordinate + size], c.hi) << c.coordinate;
        EXPECT_FLOAT_EQ(descriptor.binWeight[c.coordinate + size], c.wHi) << c.coordinate;
    }
}

TEST(SIFTDescriptor, HorizontalRampFillsOnlyAngleBinZero)
{
    SIFTDescriptor descriptor;
    cv::Mat patch(41, 41, CV_32F);
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 41; ++c)
            patch.at<float>(r, c) = float(3 * c);
    descriptor.computeSiftDescriptor(patch);
    float total = 0;
    for (int k = 0; k < 128; ++k) {
        if (k % 8 != 0) {
            EXPECT_EQ(descriptor.vec[k], 0.0f) << "index " << k;
        }
        total += descriptor.vec[k];
    }
    EXPECT_GT(total, 0.0f);
    // Values are quantised integers.
    for (float v : descriptor.vec)
        EXPECT_EQ(v, std::floor(v));
}

TEST(SIFTDescriptor, FlatPatchGivesZeroDescriptor)
{
    SIFTDescriptor descriptor;
    cv::Mat patch(41, 41, CV_32F, cv::Scalar(90));
    descriptor.computeSiftDescriptor(patch);
    for (float v : descriptor.vec)
        EXPECT_EQ(v, 0.0f);
}

TEST(SIFTDescriptor, WrongPatchShapeGivesZeroDescriptor)
{
    SIFTDescriptor descriptor;
    cv::Mat patch(21, 21, CV_32F);
    cv::randu(patch, 0, 255);
    descriptor.computeSiftDescriptor(patch);
    for (float v : descriptor.vec)
        EXPECT_EQ(v, 0.0f);
}

// Gradients placed by hand on the cell centres (coordinates 8, 16, 24, 32),
// where one pixel feeds exactly one cell with weight 1.
class SiftClipping : public ::testing::Test {
protected:
    void SetUp() override
    {
        descriptor.weightMask.setTo(1);
        descriptor.gradMagnitude.setTo(0);
        descriptor.gradAngle.setTo(0);
    }
    void putOnCell(int cellRow, int cellCol, float magnitude, float angle)
    {
        descriptor.gradMagnitude.at<float>(8 + 8 * cellRow, 8 + 8 * cellCol) = magnitude;
        descriptor.gradAngle.at<float>(8 + 8 * cellRow, 8 + 8 * cellCol) = angle;
    }
    static int index(int cell, int angle) { return cell * 8 + angle; }

    SIFTDescriptor descriptor;
};

TEST_F(SiftClipping, ValueExactlyAtTheClipIsKept)
{
    // 25 entries of 1: norm 5, so each is exactly 0.2 after normalising.
    // Seven cells at angle 0; nine at pi/8, split evenly over angle bins 0, 1.
    for (int cell = 0; cell < 16; ++cell)
        putOnCell(cell / 4, cell % 4, cell < 7 ? 1.0f : 2.0f, cell < 7 ? 0.0f : pi / 8);
    descriptor.sample();
    const int exact = int(0.2f * 512); // 102
    for (int cell = 0; cell < 16; ++cell) {
        EXPECT_EQ(descriptor.vec[index(cell, 0)], exact) << "cell " << cell;
        EXPECT_EQ(descriptor.vec[index(cell, 1)], cell < 7 ? 0 : exact) << "cell " << cell;
    }
}

TEST_F(SiftClipping, ValuesAboveTheClipAreCutAndRenormalised)
{
    // Cell 5 holds 3, cell 0 holds 1 in angle bins 0 and 1, the other 14
    // cells 1: norm sqrt(9 + 2 + 14) = 5.
    for (int cell = 0; cell < 16; ++cell)
        putOnCell(cell / 4, cell % 4, cell == 5 ? 3.0f : 1.0f, 0.0f);
    putOnCell(0, 0, 2.0f, pi / 8);
    descriptor.sample();
    // Normalised, cell 5 holds 0.6 and the 16 others exactly 0.2. Only cell 5
    // is clipped; normalised again, all 17 are 0.2 / sqrt(17 * 0.04) -> 124
    // (without the clip they would give 255 and 102).
    EXPECT_EQ(descriptor.vec[index(5, 0)], 124);
    EXPECT_EQ(descriptor.vec[index(0, 0)], 124);
    EXPECT_EQ(descriptor.vec[index(0, 1)], 124);
    EXPECT_EQ(descriptor.vec[index(15, 0)], 124);
}

} // namespace
