/*
 * Checks Histogram, which holds the normalised shares of three-channel colours in a cube of bins,
 * on a few colours whose shares are easy to work out. The bins are made by the first
 * insertValues(), so a new histogram has empty data, a state that lookups, comparisons and blends
 * must cope with. Most tests fill histograms through filled(), then read shares with getValue() or
 * combine two histograms.
 */
#include "colortracker/histogram.h"

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Colour {
  int a, b, c;
};

// Without weights each sample counts as one. The colours are split into one vector per channel, as
// insertValues() takes them.
Histogram filled(const std::vector<Colour>& colours, std::vector<double> weights = {}) {
  Histogram h(16, 256);
  std::vector<int> c1, c2, c3;
  for (const Colour& c : colours) {
    c1.push_back(c.a);
    c2.push_back(c.b);
    c3.push_back(c.c);
  }
  h.insertValues(c1, c2, c3, weights);
  return h;
}

double sum(const Histogram& h) { return std::accumulate(h.data.begin(), h.data.end(), 0.0); }

// Three colours in separate bins: (15, 0, 1), (0, 0, 0) and (8, 8, 8) at a bin width of 16.
const Colour kRed{255, 0, 17}, kDark{3, 3, 3}, kGrey{128, 128, 128};

TEST(Histogram, SingleSampleFillsItsBinOnly) {
  Histogram h = filled({kRed});
  // 16 bins on each of three channels make 16 * 16 * 16 = 4096.
  ASSERT_EQ(h.data.size(), 4096u);
  EXPECT_EQ(h.binWidth, 16);
  EXPECT_FLOAT_EQ(h.invBinWidth, 0.0625f);
  // The first channel counts most in the index: 15 * 256 + 0 * 16 + 1 = 3841.
  EXPECT_DOUBLE_EQ(h.data[3841], 1.0);
  EXPECT_DOUBLE_EQ(sum(h), 1.0);
  EXPECT_DOUBLE_EQ(h.getValue(255, 0, 17), 1.0);
  EXPECT_DOUBLE_EQ(h.getValue(240, 15, 16), 1.0);  // same bin
  // 15 is the last value of bin 0 in the third channel, and 17 lies in bin 1.
  EXPECT_DOUBLE_EQ(h.getValue(255, 0, 15), 0.0);
}

