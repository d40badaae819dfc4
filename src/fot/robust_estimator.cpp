/*
 * Estimates the motion between two matched point lists in the presence of outliers, by random
 * sampling or by medians. Entry i of pts1, pts2, mask and weights belongs to one correspondence,
 * and idx names those that may be used for estimating. Models are 3x3 matrices stored row by row,
 * which mapPoint applies with a perspective division. Both RANSAC entry points prepare a starting
 * result and leave the search to ransacLoop, which fits small samples, refits on the inliers and
 * judges the models on all n correspondences. Thresholds are squared distances.
 */
#include "fot/robust_estimator.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "fot/median.h"

namespace {

using Type = RobustEstimator::TRANSFORMATION_TYPE;
using Model = RobustEstimator::TransformationModel;

// Beyond this the adaptive iteration bound means "no information yet".
constexpr double kIterationBoundCap = 1e201;
// Median flow trusts a scale change only with more than 45 distance ratios,
// that is from 11 distinct points on.
constexpr size_t kMinScaleRatios = 46;

std::vector<float> identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Callers get a usable model, no motion, instead of an error; only the message on stderr tells the
// two apart.
std::vector<float> failedFit() {
  std::cerr << "LSQ Fail!" << std::endl;
  return identity();
}

// The fewest points that determine the model, at two equations per point: 3 or 4 unknowns need two
// points, the affine 6 need three, and the homography's 8 degrees of freedom need four.
size_t sampleSize(Type type) {
  switch (type) {
    case RobustEstimator::AFFINE:
      return 3;
    case RobustEstimator::HOMOGRAPHY:
      return 4;
    default:
      return 2;
  }
}

// Solves A p = b through the normal equations by SVD; p are the unknowns.
bool solveLeastSquares(const cv::Mat& A, const cv::Mat& b, cv::Mat& p) {
  try {
    cv::solve(A, b, p, cv::DECOMP_SVD | cv::DECOMP_NORMAL);
  } catch (const cv::Exception&) {
    return false;
  }
  return !p.empty();
}

std::vector<float> fit(Type type, const std::vector<int>& idx,
                       const std::vector<cv::Point2f>& pts1, const std::vector<cv::Point2f>& pts2,
                       const std::vector<double>& weights) {
  switch (type) {
    case RobustEstimator::TRANSLATION_SCALE:
      return RobustEstimator::fitmodelLinEqT(idx, pts1, pts2, weights);
    case RobustEstimator::SIMILARITY:
      return RobustEstimator::fitmodelLinEqS(idx, pts1, pts2, weights);
    case RobustEstimator::AFFINE:
      return RobustEstimator::fitmodelLinEqA(idx, pts1, pts2, weights);
    default:
      return RobustEstimator::fitmodelLinEqH(idx, pts1, pts2, weights);
  }
}

// The loop shared by both RANSAC variants: `byWeight` scores candidates by
// summed inlier weight (fitting with `fitWeights`), otherwise by inlier count.
void ransacLoop(Model& result, bool byWeight, const std::vector<int>& idx,
                const std::vector<cv::Point2f>& pts1, const std::vector<cv::Point2f>& pts2,
                const std::vector<unsigned char>& mask, int n,
                const std::vector<double>& fitWeights, std::vector<double>& scoreWeights,
                Type type, int maxIter, double thr, double prob, RandGenerator& random) {
  // The loop below runs its body before testing the limit, so a limit of zero has to be caught
  // here.
  if (maxIter <= 0) return;
  const size_t s = sampleSize(type);
  auto evaluate = [&](const std::vector<float>& model, double& score, std::vector<int>& inliers) {
    if (byWeight)
      RobustEstimator::findInliers_w(model, pts1, pts2, n, thr, score, inliers, scoreWeights);
    else
      RobustEstimator::findInliers(model, pts1, pts2, n, thr, score, inliers);
  };

  double bound = maxIter;
  int t = 0;
  std::vector<int> sample;
  do {
    // Stays all zeros if no attempt finds a usable sample. mapPoint then divides 0 by 0, and the
    // NaN errors make no inliers, so such a candidate cannot win.
    std::vector<float> candidate(9, 0.f);
    for (int attempt = 0; attempt < n; ++attempt) {
      // With exactly as many indices as needed there is only one possible sample, so no random
      // numbers are used up.
      if (idx.size() == s) {
        sample = idx;
      } else {
        sample.clear();
        // Draws with replacement; a sample that repeats an index is turned down by degenerate and
        // drawn again.
        for (size_t j = 0; j < s; ++j) sample.push_back(idx[size_t(random.next()) % idx.size()]);
      }
      if (!RobustEstimator::degenerate(type, sample, mask)) {
        candidate = fit(type, sample, pts1, pts2, fitWeights);
        break;
      }
    }

    double cost = 0;
    std::vector<int> current;
    evaluate(candidate, cost, current);
    // The result starts without inliers and, in the weighted variant, with score 0, so a first
    // candidate needs at least one inlier or a positive weight sum to be taken.
    const bool better = byWeight ? cost > result.score : current.size() > result.inliers.size();
    if (better) {
      // Fewer inliers than a minimal sample would leave the refit underdetermined, so the
      // candidate itself is kept.
      result.model = current.size() < s ? candidate : fit(type, current, pts1, pts2, fitWeights);
      // The inlier search appends to the list it is given, so the old inliers must go first; it
      // resets the score by itself.
      result.inliers.clear();
      evaluate(result.model, result.score, result.inliers);
      // The chance that a sample of s points consists of inliers only, taking the current inlier
      // share as the true one.
      const double p = std::pow(double(result.inliers.size()) / n, double(s));
      // The number of samples after which at least one pure sample is expected with probability
      // prob. For prob = 0.99, half the points inliers and s = 2, p = 0.25 and the bound is about
      // 16. With every point an inlier and prob below 1, the bound is 0 and the loop ends after
      // this round.
      bound = std::log(1 - prob) / std::log(1 - p);
      if (bound > kIterationBoundCap) bound = maxIter;
    }
    ++t;
  } while (bound > t && t < maxIter);
}

float length(const cv::Point2f& d) { return std::sqrt(d.x * d.x + d.y * d.y); }

}  // namespace

