#pragma once

#include <complex>
#include <vector>

#include <opencv2/core.hpp>

#include "base/check.h"

// Multi-channel complex matrix: one row-major vector of rows * cols elements per
// channel. Holds the full (not half) spectra of the correlation filter.
template <typename T>
class ComplexMat_ {
 public:
  int cols = 0;
  int rows = 0;
  int n_channels = 0;
  std::vector<std::vector<std::complex<T>>> p_data;

  ComplexMat_() = default;
  // Creates n_channels empty vectors, not zeros: a channel has its rows * cols elements only after
  // set_channel.
  ComplexMat_(int cols_, int rows_, int n_channels_)
      : cols(cols_), rows(rows_), n_channels(n_channels_), p_data(n_channels_) {}

  // `result` is a two-channel (real, imaginary) matrix of rows x cols.
  void set_channel(int idx, const cv::Mat& result) {
    TRACKER_CHECK_AT(idx >= 0 && idx < n_channels, "src/kcf/complexmat", 30);
    std::vector<std::complex<T>>& channel = p_data[idx];
    // Clearing first makes a second call replace the channel instead of appending to it.
    channel.clear();
    channel.reserve(size_t(rows) * cols);
    for (int r = 0; r < rows; ++r) {
      const cv::Vec<T, 2>* row = result.ptr<cv::Vec<T, 2>>(r);
      for (int c = 0; c < cols; ++c) channel.emplace_back(row[c][0], row[c][1]);
    }
  }

  cv::Mat to_cv_mat() const {
    TRACKER_CHECK_AT(p_data.size() >= 1, "src/kcf/complexmat", 57);
    return channel_to_cv_mat(0);
  }

  cv::Mat channel_to_cv_mat(int idx) const {
    cv::Mat result(rows, cols, CV_MAKETYPE(cv::DataType<T>::depth, 2));
    const std::vector<std::complex<T>>& channel = p_data[idx];
    for (int r = 0; r < rows; ++r) {
      cv::Vec<T, 2>* row = result.ptr<cv::Vec<T, 2>>(r);
      for (int c = 0; c < cols; ++c) {
        const std::complex<T>& v = channel[size_t(r) * cols + c];
        row[c] = cv::Vec<T, 2>(v.real(), v.imag());
      }
    }
    return result;
  }

  // Sums over all channels together: 3 + 4i in one and 1 in another give 25 + 1 = 26.
  T total_sqr_mag() const {
    T sum = 0;
    for (const auto& channel : p_data)
      for (const auto& v : channel) sum += v.real() * v.real() + v.imag() * v.imag();
    return sum;
  }

  // The result stays complex with a zero imaginary part, so it can go straight into the other
  // operators.
  ComplexMat_ sqr_mag() const {
    return mat_const_operator([](std::complex<T>& v) {
      v = std::complex<T>(v.real() * v.real() + v.imag() * v.imag(), 0);
    });
  }

  // One channel: sqr_mag()'s channels summed element by element in channel
  // order, without sqr_mag()'s copy.
  ComplexMat_ sqr_mag_sum() const {
    return channel_sum([](const std::complex<T>& v, const std::complex<T>*, size_t) {
      return std::complex<T>(v.real() * v.real() + v.imag() * v.imag(), 0);
    }, nullptr);
  }

  // One channel: mul_conj(rhs)'s channels summed element by element in
  // channel order, without mul_conj's copy.
  ComplexMat_ mul_conj_sum(const ComplexMat_& rhs) const {
    TRACKER_CHECK(rhs.n_channels == n_channels && rhs.cols == cols && rhs.rows == rows,
                  "src/kcf/complexmat");
    return channel_sum([](const std::complex<T>& v, const std::complex<T>* other, size_t j) {
      std::complex<T> product = v;
      product *= std::conj(other[j]);
      return product;
    }, &rhs);
  }

  ComplexMat_ conj() const {
    return mat_const_operator([](std::complex<T>& v) { v = std::conj(v); });
  }