TEST(Histogram, WeightsCountOnlyWhenThereIsOnePerSample) {
  struct Case {
    const char* name;
    std::vector<double> weights;
    double dark, grey;
  };
  // Weights 3 and 1 give 3/4 and 1/4. A list of the wrong length is ignored as a whole, so both
  // samples count as one again.
  const Case cases[] = {
      {"no weights", {}, 0.5, 0.5},
      {"one per sample", {3, 1}, 0.75, 0.25},
      {"zero weight adds nothing", {1, 0}, 1.0, 0.0},
      {"too many weights", {3, 1, 5}, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    Histogram h = filled({kDark, kGrey}, c.weights);
    EXPECT_DOUBLE_EQ(h.getValue(3, 3, 3), c.dark) << c.name;
    EXPECT_DOUBLE_EQ(h.getValue(128, 128, 128), c.grey) << c.name;
  }
}

// After the first insert the shares sum to 1, whatever the number of samples. Three new samples
// make a total of 4, so the old colour keeps 1/4 and the new one gets 3/4.
TEST(Histogram, SecondInsertCountsOldContentAsOneUnit) {
  Histogram h = filled({kDark, kDark, kDark});
  std::vector<int> a{128, 128, 128}, b{128, 128, 128}, c{128, 128, 128};
  std::vector<double> none;
  h.insertValues(a, b, c, none);
  EXPECT_DOUBLE_EQ(h.getValue(3, 3, 3), 0.25);
  EXPECT_DOUBLE_EQ(h.getValue(128, 128, 128), 0.75);
}

// A total of 0 must not be divided by, or the bins would turn into NaN.
TEST(Histogram, AllZeroWeightsLeaveEveryBinZero) {
  Histogram h = filled({kDark, kGrey}, {0, 0});
  ASSERT_EQ(h.data.size(), 4096u);
  EXPECT_EQ(sum(h), 0.0);
}

TEST(Histogram, ColoursOutsideTheRangeHaveNoBin) {
  Histogram never(16, 256);
  EXPECT_EQ(never.getValue(1, 2, 3), 0.0);

  // Samples out of range are left out of the total too; otherwise the dark share would be 1/3.
  Histogram h = filled({kDark, {256, 0, 0}, {-1, 0, 0}});
  EXPECT_DOUBLE_EQ(h.getValue(3, 3, 3), 1.0);
  EXPECT_EQ(h.getValue(-1, 0, 0), 0.0);
  EXPECT_EQ(h.getValue(0, 0, 300), 0.0);
}

// Only histograms whose every colour falls in the same bin share an index:
// not one of other bins, nor one whose bins are not made yet.
TEST(Histogram, OneIndexReadsHistogramsOfTheSameBins) {
  const Histogram red = filled({kRed}), grey = filled({kGrey});
  // Eight bins are 32 wide, so the same colour has another index there.
  Histogram coarse(8, 256), unmade(16, 256);
  std::vector<int> c1{255}, c2{0}, c3{17};
  std::vector<double> none;
  coarse.insertValues(c1, c2, c3, none);
  EXPECT_TRUE(red.sameBins(grey));
  EXPECT_FALSE(red.sameBins(coarse));
  EXPECT_FALSE(red.sameBins(unmade));
  const long bin = red.binIndex(kRed.a, kRed.b, kRed.c);
  EXPECT_EQ(red.valueAt(bin), 1.0);
  EXPECT_EQ(grey.valueAt(bin), grey.getValue(kRed.a, kRed.b, kRed.c));
  EXPECT_EQ(red.valueAt(-1), 0.0);
  EXPECT_EQ(unmade.valueAt(bin), 0.0);
}

// Sums sqrt(a * b) over the bins: halves against a full bin give sqrt(0.5 * 1), in either order.
// Histograms without a common colour, or without bins, give 0.
TEST(Histogram, SimilarityIsTheBhattacharyyaCoefficient) {
  Histogram mixed = filled({kDark, kGrey});
  Histogram dark = filled({kDark});
  Histogram red = filled({kRed});
  Histogram empty(16, 256);
  EXPECT_NEAR(mixed.computeSimilarity(&mixed), 1.0, 1e-12);
  EXPECT_NEAR(mixed.computeSimilarity(&dark), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(dark.computeSimilarity(&mixed), std::sqrt(0.5), 1e-12);
  EXPECT_EQ(dark.computeSimilarity(&red), 0.0);
  EXPECT_EQ(empty.computeSimilarity(&dark), 0.0);
  EXPECT_EQ(dark.computeSimilarity(&empty), 0.0);
}

// Sparse histograms of sizes with and without a remainder past the groups of
// bins that are passed over when empty, with a not-a-number bin: the sum of
// every bin's square root, in bin order, to the bit.
TEST(Histogram, SimilarityOfSparseHistogramsIsTheSumOverEveryBin) {
  for (const size_t bins : {size_t(4096), size_t(27), size_t(5)}) {
    Histogram a(16, 256), b(16, 256);
    a.data.assign(bins, 0.0);
    b.data.assign(bins, 0.0);
    // Seeded with the size, so each run sees the same values.
    std::mt19937 random(static_cast<unsigned>(bins));
    const auto value = [&] { return double(random() % 1000 + 1) / 997.0; };
    for (size_t i = 0; i < bins; ++i) {
      // About a fifth of the bins of one and half of the other are filled, which leaves stretches
      // with nothing to add.
      if (random() % 5 == 0) a.data[i] = value();
      if (random() % 2 == 0) b.data[i] = value();
    }
    // The last bin always counts, so a remainder that is left out changes the sum.
    a.data.back() = b.data.back() = 0.25;
    double expected = 0;
    for (size_t i = 0; i < bins; ++i) expected += std::sqrt(a.data[i] * b.data[i]);
    EXPECT_EQ(a.computeSimilarity(&b), expected) << bins;
    // NaN times 0 is still NaN, so a group holding it must not be passed over as empty, whatever
    // the other histogram has there.
    a.data[bins / 2] = std::nan("");
    EXPECT_TRUE(std::isnan(a.computeSimilarity(&b))) << bins;
  }
}

TEST(Histogram, ExpBlendNeedsEqualNonEmptySizes) {
  Histogram dark = filled({kDark});
  Histogram grey = filled({kGrey});
  Histogram empty(16, 256);

  Histogram blended = dark;
  // The rate is the share of the new histogram: 0.98 of the old stays and 0.02 comes in.
  blended.addExpHist(0.02, grey);
  EXPECT_DOUBLE_EQ(blended.getValue(3, 3, 3), 0.98);
  EXPECT_DOUBLE_EQ(blended.getValue(128, 128, 128), 0.02);

  Histogram unchanged = dark;
  unchanged.addExpHist(0.02, empty);
  EXPECT_EQ(unchanged.data, dark.data);
  empty.addExpHist(0.02, dark);
  EXPECT_TRUE(empty.data.empty());
}

TEST(Histogram, WeightsFromTheSmallestBin) {
  // 1 % dark, 4 % grey, 95 % red.
  std::vector<Colour> colours(1, kDark);
  colours.insert(colours.end(), 4, kGrey);
  colours.insert(colours.end(), 95, kRed);
  Histogram h = filled(colours);
  EXPECT_DOUBLE_EQ(h.getMin(), 0.01);
  // A bin's weight is the smallest share divided by its own: 0.01 / 0.04 = 0.25 for grey. Rare
  // colours thus weigh most, and an empty bin gets 1 instead of a division by zero.
  h.transformToWeights();
  EXPECT_DOUBLE_EQ(h.getValue(128, 128, 128), 0.25);
  EXPECT_DOUBLE_EQ(h.getValue(3, 3, 3), 1.0);
  EXPECT_NEAR(h.getValue(255, 0, 17), 0.01 / 0.95, 1e-12);
  EXPECT_DOUBLE_EQ(h.getValue(64, 64, 64), 1.0);  // empty bin
}

// Empty bins do not count as a minimum; with no filled bin at all the answer is 1.
TEST(Histogram, MinimumOfNothingIsOne) {
  Histogram empty(16, 256);
  EXPECT_EQ(empty.getMin(), 1.0);
  Histogram zeros = filled({kDark}, {0});
  EXPECT_EQ(zeros.getMin(), 1.0);
}

TEST(Histogram, MultiplyingByWeightsRenormalises) {
  Histogram h = filled({kDark, kGrey});
  Histogram weights = filled({kDark, kGrey, kGrey, kGrey});  // 0.25 and 0.75
  // The products 0.5 * 0.25 and 0.5 * 0.75 sum to 0.5, and dividing by that gives 0.25 and 0.75.
  h.multiplyByWeights(&weights);
  EXPECT_DOUBLE_EQ(h.getValue(3, 3, 3), 0.25);
  EXPECT_DOUBLE_EQ(h.getValue(128, 128, 128), 0.75);

  Histogram none(16, 256);
  Histogram kept = filled({kDark, kGrey});
  // Weights without bins leave the histogram as it was.
  kept.multiplyByWeights(&none);
  EXPECT_DOUBLE_EQ(kept.getValue(3, 3, 3), 0.5);
}

// Unlike a new histogram, a cleared one has its bins, all at 0.
TEST(Histogram, ClearKeepsTheBins) {
  Histogram h = filled({kDark});
  h.clear();
  EXPECT_EQ(h.data.size(), 4096u);
  EXPECT_EQ(sum(h), 0.0);
}

}  // namespace
