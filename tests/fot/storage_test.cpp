/*
 * Exercises the recording of tracker internals into static maps while a flock of trackers is
 * initialised and run on a small grey texture. The maps and the recording switch are shared by the
 * whole process, so the fixture empties the maps around each test and turns the switch off
 * afterwards. Each test sets the switch first, then initialises the flock, optionally tracks a
 * shifted frame, and finally inspects which keys appeared and how many entries each holds.
 */
#include "fot/storage.h"

#include <cmath>

#include <gtest/gtest.h>

#include "fot/fot_tracker.h"
#include "frames.h"

namespace {

// Empties just the three vector-valued maps. The last check of EachFrameAppendsOneEntryPerKey
// guards this: it fails if recording ever fills another map, which would then leak between tests.
void clearAll() {
  Storage::val_doublevec.clear();
  Storage::val_intvec.clear();
  Storage::val_point2fvec.clear();
}

// Counts keys, not entries. Looking up a missing key with operator[] inserts it, so an exact count
// has to be taken before such a lookup.
size_t keyCount() {
  return Storage::val_int.size() + Storage::val_double.size() + Storage::val_doublevec.size() +
         Storage::val_point2f.size() + Storage::val_bbox.size() + Storage::val_mat.size() +
         Storage::val_matvec.size() + Storage::val_uchar.size() + Storage::val_scalar.size() +
         Storage::val_uint.size() + Storage::val_intvec.size() + Storage::val_point2fvec.size();
}

class StorageFixture : public testing::Test {
 protected:
  void SetUp() override { clearAll(); }
  void TearDown() override {
    // Without this, a recording test that ran earlier would break the check of the default in
    // RecordsNothingByDefault.
    Storage::recording = false;
    clearAll();
  }
  void initFlock() {
    region.tl = {20, 20};
    region.tr = {70, 20};
    region.bl = {20, 70};
    region.br = {70, 70};
    fot.initTracker(frame, region, p);
  }
  Properties p;
  BBox region;
  cv::Mat frame = greyTexture({90, 90});
  FoTTracker fot;
};

// Run without TRACKER_FOT_DEBUG_STORE in the environment.
TEST_F(StorageFixture, RecordsNothingByDefault) {
  ASSERT_FALSE(Storage::recording);
  initFlock();
  fot.track(frame);
  EXPECT_EQ(keyCount(), 0u);
}

TEST_F(StorageFixture, InitialisationRecordsOnlyTheReseededTrackers) {
  Storage::recording = true;
  initFlock();
  EXPECT_EQ(keyCount(), 1u);
  const auto& reseeded = Storage::val_intvec["resetedKLT"];
  ASSERT_EQ(reseeded.size(), 1u);
  // One id per tracker, 0 to 99, since initialisation seeds all of them.
  EXPECT_EQ(reseeded[0].size(), 100u);
  EXPECT_EQ(reseeded[0].back(), 99);
}

TEST_F(StorageFixture, EachFrameAppendsOneEntryPerKey) {
  Storage::recording = true;
  initFlock();
  cv::Mat moved = greyTexture({90, 90}, 1, 0);
  fot.track(moved);

  // One entry comes from initialisation and one from the tracked frame; the other keys are written
  // by tracking alone.
  EXPECT_EQ(Storage::val_intvec["resetedKLT"].size(), 2u);
  ASSERT_EQ(Storage::val_intvec["inliers"].size(), 1u);
  for (const char* key : {"pts1", "pts2"}) {
    ASSERT_EQ(Storage::val_point2fvec[key].size(), 1u) << key;
    EXPECT_EQ(Storage::val_point2fvec[key][0].size(), 100u) << key;
  }
  // Image coordinates: the first start is the first cell centre.
  EXPECT_EQ(Storage::val_point2fvec["pts1"][0][0], cv::Point2f(22.5f, 22.5f));
  for (const char* key : {"ncc_vals", "mmp_vals", "nh_vals", "ssd_vals", "fb_vals",
                          "ncc_tentatives", "mmp_tentatives", "nh_tentatives", "ssd_tentatives",
                          "fb_tentatives", "model_supports"}) {
    ASSERT_EQ(Storage::val_doublevec[key].size(), 1u) << key;
    EXPECT_EQ(Storage::val_doublevec[key][0].size(), 100u) << key;
  }
  // The key is filled even though this measure yields no value here. NaN needs isnan, as it
  // compares unequal even to itself.
  for (double fb : Storage::val_doublevec["ssd_vals"][0]) EXPECT_TRUE(std::isnan(fb));
  const auto& inliers = Storage::val_intvec["inliers"][0];
  const auto& support = Storage::val_doublevec["model_supports"][0];
  double supported = 0;
  for (double s : support) supported += s;
  // Together with the loop below, which finds 1.0 at each inlier, this sum leaves a total of zero
  // for the outliers.
  EXPECT_EQ(supported, double(inliers.size()));
  for (int k : inliers) EXPECT_EQ(support[k], 1.0);
  EXPECT_EQ(Storage::val_intvec.size() + Storage::val_point2fvec.size() +
                Storage::val_doublevec.size(),
            keyCount());
}

}  // namespace
