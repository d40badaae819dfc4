#include "kcf/kcf.h"

#include <cmath>
#include <iostream>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "base/check.h"
#include "base/parallel_chunks.h"

namespace {

const char* const kSource = "src/kcf/kcf";
const double kMinSide = 5;
// Larger regions are tracked on the half-size frame, which caps the transform sizes.
const double kHalfScaleArea = 10000;
// |ln(area ratio)| beyond which a re-positioned tracker is learnt anew.
const double kUpdateMaxLogRatio = 0.45;
const double kSoftResetMaxLogRatio = 0.1;
const int kOrientBins = 9;
const int kFhogMode = 2;
const int kBinMode = -1;
const float kClip = 0.2f;
const int kInverseFlags = cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT;

cv::Point2f centreOf(const BBox& b) {
  return {(b.tl.x + b.tr.x + b.bl.x + b.br.x) * 0.25f, (b.tl.y + b.tr.y + b.bl.y + b.br.y) * 0.25f};
}

}  // namespace

namespace {

// [low, high) of one axis of the frame, in frame pixels, whose half-size
// working pixels hold working pixels [low, high) of that axis bit for bit:
// the cubic kernel reads one pixel before and two after each pair, so the
// area takes two working pixels more on sides within the frame, and starts
// on a multiple of four so that its pixel pairs and its rounded size are the
// whole frame's.
void halfScaleSpan(int low, int high, int frameSize, int& frameLow, int& frameHigh) {
  frameLow = std::max(0, (2 * (low - 2)) / 4 * 4);
  frameHigh = std::min(frameSize, (2 * (high + 2) + 3) / 4 * 4);
}

// Channel i of input, windowed, into result's channel i.
void transformChannel(const std::vector<cv::Mat>& input, const cv::Mat& window, int i,
                      ComplexMat_<float>& result) {
  cv::Mat spectrum;
  cv::dft(input[size_t(i)].mul(window), spectrum, cv::DFT_COMPLEX_OUTPUT);
  result.set_channel(i, spectrum);
}

}  // namespace

cv::Size KCF_Tracker::workingSize(const cv::Mat& frame) const {
  return p_half_scale ? cv::Size(cvRound(frame.cols * 0.5), cvRound(frame.rows * 0.5)) : frame.size();
}

KCF_Tracker::WorkingArea KCF_Tracker::workingArea(const cv::Mat& frame, int cx, int cy, int reachX,
                                                  int reachY) const {
  WorkingArea area;
  area.size = workingSize(frame);
  const cv::Rect wanted = cv::Rect(cx - reachX, cy - reachY, 2 * reachX + 1, 2 * reachY + 1) &
                          cv::Rect(cv::Point(), area.size);
  if (wanted.empty()) {
    area.rect = cv::Rect(cv::Point(), cv::Size());
    return area;
  }
  cv::Rect source = wanted;
  if (p_half_scale) {
    int x0, x1, y0, y1;
    halfScaleSpan(wanted.x, wanted.br().x, frame.cols, x0, x1);
    halfScaleSpan(wanted.y, wanted.br().y, frame.rows, y0, y1);
    source = cv::Rect(x0, y0, x1 - x0, y1 - y0);
  }
  cv::Mat grey;
  if (frame.channels() == 3)
    cv::cvtColor(frame(source), grey, cv::COLOR_BGR2GRAY);
  else
    grey = frame(source);
  grey.convertTo(area.pixels, CV_32F, 1, 0);
  if (p_half_scale) {
    cv::resize(area.pixels, area.pixels, cv::Size(0, 0), 0.5, 0.5, cv::INTER_CUBIC);
    // Working pixels from source.x / 2 on, of which those wanted are exact.
    area.pixels = area.pixels(cv::Rect(wanted.x - source.x / 2, wanted.y - source.y / 2,
                                       wanted.width, wanted.height));
  }
  area.rect = wanted;
  return area;
}

KCF_Tracker::WorkingArea KCF_Tracker::windowArea(const cv::Mat& frame, bool moving) const {
  // A window reaches half its size and a pixel from its centre; the peak of
  // the response moves the centre by at most half the window and a cell.
  const int halfWidth = p_window_dims.width / 2 + 1, halfHeight = p_window_dims.height / 2 + 1;
  const int moveX = moving ? p_window_dims.width / 2 + p_cell_px + 1 : 0;
  const int moveY = moving ? p_window_dims.height / 2 + p_cell_px + 1 : 0;
  return workingArea(frame, int(p_target.cx), int(p_target.cy), halfWidth + moveX,
                     halfHeight + moveY);
}

