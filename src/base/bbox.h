/*
 * Does the geometry of four-corner regions: tests, blending, overlap and conversion to upright
 * boxes. For an overlap, containsStrictly and the edge crossings supply the corners of the
 * intersection, which polygonArea then orders and measures. The inside test depends on the
 * outline's direction, with y growing downwards, so corners must keep their roles. Blending and
 * conversion change the box in place; the other methods leave both boxes unchanged.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

// A region as four named corners; not necessarily a rectangle, so rotated
// results of the flock and the detector share the type with axis-aligned ones.
// The outline runs tl -> bl -> br -> tr -> tl.
struct BBox {
  cv::Point2f tl, tr, bl, br;

  // Orders points by decreasing angle about `center`; larger x offset first on ties.
  struct ptsAngleOrder {
    cv::Point2f center;
    explicit ptsAngleOrder(cv::Point2f c) : center(c) {}
    bool operator()(const cv::Point2f& a, const cv::Point2f& b) const {
      float ax = a.x - center.x, ay = a.y - center.y;
      float bx = b.x - center.x, by = b.y - center.y;
      double angleA = std::atan2(double(ay), double(ax));
      double angleB = std::atan2(double(by), double(bx));
      if (angleA > angleB) return true;
      if (angleA == angleB) return ax > bx;
      return false;
    }
  };

  // An all-zero tl and br mark the absence of a region; tr and bl are not looked at.
  bool isNull() const { return tl.x == 0 && tl.y == 0 && br.x == 0 && br.y == 0; }

  // The comparison is exact, so a side that is off by the smallest rounding counts as rotated.
  bool isAxisAligned() const {
    return tl.x == bl.x && tl.y == tr.y && tr.x == br.x && bl.y == br.y;
  }

  // Strictly inside: every edge cross product of the outline is negative.
  bool containsStrictly(const cv::Point2f& p) const {
    const cv::Point2f outline[5] = {tl, bl, br, tr, tl};
    for (int k = 0; k < 4; ++k) {
      const cv::Point2f& s = outline[k];
      const cv::Point2f& e = outline[k + 1];
      float cross = (e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x);
      // A point on an edge gives 0 and counts as outside; written as a negation, the test also
      // rejects NaN.
      if (!(cross < 0)) return false;
    }
    return true;
  }

  // `w` is the weight of `other`: with w 0.25, a coordinate 10 here and 20 there become 12.5.
  void averageWithBBox(BBox& other, double w) {
    auto blend = [w](float mine, float theirs) {
      return float(theirs * w) + float(mine * (1.0 - w));
    };
    tl = {blend(tl.x, other.tl.x), blend(tl.y, other.tl.y)};
    tr = {blend(tr.x, other.tr.x), blend(tr.y, other.tr.y)};
    bl = {blend(bl.x, other.bl.x), blend(bl.y, other.bl.y)};
    br = {blend(br.x, other.br.x), blend(br.y, other.br.y)};
  }

  // Shoelace formula over points in any order, taken by value because they are sorted and extended
  // here. Sorting by angle about their mean recovers the outline of a convex polygon. Repeated
  // points add a zero term, and the sign of the sum, which depends on direction, is dropped.
  static double polygonArea(std::vector<cv::Point2f> pts) {
    const size_t n = pts.size();
    if (n < 3) return 0.0;
    const float r = 1.0f / float(n);
    float sx = 0, sy = 0;
    for (const auto& p : pts) {
      sx += p.x;
      sy += p.y;
    }
    std::sort(pts.begin(), pts.end(), ptsAngleOrder(cv::Point2f(sx * r, sy * r)));
    pts.push_back(pts.front());
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
      float term = pts[k].x * pts[k + 1].y - pts[k].y * pts[k + 1].x;
      sum += term;
    }
    return std::fabs(sum) * 0.5;
  }

  // Intersection over union. Boxes of 10 by 10 at (0,0) and (5,0) have no corner strictly inside
  // each other; the crossings (5,0), (5,10), (10,0) and (10,10) give an area of 50, and 50 / (100
  // + 100 - 50) is about 0.33.
  double overlapGeneral(BBox& other) {
    const cv::Point2f A[5] = {tl, bl, br, tr, tl};
    const cv::Point2f B[5] = {other.tl, other.bl, other.br, other.tr, other.tl};
    const float tol = 0.01f;
    std::vector<cv::Point2f> inter;
    for (int k = 0; k < 4; ++k) {
      if (other.containsStrictly(A[k])) inter.push_back(A[k]);
      if (containsStrictly(B[k])) inter.push_back(B[k]);
      const cv::Point2f& P = A[k];
      const cv::Point2f& Q = A[k + 1];
      for (int j = 0; j < 4; ++j) {
        const cv::Point2f& R = B[j];
        const cv::Point2f& S = B[j + 1];
        // Each edge becomes a line a*x + b*y = c, and the crossing of the two lines follows by
        // Cramer's rule.
        float a1 = Q.y - P.y, b1 = P.x - Q.x, c1 = P.x * Q.y - P.y * Q.x;
        float a2 = S.y - R.y, b2 = R.x - S.x, c2 = R.x * S.y - R.y * S.x;
        float det = a1 * b2 - a2 * b1;
        // Parallel edges have no single crossing; this placeholder then stays and fails the c.x >=
        // 0 test below.
        cv::Point2f c(-1.f, -1.f);
        if (det != 0) c = cv::Point2f((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
        // The crossing of the lines must lie within both edges. The tolerance keeps crossings at a
        // shared corner that rounding moved slightly outside.
        bool onA = c.x >= std::min(P.x, Q.x) - tol && c.x <= std::max(P.x, Q.x) + tol &&
                   c.y >= std::min(P.y, Q.y) - tol && c.y <= std::max(P.y, Q.y) + tol;
        bool onB = c.x >= std::min(R.x, S.x) - tol && c.x <= std::max(R.x, S.x) + tol &&
                   c.y >= std::min(R.y, S.y) - tol && c.y <= std::max(R.y, S.y) + tol;
        if (onA && onB && c.x >= 0 && c.y >= 0) inter.push_back(c);
      }
    }
    double areaI = polygonArea(inter);
    double areaA = polygonArea({A[0], A[1], A[2], A[3]});
    double areaB = polygonArea({B[0], B[1], B[2], B[3]});
    return areaI / (areaA + areaB - areaI);
  }

  void convertToAxisAlignBBox(bool shrink) {
    // An upright box returns here, unshrunk even when `shrink` is set.
    if (isAxisAligned()) return;
    float dx, dy;
    // Takes the left side in the direction that makes dy zero or positive, so theta lies between 0
    // and 180 degrees and 90 means upright. This must precede the overwriting of the corners
    // below.
    if (tl.y > bl.y) {
      dx = tl.x - bl.x;
      dy = tl.y - bl.y;
    } else {
      dx = bl.x - tl.x;
      dy = bl.y - tl.y;
    }
    double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    // A zero-length left side has no direction: treat it as upright.
    double theta = len > 0 ? std::acos(double(float(dx / len))) : std::acos(0.0);

    float minX = std::min({tl.x, tr.x, bl.x, br.x}), maxX = std::max({tl.x, tr.x, bl.x, br.x});
    float minY = std::min({tl.y, tr.y, bl.y, br.y}), maxY = std::max({tl.y, tr.y, bl.y, br.y});
    tl = {minX, minY};
    tr = {maxX, minY};
    bl = {minX, maxY};
    br = {maxX, maxY};
    if (!shrink) return;

    // The angle is converted with 3.14 as a float, not pi; the factor depends on it.
    double d = theta * 180.0 / double(3.14f) - 90.0;
    // The factor falls from 1 at no tilt to about 0.8 at 45 degrees, since 45 * 0.00444 is 0.2.
    double s = std::fabs(float(d)) * (-0.004444444444444444) + 1.0;
    const double floor = 0.8;
    // Beyond 45 degrees the factor is mirrored at 0.8 and rises again: a tilt of 60 degrees gives
    // 0.733, which becomes about 0.867.
    if (s < floor) s = (floor - s) + floor;

    float cx = float((tl.x + tr.x + bl.x + br.x) * 0.25);
    float cy = float((tl.y + tr.y + bl.y + br.y) * 0.25);
    const float sf = float(s);
    auto scale = [&](cv::Point2f& p) {
      // diag(s, s, 1) as a projective map; the homogeneous coordinate stays 1.
      p = cv::Point2f(cx + sf * (p.x - cx), cy + sf * (p.y - cy));
    };
    scale(tl);
    scale(tr);
    scale(bl);
    scale(br);
  }
};
