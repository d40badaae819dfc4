#include "fot/cell_structure.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "fot/median.h"
#include "fot/storage.h"

namespace {

// The NCC threshold is the value at this quantile of the frame's NCC values.
constexpr double kNccQuantile = 0.3;
constexpr float kNccMargin = 0.001f;
constexpr float kForwardBackwardMargin = 0.001f;

// Nothing reads a local tracker's history (its Markov counters sum it up), so
// it keeps the recent outcomes only, at least this many and at most twice as
// many, and a long run does not grow with it.
constexpr size_t kHistoryKept = 1000;

void appendOutcome(std::vector<unsigned int>& history, unsigned int outcome) {
  if (history.size() >= 2 * kHistoryKept)
    history.erase(history.begin(), history.end() - (kHistoryKept - 1));
  history.push_back(outcome);
}

// Rows for n local trackers on a region of the given size: about square cells,
// at least one row and never more rows than trackers.
int gridRowsFor(int n, float width, float height) {
  const float rows = std::sqrt(float(n) * height / width);
  if (!(rows >= 1)) return 1;  // also a NaN ratio
  if (rows >= float(n)) return n;
  return int(rows);
}

// Strictly inside the region's outline tl -> bl -> br -> tr; on an edge is outside.
bool insideRegion(const BBox& r, const cv::Point2f& p) {
  const cv::Point2f edges[4][2] = {{r.tl, r.bl}, {r.bl, r.br}, {r.br, r.tr}, {r.tr, r.tl}};
  for (const auto& e : edges) {
    const cv::Point2f &A = e[0], &B = e[1];
    const float D = A.x * B.y + B.x * p.y + p.x * A.y - A.x * p.y - B.x * A.y - B.y * p.x;
    if (!(D < 0)) return false;
  }
  return true;
}

float squaredDistance(const cv::Point2f& a, const cv::Point2f& b) {
  const cv::Point2f d = a - b;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

void CellStructure::initStructure(BBox& region, Properties& p) {
  const int n = std::max(1, p.fot_numberOfLocalTrackers);
  const float width = region.tr.x - region.tl.x, height = region.bl.y - region.tl.y;
  gridRows = gridRowsFor(n, width, height);
  gridCols = std::max(1, n / gridRows);
  numLocalTrackers = gridRows * gridCols;
  trackers.assign(size_t(numLocalTrackers), LocalTracker());
  prediction.init(p);
  for (int i = 0; i < gridRows; ++i)
    for (int j = 0; j < gridCols; ++j) {
      const int k = i * gridCols + j;
      trackers[k].canonicalPosition =
          cv::Point2f(float(j) / gridCols + 1.f / (2 * gridCols),
                      float(i) / gridRows + 1.f / (2 * gridRows));
      getNeighbourhood(k, trackers[k].neighbours);
    }
  markovThr = float(p.fot_markovThr);
  nhThr = float(p.fot_nhThr);
  canonicalCorners[0] = {0, 0};
  canonicalCorners[1] = {1, 0};
  canonicalCorners[2] = {0, 1};
  canonicalCorners[3] = {1, 1};
  updatePosition(region);
}

void CellStructure::getNeighbourhood(int k, std::vector<LocalTracker*>& out) {
  if (k % gridCols != 0) out.push_back(&trackers[k - 1]);
  if (k >= gridCols) out.push_back(&trackers[k - gridCols]);
  if (k % gridCols != gridCols - 1) out.push_back(&trackers[k + 1]);
  if (k < numLocalTrackers - gridCols) out.push_back(&trackers[k + gridCols]);
}

cv::Mat CellStructure::getCanonicalTransformation(BBox& region) {
  const cv::Point2f corners[4] = {region.tl, region.tr, region.bl, region.br};
  return cv::getPerspectiveTransform(canonicalCorners, corners);
}

bool CellStructure::isInCell(LocalTracker& t) {
  const float own = squaredDistance(t.trackedPosition, t.cellCentre);
  for (const LocalTracker* n : t.neighbours)
    if (own > squaredDistance(t.trackedPosition, n->cellCentre)) return false;
  return true;
}

void CellStructure::updatePosition(BBox& region) { updatePosition(region, false); }

void CellStructure::updatePosition(BBox& region, bool force) {
  const cv::Mat H = getCanonicalTransformation(region);
  const double* h = H.ptr<double>();
  for (LocalTracker& t : trackers) {
    const double u = t.canonicalPosition.x, v = t.canonicalPosition.y;
    const double X = h[0] * u + h[1] * v + h[2];
    const double Y = h[3] * u + h[4] * v + h[5];
    const double W = h[6] * u + h[7] * v + h[8];
    t.cellCentre = cv::Point2f(float(X / W), float(Y / W));
  }
  std::vector<int> reseeded;
  for (int k = 0; k < int(trackers.size()); ++k) {
    LocalTracker& t = trackers[k];
    if (!force && isInCell(t) && insideRegion(region, t.trackedPosition)) {
      t.position = t.trackedPosition;
    } else {
      t.position = t.cellCentre;
      reseeded.push_back(k);
    }
  }
  Storage::append(Storage::val_intvec, "resetedKLT", reseeded);
}

void CellStructure::resetPosition(BBox& region) {
  const LocalTracker fresh;
  for (LocalTracker& t : trackers) {
    t.markovPrediction = fresh.markovPrediction;
    t.nccValue = fresh.nccValue;
    t.neighbourhoodValue = fresh.neighbourhoodValue;
    t.fbError = fresh.fbError;
    t.status = fresh.status;
    t.flowError = fresh.flowError;
    t.state = fresh.state;
    t.count11 = fresh.count11;
    t.count01 = fresh.count01;
    t.count1 = fresh.count1;
    t.count0 = fresh.count0;
  }
  updatePosition(region, true);
}

void CellStructure::predictReliability(cv::Mat& prev, cv::Mat& cur) {
  prediction.predictReliability(prev, cur, trackers);
}

void CellStructure::getTentativeInliersIdx(std::vector<int>& idx) {
  idx.clear();
  const int n = int(trackers.size());
  if (n == 0) return;
  const int type = prediction.predictorType;
  std::vector<float> nccList(n, 0.f), errList(n, 0.f), fbList(n, 0.f);
  for (int k = 0; k < n; ++k) {
    if (type & ReliabilityPrediction::kNcc) nccList[k] = trackers[k].nccValue;
    if (type & ReliabilityPrediction::kFlowError) errList[k] = trackers[k].flowError;
    if (type & ReliabilityPrediction::kForwardBackward) fbList[k] = trackers[k].fbError;
  }
  const size_t quantile = size_t(n * kNccQuantile);
  // The NaN of failed flows stay in the list and take part in the selection as
  // plain less-than sees them (every comparison with NaN false), so the element
  // that lands at the index can be lower than the numbers' quantile, or NaN,
  // which then rejects nothing. The flock's tentative sets depend on this.
  std::nth_element(nccList.begin(), nccList.begin() + quantile, nccList.end());
  const float nccThr = nccList[quantile] - kNccMargin;
  const float errThr = median(errList);
  const float fbThr = median(fbList) + kForwardBackwardMargin;

  std::vector<double> nccDecisions, mmpDecisions, nhDecisions, ssdDecisions, fbDecisions;
  for (int k = 0; k < n; ++k) {
    const LocalTracker& t = trackers[k];
    // Comparisons with NaN are false: a value that was not computed never rejects.
    const bool mmpRejects = t.markovPrediction <= markovThr;
    const bool nccRejects = t.nccValue <= nccThr;
    const bool ssdRejects = t.flowError >= errThr;
    const bool nhRejects = t.neighbourhoodValue <= nhThr;
    const bool fbRejects = t.fbError >= fbThr;
    mmpDecisions.push_back(mmpRejects ? 0.0 : 1.0);
    nccDecisions.push_back(nccRejects ? 0.0 : 1.0);
    ssdDecisions.push_back(ssdRejects ? 0.0 : 1.0);
    nhDecisions.push_back(nhRejects ? 0.0 : 1.0);
    fbDecisions.push_back(fbRejects ? 0.0 : 1.0);
    if (t.status == 0) continue;
    const bool rejected = ((type & ReliabilityPrediction::kMarkov) && mmpRejects) ||
                          ((type & ReliabilityPrediction::kNcc) && nccRejects) ||
                          ((type & ReliabilityPrediction::kFlowError) && ssdRejects) ||
                          ((type & ReliabilityPrediction::kNeighbourhood) && nhRejects) ||
                          ((type & ReliabilityPrediction::kForwardBackward) && fbRejects);
    if (!rejected) idx.push_back(k);
  }
  Storage::append(Storage::val_doublevec, "ncc_tentatives", nccDecisions);
  Storage::append(Storage::val_doublevec, "mmp_tentatives", mmpDecisions);
  Storage::append(Storage::val_doublevec, "nh_tentatives", nhDecisions);
  Storage::append(Storage::val_doublevec, "ssd_tentatives", ssdDecisions);
  Storage::append(Storage::val_doublevec, "fb_tentatives", fbDecisions);
}

void CellStructure::updateModels(std::vector<int>& inliers) {
  const int n = int(trackers.size());
  std::vector<double> support(n, 0.0);
  for (int k : inliers)
    if (k >= 0 && k < n) support[k] = 1.0;
  Storage::append(Storage::val_doublevec, "model_supports", support);
  for (int k = 0; k < n; ++k) {
    LocalTracker& t = trackers[k];
    if (support[k] == 1.0) {
      (t.state == 1 ? t.count11 : t.count01) += 1;
      t.count1 += 1;
      t.state = 1;
      appendOutcome(t.history, 1);
    } else {
      t.state = 0;
      t.count0 += 1;
      appendOutcome(t.history, 0);
    }
  }
}