void KCF_Tracker::init(cv::Mat& img, BBox& region) {
  BBox r = region;
  if (!r.isAxisAligned()) r.convertToAxisAlignBBox(true);
  *p_commentary << "KCF init : " << "t_l w h [" << r.tl.x << ", " << r.tl.y << ", "
            << r.tr.x - r.tl.x << ", " << r.bl.y - r.tl.y << "]" << std::endl;

  const cv::Point2f centre = centreOf(r);
  p_target.cx = centre.x;
  p_target.cy = centre.y;
  p_target.w = r.tr.x - r.tl.x;
  p_target.h = r.bl.y - r.tl.y;
  *p_commentary << "KCF init conv. : [" << p_target.cx << ", " << p_target.cy << ", " << p_target.w
            << ", " << p_target.h << "]" << std::endl;

  // Written so that a not-a-number size also gets the minimum.
  if (!(p_target.w >= kMinSide)) p_target.w = kMinSide;
  if (!(p_target.h >= kMinSide)) p_target.h = kMinSide;

  p_half_scale = p_target.w * p_target.h > kHalfScaleArea;
  if (p_half_scale) {
    *p_commentary << "resizing image by factor of 2" << std::endl;
    p_target.cx /= 2;
    p_target.cy /= 2;
    p_target.w /= 2;
    p_target.h /= 2;
  }
  // A region wider or higher than the frame is learnt as the part of it that
  // a frame can hold: its windows would otherwise be mostly repeated border,
  // at a cost that grows with the region rather than with the frame. The
  // region keeps its size.
  const cv::Size working = workingSize(img);
  const double modelWidth = std::min(p_target.w, double(working.width));
  const double modelHeight = std::min(p_target.h, double(working.height));
  p_window_dims = cv::Size(int(std::floor(modelWidth * (1 + p_pad_factor))),
                           int(std::floor(modelHeight * (1 + p_pad_factor))));
  if (p_fast_transform_sizes)
    p_window_dims = cv::Size(cv::getOptimalDFTSize(p_window_dims.width / p_cell_px) * p_cell_px,
                             cv::getOptimalDFTSize(p_window_dims.height / p_cell_px) * p_cell_px);
  p_label_sigma = std::sqrt(modelWidth * modelHeight) * p_label_sigma_factor / p_cell_px;
  p_label_spectrum = fft2(gaussian_shaped_labels(p_label_sigma, p_window_dims.width / p_cell_px,
                                                 p_window_dims.height / p_cell_px));
  p_hann_window = cosine_window_function(p_label_spectrum.cols, p_label_spectrum.rows);

  train(windowArea(img, false), p_model_spectra, p_model_alpha);
  p_peak_score = 1.0;
}

void KCF_Tracker::track(cv::Mat& img) {
  // Both windows of the frame, before and after the move, in one area.
  const WorkingArea working = windowArea(img, true);
  ComplexMat_<float> zf = windowSpectrum(working);
  const ComplexMat_<float> kzf =
      gaussian_correlation(zf, p_model_spectra, p_kernel_bandwidth, false);
  const cv::Mat response = ifft2(p_model_alpha * kzf);

  double peak;
  cv::Point loc;
  cv::minMaxLoc(response, nullptr, &peak, nullptr, &loc);
  p_peak_score = (0.5 + peak) / 1.5;

  // The response is cyclic: peaks past the middle are negative shifts.
  if (loc.y > response.rows / 2) loc.y -= response.rows;
  if (loc.x > response.cols / 2) loc.x -= response.cols;
  p_target.cx += loc.x * p_cell_px;
  p_target.cy += loc.y * p_cell_px;

  ComplexMat_<float> xf, alphaf;
  if (loc.x == 0 && loc.y == 0) {
    // Not moved: the window to learn from is the one just searched, whose
    // spectra are those a new extraction would give.
    xf = std::move(zf);
    alphaf = regressionSpectrum(xf);
  } else {
    train(working, xf, alphaf);
  }
  blendModel(xf, alphaf, p_update_rate);
}