namespace {

// Solves the weighted system of a linear motion model, two rows per
// correspondence: `rows(w, x, y, row0, row1)` writes the coefficients of the
// unknowns for the point (x, y), the right-hand sides are w * x' and w * y'.
template <typename Rows>
bool solveWeighted(const std::vector<int>& idx, const std::vector<cv::Point2f>& pts1,
                   const std::vector<cv::Point2f>& pts2, const std::vector<double>& weights,
                   int unknowns, Rows rows, cv::Mat& p) {
  const int k = int(idx.size());
  // A must start at zero, because the rows callbacks write only the nonzero coefficients.
  cv::Mat A = cv::Mat::zeros(2 * k, unknowns, CV_64F), b(2 * k, 1, CV_64F);
  for (int j = 0; j < k; ++j) {
    const int i = idx[j];
    // The weight multiplies both sides of an equation, so a squared residual enters the sum scaled
    // by w * w.
    const double w = weights[i];
    rows(w, double(pts1[i].x), double(pts1[i].y), A.ptr<double>(2 * j), A.ptr<double>(2 * j + 1));
    b.at<double>(2 * j) = w * pts2[i].x;
    b.at<double>(2 * j + 1) = w * pts2[i].y;
  }
  return solveLeastSquares(A, b, p);
}

}  // namespace

