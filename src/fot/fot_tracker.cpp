/*
 * Follows a four-cornered region from frame to frame by optical flow at a set of points. A call to
 * track runs the flow from the previous grey frame to the new one, lets the cell structure choose
 * trustworthy points, fits one motion to them and applies it to the corners. The grey frame, its
 * pyramid, the region and the cell structure carry over between calls. Before initTracker, track
 * returns without effect.
 */
#include "fot/fot_tracker.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "fot/flow_derivatives.h"
#include "fot/robust_estimator.h"
#include "fot/storage.h"

namespace {

// The flow gives status 0 to a point whose window has too little texture, measured by the smaller
// eigenvalue of its gradient matrix.
constexpr double kMinEigenThreshold = 1e-4;
constexpr int kConfidenceEntries = 4;
// Once the good-inlier share has fallen to this, it stays at or below it.
constexpr float kGoodInlierCap = 0.2f;
constexpr float kGoodMarkovPrediction = 0.5f;

// The flock's grey frame: the first channel weighs as red (frames are blue
// first). It is made inside room for `border` pixels on every side, filled as
// the optical flow fills the room it copies a frame into, so that the flow's
// pyramid takes the grey frame itself as its first level.
cv::Mat toGray(const cv::Mat& frame, int border) {
  // gray is a view into room, so writing the frame into gray fills the middle of room in place.
  cv::Mat room(frame.rows + 2 * border, frame.cols + 2 * border, CV_8UC1);
  cv::Mat gray = room(cv::Rect(border, border, frame.cols, frame.rows));
  if (frame.channels() == 1)
    frame.copyTo(gray);
  else
    cv::cvtColor(frame, gray, cv::COLOR_RGB2GRAY);
  // BORDER_ISOLATED makes the mirror use only pixels of gray; without it, the still unfilled
  // pixels of room around the view would be taken as the border.
  cv::copyMakeBorder(gray, room, border, border, border, border,
                     cv::BORDER_REFLECT_101 | cv::BORDER_ISOLATED);
  // The view shares ownership of room, so the border lives as long as the returned image does.
  return gray;
}

cv::Point2f centre(const BBox& b) {
  const float sx = b.tl.x + b.tr.x + b.bl.x + b.br.x;
  const float sy = b.tl.y + b.tr.y + b.bl.y + b.br.y;
  return cv::Point2f(float(sx * 0.25), float(sy * 0.25));
}

}  // namespace

FoTTracker::~FoTTracker() { delete structure; }

cv::Mat FoTTracker::warpToTemplate(const cv::Mat& image, const BBox& region) const {
  // Corners map to the centres of the outermost pixels: a size of 30 gives coordinates 0 to 29.
  const float last = float(templateSize - 1);
  const cv::Point2f from[4] = {region.tl, region.tr, region.bl, region.br};
  const cv::Point2f to[4] = {{0, 0}, {last, 0}, {0, last}, {last, last}};
  const cv::Mat M = cv::getPerspectiveTransform(from, to);
  cv::Mat patch;
  cv::warpPerspective(image, patch, M, cv::Size(templateSize, templateSize), cv::INTER_LINEAR,
                      cv::BORDER_CONSTANT, cv::Scalar(0));
  return patch;
}

std::vector<cv::Mat> FoTTracker::pyramidOf(const cv::Mat& grey) const {
  std::vector<cv::Mat> pyramid;
  // No derivatives are stored here. The pyramid can hold fewer levels than asked for, as it stops
  // once a level would be no larger than the window.
  cv::buildOpticalFlowPyramid(grey, pyramid, cv::Size(kltWinSize, kltWinSize), kltMaxLevel, false);
  return pyramid;
}

void FoTTracker::initTracker(cv::Mat& frame, BBox& region, Properties& p) {
  // Must be set before toGray, which makes its border this wide.
  kltWinSize = p.fot_klt_winSize;
  random.useSeed(p.fusion_seed);
  prevGray = toGray(frame, kltWinSize);
  bbox = region;
  delete structure;
  structure = new CellStructure();
  structure->initStructure(region, p);

  templateSize = p.fot_templateSize;
  objectTemplate = warpToTemplate(prevGray, region);

  // Makes the forward flow read pts2 as its starting guess, so track must fill pts2 beforehand.
  kltFlags = cv::OPTFLOW_USE_INITIAL_FLOW;
  kltMaxLevel = p.fot_klt_maxLevel;
  kltCount = p.fot_klt_count;
  kltEps = p.fot_klt_eps;
  useForwardBackward = (p.fot_predictorType & ReliabilityPrediction::kForwardBackward) != 0;
  ransacTransformationType = p.fot_ransac_transformationType;
  ransacMaxIter = p.fot_ransac_maxIter;
  ransacThrSquare = p.fot_ransac_thrSquare;
  ransacProb = p.fot_ransac_prob;
  confidence.resize(kConfidenceEntries, 1.0);
}