BBox KCF_Tracker::getBBox() {
  const double scale = p_half_scale ? 2 : 1;
  const double cx = p_target.cx * scale, cy = p_target.cy * scale;
  const double w = p_target.w * scale, h = p_target.h * scale;
  BBox b;
  b.tl = cv::Point2f(float(cx - w / 2), float(cy - h / 2));
  b.tr = cv::Point2f(float(cx + w / 2), float(cy - h / 2));
  b.bl = cv::Point2f(float(cx - w / 2), float(cy + h / 2));
  b.br = cv::Point2f(float(cx + w / 2), float(cy + h / 2));
  return b;
}

double KCF_Tracker::sizeRatio(BBox& bbox) const {
  const double scale = p_half_scale ? 2 : 1;
  const double area = BBox::polygonArea({bbox.tl, bbox.bl, bbox.br, bbox.tr});
  return area / (p_target.w * scale * (p_target.h * scale));
}

void KCF_Tracker::updateTrackerPosition(BBox& bbox, bool size_check, cv::Mat& img) {
  if (size_check) {
    if (std::fabs(std::log(sizeRatio(bbox))) > kUpdateMaxLogRatio) init(img, bbox);
    return;
  }
  const cv::Point2f centre = centreOf(bbox);
  const double scale = p_half_scale ? 0.5 : 1;
  p_target.cx = centre.x * scale;
  p_target.cy = centre.y * scale;
}

void KCF_Tracker::setTrackerPosition(BBox& bbox, cv::Mat& img, bool no_reinit, double weight) {
  const double ratio = sizeRatio(bbox);
  *p_commentary << "KCF REINIT score : " << ratio << std::endl;
  // Written so that a not-a-number ratio re-initialises too.
  if (!no_reinit && !(std::fabs(std::log(ratio)) < kSoftResetMaxLogRatio)) {
    init(img, bbox);
    return;
  }
  *p_commentary << "KCF SOFT RESET" << std::endl;
  BBox r = bbox;
  if (!r.isAxisAligned()) r.convertToAxisAlignBBox(true);
  const cv::Point2f centre = centreOf(r);
  const double scale = p_half_scale ? 0.5 : 1;
  p_target.cx = centre.x * scale;
  p_target.cy = centre.y * scale;

  ComplexMat_<float> xf, alphaf;
  train(windowArea(img, false), xf, alphaf);
  blendModel(xf, alphaf, weight);
}

void KCF_Tracker::blendModel(const ComplexMat_<float>& xf, const ComplexMat_<float>& alphaf,
                             double rate) {
  const float keep = float(1 - rate), learn = float(rate);
  p_model_spectra.blend(keep, xf, learn);
  p_model_alpha.blend(keep, alphaf, learn);
}

ComplexMat_<float> KCF_Tracker::windowSpectrum(const WorkingArea& working) {
  const cv::Mat patch = get_subwindow(working, int(p_target.cx), int(p_target.cy),
                                      p_window_dims.width, p_window_dims.height);
  const std::vector<cv::Mat> features =
      p_features.extract(patch, kFhogMode, p_cell_px, kOrientBins, kBinMode, kClip);
  return p_fewer_transforms ? fft2Paired(features, p_hann_window) : fft2(features, p_hann_window);
}

void KCF_Tracker::train(const WorkingArea& working, ComplexMat_<float>& xf,
                        ComplexMat_<float>& alphaf) {
  xf = windowSpectrum(working);
  alphaf = regressionSpectrum(xf);
}

ComplexMat_<float> KCF_Tracker::regressionSpectrum(const ComplexMat_<float>& xf) {
  const ComplexMat_<float> kf = gaussian_correlation(xf, xf, p_kernel_bandwidth, true);
  return p_label_spectrum / (kf + float(p_ridge));
}

cv::Mat KCF_Tracker::get_subwindow(const cv::Mat& input, int cx, int cy, int width, int height) {
  return get_subwindow(WorkingArea{input, cv::Rect(cv::Point(), input.size()), input.size()}, cx, cy,
                       width, height);
}

