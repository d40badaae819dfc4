#pragma once

#include <vector>

#include <opencv2/core.hpp>

// FREAK binary descriptor: 512 comparisons of the smoothed means of the
// retina-like pattern's receptive fields around each keypoint, packed into a
// 64-byte row and matched by Hamming distance.
class Freak {
 public:
  static constexpr int descriptorBits = 512;
  static constexpr int descriptorBytes = descriptorBits / 8;

  // patternScale: the diameter in pixels of the outermost ring at the
  // smallest scale. scaleNormalized: the pattern grows with the keypoint size
  // (a keypoint of size s >= patternScale gets an outer ring of diameter s,
  // to the nearest 1/16 octave), up to nOctaves octaves. orientationNormalized: the pattern is turned to
  // the keypoint's dominant gradient direction, which is stored in its angle.
  Freak(bool orientationNormalized = false, bool scaleNormalized = true, float patternScale = 22.0f,
        int nOctaves = 4);

  // grey: 8-bit image (three or four channels are converted from BGR).
  // Keypoints whose pattern leaves the image are removed, so row i of
  // `descriptors` (CV_8U, descriptorBytes columns) describes keypoints[i].
  void compute(const cv::Mat& grey, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors) const;
  // The same, with the integral image made in integralStorage, which keeps
  // its pixels for the next image of the same size.
  void compute(const cv::Mat& grey, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors,
               cv::Mat& integralStorage) const;

 private:
  // A receptive field at one scale, in pixels: centre offset and the half
  // side of the box that stands for its Gaussian.
  struct ScaledField {
    double dx;
    double dy;
    double halfSide;
  };
  struct ScaledPattern {
    std::vector<ScaledField> fields;
    // Half side of the square around the keypoint that the fields' boxes
    // cover, whatever the pattern's orientation.
    double halfExtent;
  };

  int scaleIndex(float keypointSize) const;
  // Writes the keypoint's row, and its angle when orientation-normalised;
  // false, with nothing written, when its pattern leaves the image. `means`
  // is scratch space of one entry per field.
  // Sum is the integral image's element type.
  template <class Sum>
  bool describe(const cv::Mat& integral, cv::Size image, cv::KeyPoint& keypoint,
                std::vector<double>& means, uchar* row) const;
  // Dominant gradient direction in degrees (image axes, y down) from the
  // means of the upright pattern.
  float dominantAngle(const std::vector<double>& means) const;

  bool orientationNormalized_;
  bool scaleNormalized_;
  float patternScale_;
  std::vector<ScaledPattern> scales_;
  std::vector<std::pair<int, int>> pairs_;
  // Fields opposite each other across the centre, and the unit vector from
  // the second to the first.
  struct OrientationPair {
    int first;
    int second;
    double ux;
    double uy;
  };
  std::vector<OrientationPair> orientationPairs_;
};