  // This times the conjugate of rhs, element by element: (*this) * rhs.conj()
  // without the conjugate's copy.
  ComplexMat_ mul_conj(const ComplexMat_& rhs) const {
    return mat_mat_operator(
        [](std::complex<T>& a, const std::complex<T>& b) { a *= std::conj(b); }, rhs);
  }

  // In place, the value of *this * keep + rhs * learn with the operations of
  // that expression, without its three copies.
  void blend(const T& keep, const ComplexMat_& rhs, const T& learn) {
    TRACKER_CHECK(rhs.n_channels == n_channels && rhs.cols == cols && rhs.rows == rows,
                  "src/kcf/complexmat");
    for (int i = 0; i < n_channels; ++i) {
      std::vector<std::complex<T>>& lhs = p_data[i];
      const std::vector<std::complex<T>>& other = rhs.p_data[i];
      for (size_t j = 0; j < lhs.size(); ++j) {
        std::complex<T> learnt = other[j];
        learnt *= learn;
        lhs[j] *= keep;
        lhs[j] += learnt;
      }
    }
  }

  ComplexMat_ operator*(const T& s) const {
    return mat_const_operator([s](std::complex<T>& v) { v *= s; });
  }

  // Adds to the real part only.
  ComplexMat_ operator+(const T& s) const {
    return mat_const_operator([s](std::complex<T>& v) { v += s; });
  }

  ComplexMat_ operator*(const ComplexMat_& rhs) const {
    return mat_mat_operator([](std::complex<T>& a, const std::complex<T>& b) { a *= b; }, rhs);
  }

  // A zero element in rhs gives a non-finite quotient; adding a positive scalar to a squared
  // magnitude beforehand keeps the denominators above zero.
  ComplexMat_ operator/(const ComplexMat_& rhs) const {
    return mat_mat_operator([](std::complex<T>& a, const std::complex<T>& b) { a /= b; }, rhs);
  }

  ComplexMat_ operator+(const ComplexMat_& rhs) const {
    return mat_mat_operator([](std::complex<T>& a, const std::complex<T>& b) { a += b; }, rhs);
  }

 private:
  // The sum over the channels i of term(channel i's element j, rhs's channel
  // i or null, j), channel by channel.
  template <typename Term>
  ComplexMat_ channel_sum(Term term, const ComplexMat_* rhs) const {
    ComplexMat_ result(cols, rows, 1);
    std::vector<std::complex<T>>& sum = result.p_data[0];
    sum.assign(size_t(rows) * cols, std::complex<T>());
    for (int i = 0; i < n_channels; ++i) {
      const std::vector<std::complex<T>>& channel = p_data[i];
      const std::complex<T>* other = rhs ? rhs->p_data[i].data() : nullptr;
      for (size_t j = 0; j < channel.size(); ++j) sum[j] += term(channel[j], other, j);
    }
    return result;
  }

  template <typename Op>
  ComplexMat_ mat_mat_operator(Op op, const ComplexMat_& mat_rhs) const {
    // Equal shapes let one index run over both operands. The loop is bounded by the left channel's
    // size, so a channel filled on the left must be filled on the right too.
    TRACKER_CHECK_AT(mat_rhs.n_channels == n_channels && mat_rhs.cols == cols && mat_rhs.rows == rows,
              "src/kcf/complexmat", 131);
    ComplexMat_ result = *this;
    for (int i = 0; i < n_channels; ++i) {
      std::vector<std::complex<T>>& lhs = result.p_data[i];
      const std::vector<std::complex<T>>& rhs = mat_rhs.p_data[i];
      for (size_t j = 0; j < lhs.size(); ++j) op(lhs[j], rhs[j]);
    }
    return result;
  }

  template <typename Op>
  ComplexMat_ mat_const_operator(Op op) const {
    ComplexMat_ result = *this;
    for (auto& channel : result.p_data)
      for (auto& v : channel) op(v);
    return result;
  }
};