cv::Mat KCF_Tracker::get_subwindow(const WorkingArea& area, int cx, int cy, int width, int height) {
  const cv::Size input = area.size;
  int x1 = cx - width / 2, y1 = cy - height / 2;
  const int x2 = cx + width / 2, y2 = cy + height / 2;
  if (x1 >= input.width || y1 >= input.height || x2 < 0 || y2 < 0)
    return cv::Mat::zeros(height, width, CV_32F);

  int left = 0, top = 0, right = 0, bottom = 0;
  if (x1 < 0) {
    left = -x1;
    x1 = 0;
  }
  if (y1 < 0) {
    top = -y1;
    y1 = 0;
  }
  // Odd sizes reach one pixel further right and down.
  int xEnd = x2 + width % 2, yEnd = y2 + height % 2;
  if (x2 >= input.width) {
    right = xEnd - input.width;
    xEnd = input.width;
  }
  if (y2 >= input.height) {
    bottom = yEnd - input.height;
    yEnd = input.height;
  }
  if (xEnd <= x1 || yEnd <= y1) return cv::Mat::zeros(height, width, CV_32F);

  const cv::Rect read(x1, y1, xEnd - x1, yEnd - y1);
  TRACKER_CHECK_AT((read & area.rect) == read, kSource, 400);
  cv::Mat patch;
  cv::copyMakeBorder(area.pixels(read - area.rect.tl()), patch, top, bottom, left, right,
                     cv::BORDER_REPLICATE);
  TRACKER_CHECK_AT(patch.cols == width && patch.rows == height, kSource, 401);
  return patch;
}

ComplexMat_<float> KCF_Tracker::gaussian_correlation(const ComplexMat_<float>& xf,
                                                     const ComplexMat_<float>& yf, double sigma,
                                                     bool self_correlation) {
  const float xx = xf.total_sqr_mag() / float(xf.cols * xf.rows);
  const float yy = self_correlation ? xx : yf.total_sqr_mag() / float(yf.cols * yf.rows);
  cv::Mat xy_sum;
  if (p_fewer_transforms) {
    // The inverse transform is linear: one of the channels' summed products
    // instead of one a channel.
    xy_sum = ifft2(self_correlation ? xf.sqr_mag_sum() : xf.mul_conj_sum(yf));
  } else {
    // The channels' inverses summed per element in channel order, as the sum
    // over a merged matrix's channels would be, without the merge.
    const ComplexMat_<float> xyf = self_correlation ? xf.sqr_mag() : xf.mul_conj(yf);
    xy_sum = cv::Mat::zeros(xf.rows, xf.cols, CV_32F);
    for (const cv::Mat& channel : ifft2Channels(xyf))
      for (int r = 0; r < channel.rows; ++r) {
        const float* in = channel.ptr<float>(r);
        float* out = xy_sum.ptr<float>(r);
        for (int c = 0; c < channel.cols; ++c) out[c] += in[c];
      }
  }
  const float numel_inv = 1.0f / float(xf.rows * xf.cols * xf.n_channels);
  cv::Mat d = ((xx + yy) - 2 * xy_sum) * numel_inv;
  cv::max(d, 0, d);
  cv::Mat k;
  cv::exp(-1 / (sigma * sigma) * d, k);
  return fft2(k);
}

ComplexMat_<float> KCF_Tracker::fft2(const cv::Mat& input) {
  cv::Mat spectrum;
  cv::dft(input, spectrum, cv::DFT_COMPLEX_OUTPUT);
  ComplexMat_<float> result(input.cols, input.rows, 1);
  result.set_channel(0, spectrum);
  return result;
}

ComplexMat_<float> KCF_Tracker::fft2(const std::vector<cv::Mat>& input, const cv::Mat& window) {
  ComplexMat_<float> result(input[0].cols, input[0].rows, int(input.size()));
  // Channels are independent: each is transformed alone, wherever it runs.
  forEachChunk(int(input.size()), [&](int i) { transformChannel(input, window, i, result); });
  return result;
}