std::vector<float> RobustEstimator::fitmodelLinEqT(const std::vector<int>& idx,
                                                   const std::vector<cv::Point2f>& pts1,
                                                   const std::vector<cv::Point2f>& pts2,
                                                   const std::vector<double>& weights) {
  cv::Mat p;
  // Unknowns are s, tx, ty in x' = s x + tx and y' = s y + ty. The pairs (0, 0) to (1, 2) and (1,
  // 0) to (3, 2) give s = 2, tx = 1, ty = 2.
  auto rows = [](double w, double x, double y, double* r0, double* r1) {
    r0[0] = w * x, r0[1] = w;
    r1[0] = w * y, r1[2] = w;
  };
  if (!solveWeighted(idx, pts1, pts2, weights, 3, rows, p)) return failedFit();
  std::vector<float> m(9, 0.f);
  m[0] = m[4] = float(p.at<double>(0));
  m[2] = float(p.at<double>(1));
  m[5] = float(p.at<double>(2));
  m[8] = 1.f;
  return m;
}

std::vector<float> RobustEstimator::fitmodelLinEqS(const std::vector<int>& idx,
                                                   const std::vector<cv::Point2f>& pts1,
                                                   const std::vector<cv::Point2f>& pts2,
                                                   const std::vector<double>& weights) {
  cv::Mat p;
  // Unknowns are a, b, tx, ty in x' = a x - b y + tx and y' = b x + a y + ty, where a and b are
  // the scale times cosine and sine. Using this form keeps the system linear; a quarter turn has a
  // = 0 and b = 1.
  auto rows = [](double w, double x, double y, double* r0, double* r1) {
    r0[0] = w * x, r0[1] = -w * y, r0[2] = w;
    r1[0] = w * y, r1[1] = w * x, r1[3] = w;
  };
  if (!solveWeighted(idx, pts1, pts2, weights, 4, rows, p)) return failedFit();
  std::vector<float> m(9, 0.f);
  m[0] = m[4] = float(p.at<double>(0));
  m[1] = -float(p.at<double>(1));
  m[3] = float(p.at<double>(1));
  m[2] = float(p.at<double>(2));
  m[5] = float(p.at<double>(3));
  m[8] = 1.f;
  return m;
}

std::vector<float> RobustEstimator::fitmodelLinEqA(const std::vector<int>& idx,
                                                   const std::vector<cv::Point2f>& pts1,
                                                   const std::vector<cv::Point2f>& pts2,
                                                   const std::vector<double>& weights) {
  cv::Mat p;
  // The two rows share no unknown: the first three belong to x', the last three to y'. Their order
  // is that of the model's first six entries, so they can be copied straight over.
  auto rows = [](double w, double x, double y, double* r0, double* r1) {
    r0[0] = w * x, r0[1] = w * y, r0[2] = w;
    r1[3] = w * x, r1[4] = w * y, r1[5] = w;
  };
  if (!solveWeighted(idx, pts1, pts2, weights, 6, rows, p)) return failedFit();
  std::vector<float> m(9, 0.f);
  for (int u = 0; u < 6; ++u) m[u] = float(p.at<double>(u));
  m[8] = 1.f;
  return m;
}

std::vector<float> RobustEstimator::fitmodelLinEqH(const std::vector<int>& idx,
                                                   const std::vector<cv::Point2f>& pts1,
                                                   const std::vector<cv::Point2f>& pts2,
                                                   const std::vector<double>& weights) {
  const int k = int(idx.size());
  // The decomposition of an empty system does not fail cleanly.
  if (k == 0) return failedFit();
  cv::Mat A(2 * k, 9, CV_64F);
  for (int j = 0; j < k; ++j) {
    const int i = idx[j];
    const double w = weights[i], x = pts1[i].x, y = pts1[i].y;
    const double u = pts2[i].x, v = pts2[i].y;
    // x' = u and y' = v multiplied by the perspective denominator, with everything moved to one
    // side. The right-hand side is therefore zero, and the solution is a direction of the nine
    // coefficients, fixed only up to scale.
    const double row0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, -u};
    const double row1[9] = {0, 0, 0, -x, -y, -1, v * x, v * y, v};
    double* r0 = A.ptr<double>(2 * j);
    double* r1 = A.ptr<double>(2 * j + 1);
    for (int c = 0; c < 9; ++c) r0[c] = w * row0[c], r1[c] = w * row1[c];
  }
  cv::Mat vt;
  try {
    // Fewer rows than unknowns leave the null vector out of the thin decomposition.
    cv::SVD svd(A, A.rows < A.cols ? cv::SVD::FULL_UV : 0);
    vt = svd.vt;
  } catch (const cv::Exception&) {
    return failedFit();
  }
  // The row read below exists only in a full 9 x 9 matrix.
  if (vt.rows != 9 || vt.cols != 9) return failedFit();
  std::vector<float> m(9);
  // Singular values are sorted in descending order, so the last row belongs to the smallest one
  // and minimises the residual at unit length. The entries are not scaled to m[8] = 1; the
  // division in mapPoint cancels the common factor.
  for (int c = 0; c < 9; ++c) m[c] = float(vt.at<double>(8, c));
  return m;
}

