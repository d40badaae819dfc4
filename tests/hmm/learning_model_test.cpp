// The learning model against the designed one on the mechanisms that lose the
// object: an all-wrong state that cannot be left, densities that never learn,
// transitions learnt out of anchors, and a zero observation that vetoes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hmm/hmm.h"
#include "hmm/learning_model.h"
#include "hmm/slot_density.h"
#include "log_capture.h"

namespace {

// Patterns, tracker 0 in the highest bit.
constexpr int allCorrect = 0b111, allWrong = 0b000, onlyColour = 0b001;
const std::vector<int> noneAgree{1, 2, 4};
const std::vector<int> allAgree{7, 7, 7};

std::vector<double> values(double flock, double filter, double colour) {
  return {flock, flock, flock, filter, filter, filter, colour, colour, colour};
}

std::unique_ptr<TrackerModel> started(bool learning) {
  std::unique_ptr<TrackerModel> model;
  if (learning)
    model = std::make_unique<LearningModel>();
  else
    model = std::make_unique<HMMclass>();
  Properties properties;
  model->init(3, 3, properties);
  return model;
}

class BothModels : public ::testing::TestWithParam<bool> {
 protected:
  LogCapture log;
};

TEST_P(BothModels, OnlyTheLearningModelLeavesTheAllWrongState) {
  std::unique_ptr<TrackerModel> model = started(GetParam());
  for (int i = 0; i < 15; ++i) model->processNextFrame(false, noneAgree, values(0.05, 0.05, 0.05));
  ASSERT_EQ(model->mostProbablePattern(), allWrong);
  // Three frames in which the colour tracker's values say that it is back on
  // the object.
  for (int i = 0; i < 3; ++i) model->processNextFrame(false, noneAgree, values(0.05, 0.05, 0.8));
  if (GetParam()) {
    EXPECT_EQ(model->mostProbablePattern(), onlyColour);
    EXPECT_GT(model->marginals()[2], 0.9);
  } else {
    EXPECT_EQ(model->mostProbablePattern(), allWrong);
    EXPECT_LT(model->marginals()[2], 0.01);
  }
}

TEST_P(BothModels, OnlyTheLearningModelLearnsWhatAWrongTrackerLooksLike) {
  std::unique_ptr<TrackerModel> model = started(GetParam());
  // Detections show again and again a flock that scores 0.6 while it is off
  // the object and two trackers at 0.9 on it.
  const std::vector<double> seen = values(0.6, 0.9, 0.9);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 11; ++i) model->processNextFrame(false, allAgree, values(0.9, 0.9, 0.9));
    model->processNextFrame(true, {0, 1, 1}, seen);
  }
  model->processNextFrame(false, allAgree, seen);
  if (GetParam())
    EXPECT_EQ(model->mostProbablePattern(), 0b011);
  else
    EXPECT_EQ(model->mostProbablePattern(), allCorrect);
}

// A tracker near the detection that does not agree with it may be on the
// object: where its verification is doubted, its observations teach neither
// density, and the others' learn as before.
TEST(LearningModel, ADoubtedVerificationTeachesTheDensitiesNothing) {
  LogCapture log;
  std::unique_ptr<TrackerModel> fresh = started(true), plain = started(true), doubting = started(true);
  for (int round = 0; round < 5; ++round) {
    for (TrackerModel* model : {plain.get(), doubting.get()})
      model->processNextFrame(false, allAgree, values(0.9, 0.7, 0.9));
    doubting->doubtVerifications({false, true, false});
    for (TrackerModel* model : {plain.get(), doubting.get()})
      model->processNextFrame(true, {1, 0, 1}, values(0.9, 0.7, 0.9));
  }
  const auto before = fresh->densityParameters(), learnt = plain->densityParameters(),
             doubted = doubting->densityParameters();
  for (size_t slot = 0; slot < before.size(); ++slot) {
    const bool filter = slot % 9 >= 3 && slot % 9 < 6;
    SCOPED_TRACE(slot);
    EXPECT_EQ(doubted[slot], filter ? before[slot] : learnt[slot]);
    // Undoubted, the filter is learnt wrong.
    if (filter && slot >= 9) {
      EXPECT_NE(learnt[slot], before[slot]);
    }
  }
}