ComplexMat_<float> KCF_Tracker::fft2Paired(const std::vector<cv::Mat>& input, const cv::Mat& window) {
  const int channels = int(input.size());
  ComplexMat_<float> result(input[0].cols, input[0].rows, channels);
  forEachChunk((channels + 1) / 2, [&](int pair) {
    const size_t first = size_t(2 * pair);
    if (first + 1 == size_t(channels)) {
      transformChannel(input, window, int(first), result);
      return;
    }
    // z = x + iy with x and y real: Z(k) = X(k) + iY(k), and as X and Y are
    // conjugate-symmetric, X(k) = (Z(k) + conj Z(-k)) / 2 and
    // Y(k) = (Z(k) - conj Z(-k)) / 2i.
    const cv::Mat planes[2] = {input[first].mul(window), input[first + 1].mul(window)};
    cv::Mat z, spectrum;
    cv::merge(planes, 2, z);
    cv::dft(z, spectrum, 0);
    const int rows = spectrum.rows, cols = spectrum.cols;
    std::vector<std::complex<float>>& x = result.p_data[first];
    std::vector<std::complex<float>>& y = result.p_data[first + 1];
    x.resize(size_t(rows) * cols);
    y.resize(size_t(rows) * cols);
    for (int r = 0; r < rows; ++r) {
      const cv::Vec2f* row = spectrum.ptr<cv::Vec2f>(r);
      const cv::Vec2f* mirrored = spectrum.ptr<cv::Vec2f>((rows - r) % rows);
      for (int c = 0; c < cols; ++c) {
        const cv::Vec2f a = row[c], b = mirrored[(cols - c) % cols];
        x[size_t(r) * cols + c] = {0.5f * (a[0] + b[0]), 0.5f * (a[1] - b[1])};
        y[size_t(r) * cols + c] = {0.5f * (a[1] + b[1]), 0.5f * (b[0] - a[0])};
      }
    }
  });
  return result;
}

cv::Mat KCF_Tracker::ifft2(const ComplexMat_<float>& spectrum) {
  cv::Mat result;
  if (spectrum.n_channels == 1) {
    cv::dft(spectrum.to_cv_mat(), result, kInverseFlags);
    return result;
  }
  cv::merge(ifft2Channels(spectrum), result);
  return result;
}

std::vector<cv::Mat> KCF_Tracker::ifft2Channels(const ComplexMat_<float>& spectrum) {
  std::vector<cv::Mat> channels(size_t(spectrum.n_channels));
  forEachChunk(spectrum.n_channels, [&](int i) {
    cv::dft(spectrum.channel_to_cv_mat(i), channels[size_t(i)], kInverseFlags);
  });
  return channels;
}

cv::Mat KCF_Tracker::circshift(const cv::Mat& patch, int shift_x, int shift_y) {
  // Block copies along x into a temporary, then along y; a shift of 0 copies.
  const int sx = ((shift_x % patch.cols) + patch.cols) % patch.cols;
  const int sy = ((shift_y % patch.rows) + patch.rows) % patch.rows;
  cv::Mat temp(patch.size(), CV_32F), result(patch.size(), CV_32F);
  const int cols = patch.cols, rows = patch.rows;
  patch.colRange(0, cols - sx).copyTo(temp.colRange(sx, cols));
  if (sx > 0) patch.colRange(cols - sx, cols).copyTo(temp.colRange(0, sx));
  temp.rowRange(0, rows - sy).copyTo(result.rowRange(sy, rows));
  if (sy > 0) temp.rowRange(rows - sy, rows).copyTo(result.rowRange(0, sy));
  return result;
}

cv::Mat KCF_Tracker::gaussian_shaped_labels(double sigma, int n_cols, int n_rows) {
  cv::Mat labels(n_rows, n_cols, CV_32F);
  const int rowHalf = n_rows / 2, colHalf = n_cols / 2;
  const double sigmaSq = sigma * sigma;
  for (int y = -rowHalf; y < n_rows - rowHalf; ++y)
    for (int x = -colHalf; x < n_cols - colHalf; ++x)
      labels.at<float>(y + rowHalf, x + colHalf) =
          float(std::exp(-0.5 * (y * y + x * x) / sigmaSq));

  // Peak of value 1 to element (0, 0).
  cv::Mat rot_labels = circshift(labels, -colHalf, -rowHalf);
  TRACKER_CHECK_AT(rot_labels.at<float>(0,0) >= 1.f - 1e-10f, kSource, 230);
  return rot_labels;
}

cv::Mat KCF_Tracker::cosine_window_function(int n_cols, int n_rows) {
  const double twoPi = 6.283185307179586;
  // A side of one cell is its own centre and keeps full weight.
  auto hann = [twoPi](int n, int rows, int cols) {
    cv::Mat m(rows, cols, CV_32F);
    float* v = m.ptr<float>();
    if (n == 1) {
      v[0] = 1;
      return m;
    }
    const double nInv = 1.0 / (n - 1);
    for (int i = 0; i < n; ++i) v[i] = float(0.5 * (1 - std::cos(twoPi * i * nInv)));
    return m;
  };
  const cv::Mat m1 = hann(n_cols, 1, n_cols), m2 = hann(n_rows, n_rows, 1);
  return m2 * m1;
}