void FoTTracker::track(cv::Mat& frame) {
  // Nothing to follow before initTracker, nor in a frame unlike the previous one.
  if (!structure || frame.empty() || frame.size() != prevGray.size()) return;
  std::vector<LocalTracker>& trackers = structure->trackers;
  const int n = int(trackers.size());

  // The fusion may have replaced bbox since the last call, so the structure receives it before the
  // positions are read.
  structure->updatePosition(bbox);
  cv::Mat cur = toGray(frame, kltWinSize);
  // The flow builds these of the two images it is given, each time: made
  // once, they give it the same levels.
  if (prevPyramid.empty() || pyramidSource.data != prevGray.data ||
      pyramidSource.size() != prevGray.size())
    prevPyramid = pyramidOf(prevGray);
  std::vector<cv::Mat> curPyramid = pyramidOf(cur);

  std::vector<cv::Point2f> pts1(n), pts2(n);
  for (int k = 0; k < n; ++k) pts1[k] = pts2[k] = trackers[k].position;
  std::vector<unsigned char> status(n, 1);
  std::vector<float> err(n, 0.f);
  const cv::Size window(kltWinSize, kltWinSize);
  const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, kltCount,
                                  kltEps);
  // The derivatives exist only near pts1, so the same points and window must go to both calls.
  cv::calcOpticalFlowPyrLK(withDerivativesAround(prevPyramid, pts1, window), curPyramid, pts1, pts2,
                           status, err, window, kltMaxLevel, criteria, kltFlags,
                           kMinEigenThreshold);
  Storage::append(Storage::val_point2fvec, "pts1", pts1);
  Storage::append(Storage::val_point2fvec, "pts2", pts2);

  if (useForwardBackward) {
    std::vector<cv::Point2f> back;
    std::vector<unsigned char> backStatus;
    std::vector<float> backErr;
    // The images swap roles and the flags are 0, so the search starts at pts2 and gets no hint of
    // where the point came from.
    cv::calcOpticalFlowPyrLK(withDerivativesAround(curPyramid, pts2, window), prevPyramid, pts2,
                             back, backStatus, backErr, window, kltMaxLevel, criteria, 0,
                             kMinEigenThreshold);
    for (int k = 0; k < n; ++k) trackers[k].backwardPosition = back[k];
  }

  const cv::Point2f c = centre(bbox);
  // The trackers receive absolute positions first; only then do pts1 and pts2 become offsets from
  // the old region's centre, the coordinates in which the motion is fitted.
  for (int k = 0; k < n; ++k) {
    trackers[k].trackedPosition = pts2[k];
    trackers[k].status = status[k];
    trackers[k].flowError = err[k];
    pts1[k] -= c;
    pts2[k] -= c;
  }

  structure->predictReliability(prevGray, cur);
  std::vector<int> idx;
  structure->getTentativeInliersIdx(idx);

  std::vector<double> weights(n, 1.0);
  const RobustEstimator::TransformationModel motion =
      useRansac
          ? RobustEstimator::ransac(
                idx, pts1, pts2, status, n, weights,
                RobustEstimator::TRANSFORMATION_TYPE(ransacTransformationType), ransacMaxIter,
                ransacThrSquare, ransacProb, random)
          : RobustEstimator::medianFlow(idx, pts1, pts2, ransacThrSquare, bbox.tr.x - bbox.tl.x,
                                        bbox.bl.y - bbox.tl.y);

  // Each corner is taken relative to the same centre c, mapped and shifted back. With c = (100,
  // 50), scale 1.1 and a shift of 3 in x, the corner (80, 40) becomes (-20, -10), then (-19, -11),
  // and ends at (81, 39).
  for (cv::Point2f* q : {&bbox.tl, &bbox.tr, &bbox.bl, &bbox.br})
    *q = RobustEstimator::mapPoint(motion.model, *q - c) + c;

  std::vector<int> inliers = motion.inliers;
  structure->updateModels(inliers);

  int good = 0;
  for (int k : inliers)
    if (trackers[k].markovPrediction >= kGoodMarkovPrediction) ++good;

  cv::Mat patch = warpToTemplate(cur, bbox);
  cv::Mat r;
  cv::matchTemplate(objectTemplate, patch, r, cv::TM_CCOEFF_NORMED);
  // Patch and template have equal size, so the result is a single value; a correlation of 0.6
  // becomes 0.8.
  confidence[0] = (1 + r.at<float>(0, 0)) * 0.5;

  if (inliers.empty()) {
    confidence[1] = 0;
  } else {
    const float f = float(good) / float(inliers.size());
    // The old value decides whether the cap holds: after 0.7, a share of 0.15 is stored as it is,
    // and a following 0.9 becomes 0.2. The cap is compared as a widened float because that is what
    // std::min stored; the double 0.2 is slightly smaller and would release it.
    confidence[1] = confidence[1] <= double(kGoodInlierCap) ? std::min(f, kGoodInlierCap) : f;
  }
  int succeeded = 0;
  for (unsigned char s : status) succeeded += s;
  confidence[2] = double(succeeded) / n;
  confidence[3] = inliers.empty() ? 0.0 : double(inliers.size()) / n;

  Storage::append(Storage::val_intvec, "inliers", motion.inliers);
  prevGray = cur;
  prevPyramid = std::move(curPyramid);
  // Holding this reference keeps the buffer allocated, so no new image can have its address and
  // the data comparison in track stays meaningful.
  pyramidSource = prevGray;
}