TEST(LearningModel, LearnsOnlyTransitionsTheFilterMakes) {
  LogCapture log;
  std::unique_ptr<TrackerModel> model = started(true);
  // Detections that no tracker agrees with, every twelfth frame: the trackers
  // are moved onto each, so the chain restarts all correct after it and never
  // goes from all wrong to all correct.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 11; ++i) model->processNextFrame(false, allAgree, values(0.5, 0.5, 0.5));
    model->processNextFrame(true, {0, 0, 0}, values(0.5, 0.5, 0.5));
  }
  const cv::Mat& transitions = model->transitions();
  EXPECT_LT(transitions.at<double>(7, 0), 0.05);
  // What it did learn: all correct falls to all wrong.
  EXPECT_GT(transitions.at<double>(0, 7), 0.05);
}

TEST_P(BothModels, AZeroObservationVetoesACorrectTrackerOnlyInTheDesignedModel) {
  std::unique_ptr<TrackerModel> model = started(GetParam());
  // The flock's confidence of 0 beside otherwise excellent values.
  std::vector<double> observations(9, 0.95);
  observations[2] = 0.0;
  model->processNextFrame(false, allAgree, observations);
  const double allCorrectLikelihood = model->stateLikelihoods()[0];
  if (GetParam())
    EXPECT_GT(allCorrectLikelihood, 0.0);
  else
    EXPECT_EQ(allCorrectLikelihood, 0.0);
}

INSTANTIATE_TEST_SUITE_P(DesignedAndLearning, BothModels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "learning" : "designed"; });

TEST(LearningModel, ADetectionStepRestartsAllCorrectAndReportsTheAnchoredState) {
  LogCapture log;
  std::unique_ptr<TrackerModel> model = started(true);
  model->processNextFrame(true, {1, 0, 1}, values(0.9, 0.3, 0.9));
  EXPECT_EQ(model->mostProbablePattern(), 0b101);
  EXPECT_EQ(model->correctFlags(), std::vector<bool>(3, true));
  model->processNextFrame(false, allAgree, values(0.9, 0.9, 0.9));
  EXPECT_EQ(model->mostProbablePattern(), allCorrect);
}

TEST(LearningModel, TrackersMovedOntoTheOutputShareItsFate) {
  LogCapture log;
  std::unique_ptr<TrackerModel> model = started(true);
  for (int i = 0; i < 5; ++i) model->processNextFrame(false, noneAgree, values(0.05, 0.05, 0.95));
  ASSERT_EQ(model->mostProbablePattern(), onlyColour);
  model->trackersMoved({true, true, false});
  const cv::Mat belief = model->belief();
  EXPECT_NEAR(belief.at<double>(0), 1.0, 1e-9);  // all correct
}

TEST(SlotDensity, StartsAtItsPriorAndMovesTowardsWhatItLearns) {
  SlotDensity density({0.8, 0.1, 0.1, 10.0});
  EXPECT_NEAR(density.betaParameters().first / (density.betaParameters().first +
                                                density.betaParameters().second),
              0.8, 1e-9);
  EXPECT_NEAR(density.zeroShare(), 0.1, 1e-12);
  EXPECT_GT(density.density(0.8), density.density(0.4));
  for (int i = 0; i < 100; ++i) density.learn(0.4, 1.0);
  EXPECT_GT(density.density(0.4), density.density(0.8));
  // Values learnt above 0 take their share from the point mass at 0.
  EXPECT_NEAR(density.zeroShare(), 1.0 / 110.0, 1e-12);
  EXPECT_NEAR(density.density(0.0), density.zeroShare(), 1e-15);
}

TEST(SlotDensity, RefusesWhatIsNoValueAndNeverCollapses) {
  SlotDensity density;
  const double before = density.density(0.5);
  density.learn(std::nan(""), 1.0);
  density.learn(0.5, 0.0);
  density.learn(0.5, -1.0);
  EXPECT_EQ(density.density(0.5), before);
  for (int i = 0; i < 10000; ++i) density.learn(0.5, 1.0);
  EXPECT_GT(density.density(0.45), 0.0);
  EXPECT_TRUE(std::isfinite(density.density(0.5)));
}

}  // namespace
