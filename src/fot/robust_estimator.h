#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "fot/rand_generator.h"

// Planar transformations between corresponding point sets, estimated by
// least squares, RANSAC (by inlier count or by summed weight) or median flow.
// A transformation is 9 floats m0 ... m8, the rows of a 3 x 3 matrix acting on
// (x, y, 1) with projective division. All thresholds are squared pixels.
class RobustEstimator {
 public:
  enum TRANSFORMATION_TYPE { TRANSLATION_SCALE = 0, SIMILARITY = 1, AFFINE = 2, HOMOGRAPHY = 3 };

  struct TransformationModel {
    std::vector<float> model;
    std::vector<int> inliers;  // increasing indices below the threshold
    double score;              // truncated squared error, or summed inlier weight for ransac_w
  };

  // Weighted least-squares fits of the correspondences listed in `idx`; the
  // identity (and "LSQ Fail!" on standard error) when the system cannot be solved.
  static std::vector<float> fitmodelLinEqT(const std::vector<int>& idx,
                                           const std::vector<cv::Point2f>& pts1,
                                           const std::vector<cv::Point2f>& pts2,
                                           const std::vector<double>& weights);
  static std::vector<float> fitmodelLinEqS(const std::vector<int>& idx,
                                           const std::vector<cv::Point2f>& pts1,
                                           const std::vector<cv::Point2f>& pts2,
                                           const std::vector<double>& weights);
  static std::vector<float> fitmodelLinEqA(const std::vector<int>& idx,
                                           const std::vector<cv::Point2f>& pts1,
                                           const std::vector<cv::Point2f>& pts2,
                                           const std::vector<double>& weights);
  static std::vector<float> fitmodelLinEqH(const std::vector<int>& idx,
                                           const std::vector<cv::Point2f>& pts1,
                                           const std::vector<cv::Point2f>& pts2,
                                           const std::vector<double>& weights);

  // True when the sample uses a masked-out correspondence or repeats an index.
  static bool degenerate(TRANSFORMATION_TYPE type, const std::vector<int>& sample,
                         const std::vector<unsigned char>& mask);

  // Tests correspondences 0 ... n-1: score = sum of min(error, thr); inliers
  // (error strictly below thr) are appended.
  static void findInliers(const std::vector<float>& model, const std::vector<cv::Point2f>& pts1,
                          const std::vector<cv::Point2f>& pts2, int n, double thr, double& score,
                          std::vector<int>& inliers);
  // The same test; score = sum of the inliers' weights.
  static void findInliers_w(const std::vector<float>& model, const std::vector<cv::Point2f>& pts1,
                            const std::vector<cv::Point2f>& pts2, int n, double thr,
                            double& score, std::vector<int>& inliers,
                            std::vector<double>& weights);

  // Samples are drawn from `idx` with `random`; inliers are counted over all n.
  // Both may replace the caller's `weights` by n values 1.0.
  static TransformationModel ransac(const std::vector<int>& idx,
                                    const std::vector<cv::Point2f>& pts1,
                                    const std::vector<cv::Point2f>& pts2,
                                    const std::vector<unsigned char>& mask, int n,
                                    std::vector<double>& weights, TRANSFORMATION_TYPE type,
                                    int maxIter, double thr, double prob, RandGenerator& random);
  static TransformationModel ransac_w(const std::vector<int>& idx,
                                      const std::vector<cv::Point2f>& pts1,
                                      const std::vector<cv::Point2f>& pts2,
                                      const std::vector<unsigned char>& mask, int n,
                                      std::vector<double>& weights, TRANSFORMATION_TYPE type,
                                      int maxIter, double thr, double prob,
                                      RandGenerator& random);

  // Median displacement and median distance ratio of the correspondences in
  // `idx`; the scale acts about (width/2, height/2) of the points' frame.
  static TransformationModel medianFlow(const std::vector<int>& idx,
                                        const std::vector<cv::Point2f>& pts1,
                                        const std::vector<cv::Point2f>& pts2, double thr,
                                        float width, float height);

  // Maps p through the transformation in single precision, with projective division.
  static cv::Point2f mapPoint(const std::vector<float>& model, const cv::Point2f& p);

  static bool pointCoordXComparison(const cv::Point2f& a, const cv::Point2f& b);
  static bool pointCoordYComparison(const cv::Point2f& a, const cv::Point2f& b);
};
