#include "fusion/core.h"

#include <bitset>
#include <iomanip>
#include <iostream>

#include <opencv2/imgproc.hpp>

#include "fusion/appearance.h"
#include "fusion/evidence_rules.h"
#include "fusion/fusion_rules.h"
#include "base/region_limits.h"
#include "base/frame_reduction.h"
#include "base/stage_profile.h"

namespace {

// The flock and the fusion take grey with the red-first conversion.
cv::Mat greyOf(const cv::Mat& image) {
  // A grey input is cloned, so the result owns its pixels and does not change when the caller
  // reuses the frame buffer.
  cv::Mat grey;
  if (image.channels() > 1)
    cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
  else
    grey = image.clone();
  return grey;
}

// Frames from other sources than the exchange may come grey or with alpha;
// anything else that is not 8-bit colour cannot be used, nor a frame of
// another size than `expected`, the first one's. The image of a frame of
// `size` is at most that large (smaller where it was read reduced).
bool usableFrame(const cv::Mat& image, const cv::Size& size, const cv::Size& expected) {
  const int channels = image.channels();
  return !image.empty() && size == expected && image.cols <= size.width &&
         image.rows <= size.height && image.depth() == CV_8U &&
         (channels == 1 || channels == 3 || channels == 4);
}

// A three-channel image is returned as is and shares its pixels with the argument; the other
// formats get a new image.
cv::Mat threeChannels(const cv::Mat& image) {
  if (image.channels() == 3) return image;
  cv::Mat colour;
  cv::cvtColor(image, colour, image.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
  return colour;
}

// One value per tracker in fixed notation with 4 decimals; the precision of 4
// stays on the stream for every later line.
template <typename T>
void logPerTracker(std::ostream& out, const T values[3]) {
  // Integer values, such as the agreement flags of a detection frame, are unaffected by the fixed
  // notation and print as plain 0 or 1.
  const std::ios::fmtflags flags = out.flags();
  out << std::fixed << std::setprecision(4) << "Trackers marginal prob: FoT = " << values[0]
            << "    KCF = " << values[1] << "    ASMS = " << values[2] << std::endl;
  out.flags(flags);
}

}  // namespace

// The model built here from default properties is replaced in init. The stream is kept by address,
// here and in the filter and detector, so it must outlive this object.
Core::Core(std::ostream& commentary)
    : model(makeTrackerModel(Properties())), objectHist(16, 256), commentary(&commentary) {
  kcf.p_commentary = &commentary;
  detector.commentary = &commentary;
}

Histogram Core::extractHist(cv::Mat& colour, BBox& region) {
  return regionHistogram(colour, region);
}

Core::FramePlanes Core::planes(const cv::Mat& image) const {
  FramePlanes frame;
  // The flock has made this very grey image of the frame (with the same
  // conversion) when it took the frame in.
  frame.grey = fot.prevGray.size() == image.size() ? fot.prevGray : greyOf(image);
  // The colour tracker has taken this very frame in: its copy is shared, not
  // made again.
  frame.colour = colorTracker.frame;
  return frame;
}

void Core::init(cv::Mat& input, BBox& frameRegion, Properties& properties, cv::Size size) {
  inputScale = WorkingScale();
  lastResult = frameRegion;
  trace.start(frameRegion);
  // A core that cannot start on its first frame keeps reporting the region:
  // with no frame size, no later frame is usable.
  if (size.empty()) size = input.size();
  if (!usableFrame(input, size, size)) return;
  inputSize = size;
  const int reduction = frameReduction(inputSize, properties.fusion_trackedSide);
  inputScale = reduction > 1 ? WorkingScale::reduced(inputSize, reduction)
                             : WorkingScale(inputSize, largestTrackedSide);
  cv::Mat image = threeChannels(inputScale.toWorking(input));
  BBox region = inputScale.toWorking(frameRegion);
  lastResult = region;
  frameSize = image.size();
  fot.initTracker(image, region, properties);
  colorTracker.init(image, region);
  kcf.p_fast_transform_sizes = properties.kcf_fastTransformSizes != 0;
  kcf.p_fewer_transforms = properties.kcf_fewerTransforms != 0;
  kcf.init(image, region);
  detector.setWorkingSide(properties.detector_workingSide);
  detector.setKeypointBound(properties.detector_maxKeypoints);
  detector.setExactMatching(properties.detector_exactMatching != 0);
  detector.setSearchWindow(properties.detector_searchSides, properties.detector_fullSearchPeriod);
  detector.setSeed(properties.fusion_seed);
  detector.init(image, region, 5.0);
  rules = fusionRulesFor(properties);
  model = makeTrackerModel(properties);
  model->setCommentary(commentary);
  model->init(3, 3, properties);
  templateWidth = templateHeight = properties.fot_templateSize;
  FramePlanes frame = planes(image);
  nccTemplate = warpTemplate(frame.grey, region, templateWidth, templateHeight);
  objectHist = extractHist(frame.colour, region);
  // The caller's region holds the object: the first tracked frame's
  // detector searches around it, as after any frame with the object present.
  presence = Presence{true, 1.0};
}

std::vector<double> Core::observations(FramePlanes& frame) {
  const double ownConfidence[3] = {fot.confidence[1], kcf.p_peak_score, colorTracker.confidence};
  std::vector<double> values;
  values.reserve(9);
  for (int k = 0; k < 3; ++k) {
    BBox& region = regions[k + 1];
    cv::Mat patch = warpTemplate(frame.grey, region, templateWidth, templateHeight);
    values.push_back(boundedObservation(templateScore(patch, nccTemplate)));
    values.push_back(
        boundedObservation(extractHist(frame.colour, region)
                               .computeSimilarity(&objectHist)));
    values.push_back(
        boundedObservation(gatedConfidence(region, frame.grey.size(), ownConfidence[k])));
  }
  return values;
}

BBox Core::track(cv::Mat& input, cv::Size size) {
  if (!usableFrame(input, size.empty() ? input.size() : size, inputSize)) {
    presence = Presence{};
    trace.unusable(inputScale.toFrame(lastResult));
    return inputScale.toFrame(lastResult);
  }
  cv::Mat image = threeChannels(inputScale.toWorking(input));

  trackersThread.start([this, &image] {
    {
      StageTimer timer(Stage::flock);
      fot.track(image);
    }
    {
      StageTimer timer(Stage::filter);
      kcf.track(image);
    }
    StageTimer timer(Stage::colour);
    colorTracker.track(image, colorTracker.currentRegion.tl.x, colorTracker.currentRegion.tl.y,
                       colorTracker.currentRegion.br.x, colorTracker.currentRegion.br.y);
  });
  detector.expectObjectAt(lastResult, presence.present);
  detector.preprocessFrame(image);
  BBox detection = detector.detectObject();
  // A detection no tracker could be moved to is no detection.
  if (!detection.isNull() && !regionTrackable(detection, frameSize)) detection = BBox{};
  trackersThread.wait();

  regions = {detection, fot.bbox, kcf.getBBox(), colorTracker.currentRegion};
  StageTimer observing(Stage::observations);
  FramePlanes frame = planes(image);
  std::vector<double> obs = observations(frame);
  const TrackerAgreement agreement = pairwiseAgreement(regions);
  observing.stop();

  BBox result;
  FrameDecision decision;
  const DetectionUse use = rules.useDetection(
      {regions, model->correctFlags(), model->marginals(), agreement, obs,
       [this, &frame] { return detectionScores(frame); }});
  detectionUsed = use == DetectionUse::used || use == DetectionUse::usedAgainstTrackers;
  if (detectionUsed) {
    result = detectionFrame(image, frame, detection, obs, decision, use);
  } else {
    StageTimer timer(Stage::model);
    if (!detection.isNull()) *commentary << "SKIPPING DETECTION" << std::endl;
    const std::vector<int> masks = agreement.masks();
    *commentary << "Trackers overlaps w.r.t. each other: " << masks[0] << ", " << masks[1] << ", "
              << masks[2] << std::endl;
    model->processNextFrame(false, masks, obs);
    const std::vector<double>& marginalProb = model->marginals();
    FusedRegion fused = rules.fuse({model->mostProbablePattern(), regions, agreement, marginalProb});
    if (fused.selected >= 0)
      *commentary << "Selecting tracker (state 00..0): " << fused.selected << std::endl;
    const double marginals[3] = {marginalProb[0], marginalProb[1], marginalProb[2]};
    logPerTracker(*commentary, marginals);
    result = fused.region;
    if (rules.correctBetweenDetections) correctTrackers(image, frame, fused.region);
    decision = {detection.isNull() ? FrameDecision::Detection::none
                                   : FrameDecision::Detection::skipped,
                fused.used, fused.selected};
  }
  *commentary << "Current HMM state : " << std::bitset<3>(model->mostProbablePattern() & 7) << std::endl;

  // A fusion of null or undefined regions says nothing: keep the last answer.
  lastResult = usableOr(result, lastResult);
  presence = framePresence(
      {detectionUsed, allWrongShare(model->belief()), regionTrackable(lastResult, frameSize)},
      rules.confidence);
  std::vector<BBox> inFrame;
  for (const BBox& region : regions) inFrame.push_back(inputScale.toFrame(region));
  trace.frame(inFrame, obs, *model, decision, inputScale.toFrame(result),
              inputScale.toFrame(lastResult), presence);
  return inputScale.toFrame(lastResult);
}

BBox Core::detectionFrame(cv::Mat& image, FramePlanes& frame, BBox& detection,
                          std::vector<double>& obs, FrameDecision& decision, DetectionUse use) {
  StageTimer correcting(Stage::corrections);
  const double overlaps[3] = {regions[1].overlapGeneral(detection),
                              regions[2].overlapGeneral(detection),
                              regions[3].overlapGeneral(detection)};
  const bool agrees[3] = {overlaps[0] > 0.5, overlaps[1] > 0.5, overlaps[2] > 0.5};
  const int flags[3] = {agrees[0], agrees[1], agrees[2]};
  const DetectionMoves moves = rules.movesOnDetection(agrees);
  moveFlock(frame, detection, moves.flock);
  moveFilter(image, detection, moves.filter);
  moveColourTracker(detection, moves.colour);
  *commentary << "Trackers overlap w.r.t. detector : " << overlaps[0] << ", " << overlaps[1] << ", "
            << overlaps[2] << std::endl;

  correcting.stop();

  StageTimer timer(Stage::model);
  if (rules.doubtfulOverlap > 0) {
    std::vector<bool> doubtful(3);
    for (int k = 0; k < 3; ++k) doubtful[k] = !agrees[k] && overlaps[k] > rules.doubtfulOverlap;
    model->doubtVerifications(doubtful);
  }
  model->processNextFrame(true, std::vector<int>(flags, flags + 3), obs);
  decision = {FrameDecision::Detection::used, 4 * flags[0] + 2 * flags[1] + flags[2], -1};
  if (use != DetectionUse::usedAgainstTrackers) learnAppearance(frame, detection);
  logPerTracker(*commentary, flags);
  return detection;
}

DetectionScores Core::detectionScores(FramePlanes& frame) {
  BBox detection = regions[0];
  cv::Mat patch = warpTemplate(frame.grey, detection, templateWidth, templateHeight);
  return {boundedObservation(templateScore(patch, nccTemplate)),
          boundedObservation(extractHist(frame.colour, detection)
                                 .computeSimilarity(&objectHist))};
}

void Core::moveFlock(FramePlanes& frame, BBox& region, DetectionMoves::Flock move) {
  fot.bbox = region;
  fot.confidence[1] = 1.0;
  // The flock keeps its local trackers when enough of them were inliers, else
  // it is laid anew on the region in the current frame.
  if (move == DetectionMoves::Flock::adjusted) {
    std::vector<int> idx;
    fot.structure->getTentativeInliersIdx(idx);
    // With fewer than two inliers left, even the adjusted move lays the flock anew.
    if (idx.size() < 2)
      fot.structure->resetPosition(region);
    else
      fot.structure->updatePosition(region);
  } else {
    // The clone gives the flock its own image, apart from the planes shared within this frame.
    fot.prevGray = frame.grey.clone();
    fot.structure->resetPosition(region);
  }
}

void Core::moveFilter(cv::Mat& image, BBox& region, DetectionMoves::Filter move) {
  switch (move) {
    case DetectionMoves::Filter::kept: break;
    case DetectionMoves::Filter::checkSize: kcf.updateTrackerPosition(region, true, image); break;
    case DetectionMoves::Filter::relearn: kcf.setTrackerPosition(region, image, false, 1.0); break;
  }
}

void Core::moveColourTracker(BBox& region, DetectionMoves::Colour move) {
  // The conversion is done on a copy, so the caller's region keeps its rotation.
  BBox aligned = region;
  aligned.convertToAxisAlignBBox(true);
  switch (move) {
    case DetectionMoves::Colour::kept: break;
    // A colour tracker that was right keeps most of its own models.
    case DetectionMoves::Colour::blendSlightly: colorTracker.setTrackerPosition(aligned, true, true, 0.1); break;
    case DetectionMoves::Colour::blendMostly: colorTracker.setTrackerPosition(aligned, true, true, 0.9); break;
    case DetectionMoves::Colour::keepModel: colorTracker.setTrackerPosition(aligned, true, false, 0.0); break;
  }
}

// Moves trackers to the fused region on frames without a used detection. Nothing happens if the
// region is null or untrackable, or if the marginals single out no tracker. `region` is a copy, as
// the move functions take a modifiable reference.
void Core::correctTrackers(cv::Mat& image, FramePlanes& frame, BBox region) {
  // Only a model that is sure of both moves a tracker.
  constexpr double wrongBelow = 0.05, correctAbove = 0.95;
  if (region.isNull() || !regionTrackable(region, frameSize)) return;
  const std::vector<bool> moved = trackersToCorrect(model->marginals(), wrongBelow, correctAbove);
  if (!moved[0] && !moved[1] && !moved[2]) return;
  if (moved[0]) moveFlock(frame, region, DetectionMoves::Flock::reset);
  if (moved[1]) moveFilter(image, region, DetectionMoves::Filter::relearn);
  if (moved[2]) moveColourTracker(region, DetectionMoves::Colour::keepModel);
  *commentary << "Trackers corrected : " << moved[0] << ", " << moved[1] << ", " << moved[2]
              << std::endl;
  // The model is told last, after its marginals have served to choose the trackers and the moves
  // are done.
  model->trackersMoved(moved);
}

void Core::learnAppearance(FramePlanes& frame, BBox& detection) {
  cv::Mat patch = warpTemplate(frame.grey, detection, templateWidth, templateHeight);
  nccTemplate = 0.5 * patch + 0.5 * nccTemplate;
  objectHist.addExpHist(0.5, extractHist(frame.colour, detection));
}