// Turns down a sample with a masked-out point or a repeated index, which would leave too few
// equations. It compares indices, not coordinates.
bool RobustEstimator::degenerate(TRANSFORMATION_TYPE type, const std::vector<int>& sample,
                                 const std::vector<unsigned char>& mask) {
  for (int i : sample)
    if (mask[i] == 0) return true;
  const size_t s = std::min(sampleSize(type), sample.size());
  for (size_t a = 0; a < s; ++a)
    for (size_t b = a + 1; b < s; ++b)
      if (sample[a] == sample[b]) return true;
  return false;
}

cv::Point2f RobustEstimator::mapPoint(const std::vector<float>& m, const cv::Point2f& p) {
  // Equals 1 for the translation-scale, similarity and affine fits, whose last row is 0, 0, 1.
  const float w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

// Tests the first n correspondences, including those absent from idx, and appends to inliers
// without clearing it. An outlier costs thr however far off it is: with thr = 4, squared errors of
// 1, 3 and 9 score 1 + 3 + 4 = 8, so lower is better.
void RobustEstimator::findInliers(const std::vector<float>& model,
                                  const std::vector<cv::Point2f>& pts1,
                                  const std::vector<cv::Point2f>& pts2, int n, double thr,
                                  double& score, std::vector<int>& inliers) {
  score = 0;
  for (int i = 0; i < n; ++i) {
    const cv::Point2f d = mapPoint(model, pts1[i]) - pts2[i];
    const float e = d.x * d.x + d.y * d.y;
    // Strict, and false for a NaN error, which makes such a point an outlier.
    if (thr > e) {
      inliers.push_back(i);
      score += e;
    } else {
      score += thr;
    }
  }
}

// Same test as findInliers, but the score is the summed weight of the inliers, so higher is better
// and outliers add nothing.
void RobustEstimator::findInliers_w(const std::vector<float>& model,
                                    const std::vector<cv::Point2f>& pts1,
                                    const std::vector<cv::Point2f>& pts2, int n, double thr,
                                    double& score, std::vector<int>& inliers,
                                    std::vector<double>& weights) {
  score = 0;
  for (int i = 0; i < n; ++i) {
    const cv::Point2f d = mapPoint(model, pts1[i]) - pts2[i];
    const float e = d.x * d.x + d.y * d.y;
    if (thr > e) {
      inliers.push_back(i);
      score += weights[i];
    }
  }
}

RobustEstimator::TransformationModel RobustEstimator::ransac(
    const std::vector<int>& idx, const std::vector<cv::Point2f>& pts1,
    const std::vector<cv::Point2f>& pts2, const std::vector<unsigned char>& mask, int n,
    std::vector<double>& weights, TRANSFORMATION_TYPE type, int maxIter, double thr, double prob,
    RandGenerator& random) {
  // The score of a model without inliers, each of n points costing thr. It is returned with the
  // identity when idx is too small for one sample.
  Model result{identity(), {}, n * thr};
  if (idx.size() < sampleSize(type)) return result;
  if (weights.empty()) weights.assign(size_t(n), 1.0);
  // One weight list serves both parameters: it drives the fits, while scoring by count does not
  // read it.
  ransacLoop(result, false, idx, pts1, pts2, mask, n, weights, weights, type, maxIter, thr, prob,
             random);
  return result;
}

RobustEstimator::TransformationModel RobustEstimator::ransac_w(
    const std::vector<int>& idx, const std::vector<cv::Point2f>& pts1,
    const std::vector<cv::Point2f>& pts2, const std::vector<unsigned char>& mask, int n,
    std::vector<double>& weights, TRANSFORMATION_TYPE type, int maxIter, double thr, double prob,
    RandGenerator& random) {
  // Starts at 0 because this score grows with the inliers' weight.
  Model result{identity(), {}, 0.0};
  if (idx.size() < sampleSize(type)) return result;
  if (weights.size() != pts1.size()) weights.assign(size_t(n), 1.0);
  // The weights only score; every fit treats the correspondences alike.
  const std::vector<double> unitWeights(size_t(n), 1.0);
  ransacLoop(result, true, idx, pts1, pts2, mask, n, unitWeights, weights, type, maxIter, thr,
             prob, random);
  return result;
}

RobustEstimator::TransformationModel RobustEstimator::medianFlow(
    const std::vector<int>& idx, const std::vector<cv::Point2f>& pts1,
    const std::vector<cv::Point2f>& pts2, double thr, float width, float height) {
  // Fewer than two indices return this identity without looking for inliers.
  Model result{identity(), {}, double(pts1.size()) * thr};
  if (idx.size() <= 1) return result;

  std::vector<cv::Point2f> d;
  d.reserve(idx.size());
  for (int i : idx) d.push_back(pts2[i] - pts1[i]);
  const size_t c = d.size();
  // Each nth_element reorders d, so the x median is read before the selection by y. The two
  // medians are independent and may come from different points.
  std::nth_element(d.begin(), d.begin() + c / 2, d.end(), pointCoordXComparison);
  float mx = d[c / 2].x;
  std::nth_element(d.begin(), d.begin() + c / 2, d.end(), pointCoordYComparison);
  float my = d[c / 2].y;
  // An even count has two middle values; the lower one is selected separately and averaged with
  // the upper.
  if (c % 2 == 0) {
    std::nth_element(d.begin(), d.begin() + (c / 2 - 1), d.end(), pointCoordXComparison);
    mx = (mx + d[c / 2 - 1].x) * 0.5f;
    std::nth_element(d.begin(), d.begin() + (c / 2 - 1), d.end(), pointCoordYComparison);
    my = (my + d[c / 2 - 1].y) * 0.5f;
  }

  std::vector<float> ratios;
  for (size_t a = 0; a < c; ++a)
    for (size_t b = a + 1; b < c; ++b) {
      const int i = idx[a], j = idx[b];
      // Points that started at the same place would mean a division by zero.
      if (pts1[i] == pts1[j]) continue;
      ratios.push_back(length(pts2[i] - pts2[j]) / length(pts1[i] - pts1[j]));
    }
  // Ten distinct points form only 45 pairs, so the scale stays 1; eleven form 55, and the median
  // ratio is used.
  const float s = ratios.size() < kMinScaleRatios ? 1.f : median(ratios);

  const double t = (s - 1) * 0.5;
  const float tx = float(mx - width * t), ty = float(my - height * t);
  result.model = {s, 0, tx, 0, s, ty, 0, 0, 1};
  // The inliers come from the whole of pts1, not just from the points in idx that shaped the
  // model.
  findInliers(result.model, pts1, pts2, int(pts1.size()), thr, result.score, result.inliers);
  return result;
}

bool RobustEstimator::pointCoordXComparison(const cv::Point2f& a, const cv::Point2f& b) {
  return a.x < b.x;
}

bool RobustEstimator::pointCoordYComparison(const cv::Point2f& a, const cv::Point2f& b) {
  return a.y < b.y;
}
