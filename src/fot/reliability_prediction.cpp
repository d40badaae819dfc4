/*
 * Scores each local tracker after the flow has run, using patch correlation, inlier history,
 * agreement with neighbours and the forward-backward distance. The bits of predictorType choose
 * which scores are computed. init must come first, because the patch matrices it sizes set the
 * extent of the compared patches. All trackers need their new status and positions before
 * predictReliability starts, since the neighbourhood score of one reads those of others. The
 * scores are written into the trackers and also appended to Storage.
 */
#include "fot/reliability_prediction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "fot/storage.h"

namespace {

constexpr float kNotComputed = std::numeric_limits<float>::quiet_NaN();

void ensureMatrix(cv::Mat& m, int rows, int cols, int type) {
  if (m.rows != rows || m.cols != cols || m.type() != type) m.create(rows, cols, type);
}

float length(const cv::Point2f& d) { return std::sqrt(d.x * d.x + d.y * d.y); }

}  // namespace

void ReliabilityPrediction::init(Properties& p) {
  predictorType = p.fot_predictorType;
  ensureMatrix(patchPrev, p.fot_klt_winSize, p.fot_klt_winSize, CV_8U);
  ensureMatrix(patchCur, p.fot_klt_winSize, p.fot_klt_winSize, CV_8U);
  ensureMatrix(nccResult, 1, 1, CV_32F);
  nhSimilarityThrSquared = float(p.fot_nhSimilarityThrSquared);
}

void ReliabilityPrediction::predictReliability(cv::Mat& prev, cv::Mat& cur,
                                               std::vector<LocalTracker>& trackers) {
  std::vector<double> ncc, mmp, nh, ssd, fb;
  for (LocalTracker& t : trackers) {
    // A disabled correlation or forward-backward score becomes NaN, while a disabled Markov or
    // neighbourhood score keeps the value the tracker already had.
    t.nccValue = (t.status == 1 && (predictorType & kNcc))
                     ? computeNCCSimilarity(prev, cur, t)
                     : kNotComputed;
    if (predictorType & kMarkov) t.markovPrediction = computeMarkovTransitionProb(t);
    if (predictorType & kNeighbourhood) t.neighbourhoodValue = consistentNeighbourhood(t);
    if (t.status == 1 && (predictorType & kForwardBackward)) {
      // Left squared: a return that misses the start by (3, 4) scores 25.
      const cv::Point2f d = t.position - t.backwardPosition;
      t.fbError = d.x * d.x + d.y * d.y;
    } else {
      t.fbError = kNotComputed;
    }
    ncc.push_back(t.nccValue);
    mmp.push_back(t.markovPrediction);
    nh.push_back(t.neighbourhoodValue);
    ssd.push_back(t.fbError);
    fb.push_back(t.fbError);
  }
  Storage::append(Storage::val_doublevec, "ncc_vals", ncc);
  Storage::append(Storage::val_doublevec, "mmp_vals", mmp);
  Storage::append(Storage::val_doublevec, "nh_vals", nh);
  Storage::append(Storage::val_doublevec, "ssd_vals", ssd);
  Storage::append(Storage::val_doublevec, "fb_vals", fb);
}

float ReliabilityPrediction::computeNCCSimilarity(cv::Mat& prev, cv::Mat& cur, LocalTracker& t) {
  // The centres are fractional, so both patches are interpolated. They have equal size, which
  // makes the matching result a single value.
  cv::getRectSubPix(prev, patchPrev.size(), t.position, patchPrev);
  cv::getRectSubPix(cur, patchCur.size(), t.trackedPosition, patchCur);
  cv::matchTemplate(patchPrev, patchCur, nccResult, cv::TM_CCOEFF_NORMED);
  return nccResult.at<float>(0, 0);
}

float ReliabilityPrediction::computeMarkovTransitionProb(LocalTracker& t) {
  // A fresh tracker in state 1 gives 1 / 1 = 1. In the other state, with count01 still 0, it gives
  // 0 / 0.00001 = 0.
  return t.state == 1 ? t.count11 / t.count1 : t.count01 / t.count0;
}

void ReliabilityPrediction::findSimilarityTwoPointsLSQ(LocalTracker* a, LocalTracker* b,
                                                       std::vector<float>& m) {
  const cv::Point2f d1 = a->position - b->position;
  const cv::Point2f d2 = a->trackedPosition - b->trackedPosition;
  const float len1 = length(d1), len2 = length(d2);
  const float s = len2 / len1;
  // Rounding can push the cosine of (nearly) parallel vectors past 1, where
  // arccos is undefined; a pure translation must still give angle 0.
  const float cosine = std::max(-1.f, std::min(1.f, d1.dot(d2) / (len1 * len2)));
  float theta = std::acos(cosine);
  // arccos only yields 0 to pi; the sign of the cross product restores the direction of the turn.
  // For d1 = (1, 0) and d2 = (0, 2) it is positive, so s = 2, sc = 0 and ss = 2.
  if (d1.x * d2.y - d1.y * d2.x < 0) theta = -theta;
  const float sc = s * std::cos(theta), ss = s * std::sin(theta);
  const float tx = (a->trackedPosition.x + b->trackedPosition.x) / 2 -
                   (a->position.x + b->position.x) / 2;
  const float ty = (a->trackedPosition.y + b->trackedPosition.y) / 2 -
                   (a->position.y + b->position.y) / 2;
  m[0] = sc, m[1] = -ss, m[2] = tx;
  m[3] = ss, m[4] = sc, m[5] = ty;
}

// Each pair of neighbours with successful flow votes once: four such neighbours form 6 pairs, and
// 3 agreeing pairs give 0.5. Fewer than two leave no pair and yield NaN.
float ReliabilityPrediction::consistentNeighbourhood(LocalTracker& t) {
  std::vector<float> m(6);
  int counted = 0, consistent = 0;
  const auto& nb = t.neighbours;
  for (size_t i = 0; i < nb.size(); ++i) {
    if (nb[i]->status == 0) continue;
    for (size_t j = i + 1; j < nb.size(); ++j) {
      if (nb[j]->status == 0) continue;
      findSimilarityTwoPointsLSQ(nb[i], nb[j], m);
      const cv::Point2f g = (nb[i]->position + nb[j]->position) / 2;
      const cv::Point2f r = t.position - g;
      // The similarity works relative to the pair's old midpoint g, so g is subtracted from the
      // position first and added back here.
      const float x = m[0] * r.x + m[1] * r.y + m[2] + g.x;
      const float y = m[3] * r.x + m[4] * r.y + m[5] + g.y;
      const double dx = double(x) - t.trackedPosition.x, dy = double(y) - t.trackedPosition.y;
      ++counted;
      // Two neighbours starting at the same point give NaN coefficients; the comparison is then
      // false, so the pair counts as not consistent.
      if (dx * dx + dy * dy < nhSimilarityThrSquared) ++consistent;
    }
  }
  return counted == 0 ? kNotComputed : float(consistent) / float(counted);
}
