#pragma once

#include <iostream>
#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "kcf/complexmat.h"
#include "kcf/fhog.h"

// Kernelized correlation-filter tracker on FHoG features with a Gaussian kernel,
// at one fixed scale. Regions larger than 10000 pixels are tracked on the frame
// downscaled by 2 (the working image); poses are kept in its pixels.
class KCF_Tracker {
 public:
  struct Pose {
    double cx = 0, cy = 0, w = 0, h = 0;
  };

  double p_peak_score = 1.0;
  Pose p_target;
  bool p_half_scale = false;
  double p_pad_factor = 1.5;
  double p_label_sigma_factor = 0.1;
  double p_label_sigma = 0;
  double p_kernel_bandwidth = 0.5;
  double p_ridge = 1e-4;
  double p_update_rate = 0.02;
  int p_cell_px = 4;
  // True: the window is widened to a number of cells whose transforms are
  // fast (a product of 2, 3 and 5); false (the default): the window is the
  // padded region.
  bool p_fast_transform_sizes = false;
  // True: the same spectra and sums with fewer Fourier transforms, up to
  // rounding: two feature channels go forward in one complex transform, and
  // the kernel's channels come back as one summed spectrum; false (the
  // default): every channel is transformed alone, both ways.
  bool p_fewer_transforms = false;
  cv::Size p_window_dims;
  cv::Mat p_hann_window;
  FHoG p_features;
  ComplexMat_<float> p_label_spectrum;
  ComplexMat_<float> p_model_alpha;
  ComplexMat_<float> p_model_spectra;
  // Where (re-)initialisations and soft resets are written.
  std::ostream* p_commentary = &std::cout;

  // `region` in frame pixels.
  void init(cv::Mat& img, BBox& region);
  void track(cv::Mat& img);
  BBox getBBox();

  // Re-positioning from outside; `bbox` in frame pixels, `img` the current frame.
  void updateTrackerPosition(BBox& bbox, bool size_check, cv::Mat& img);
  void setTrackerPosition(BBox& bbox, cv::Mat& img, bool no_reinit, double weight);

  cv::Mat get_subwindow(const cv::Mat& input, int cx, int cy, int width, int height);

  // The pixels of a working image (the grey frame as floats, at half size
  // on the half scale) inside `rect`, which lies in an image of `size`.
  struct WorkingArea {
    cv::Mat pixels;
    cv::Rect rect;
    cv::Size size;
  };
  // The area of the working image of `frame` around (cx, cy), reaching
  // reachX and reachY working pixels to each side: the pixels of the whole
  // working image there, bit for bit, converted from that part of the frame
  // alone.
  WorkingArea workingArea(const cv::Mat& frame, int cx, int cy, int reachX, int reachY) const;
  // get_subwindow on the working image that `area` is part of; the
  // subwindow's pixels in the image must lie in the area.
  cv::Mat get_subwindow(const WorkingArea& area, int cx, int cy, int width, int height);
  ComplexMat_<float> gaussian_correlation(const ComplexMat_<float>& xf,
                                          const ComplexMat_<float>& yf, double sigma,
                                          bool self_correlation);

  static ComplexMat_<float> fft2(const cv::Mat& input);
  static ComplexMat_<float> fft2(const std::vector<cv::Mat>& input, const cv::Mat& window);
  // fft2's spectra, two real channels at a time as one complex transform.
  static ComplexMat_<float> fft2Paired(const std::vector<cv::Mat>& input, const cv::Mat& window);
  static cv::Mat ifft2(const ComplexMat_<float>& spectrum);
  // The real inverse of each channel (ifft2's channels before the merge).
  static std::vector<cv::Mat> ifft2Channels(const ComplexMat_<float>& spectrum);
  static cv::Mat circshift(const cv::Mat& patch, int shift_x, int shift_y);
  static cv::Mat gaussian_shaped_labels(double sigma, int n_cols, int n_rows);
  static cv::Mat cosine_window_function(int n_cols, int n_rows);

 private:
  // The size of the frame's working image.
  cv::Size workingSize(const cv::Mat& frame) const;
  // The area that a window at the current centre reads; `moving` adds the
  // room of the windows that the response's peak may move it to.
  WorkingArea windowArea(const cv::Mat& frame, bool moving) const;
  // Spectra of the windowed features at the current centre.
  ComplexMat_<float> windowSpectrum(const WorkingArea& working);
  void train(const WorkingArea& working, ComplexMat_<float>& xf, ComplexMat_<float>& alphaf);
  // The filter's coefficients learnt from the spectra xf.
  ComplexMat_<float> regressionSpectrum(const ComplexMat_<float>& xf);
  void blendModel(const ComplexMat_<float>& xf, const ComplexMat_<float>& alphaf, double rate);
  // Area of `bbox` over the current region size, both in frame pixels.
  double sizeRatio(BBox& bbox) const;
};
