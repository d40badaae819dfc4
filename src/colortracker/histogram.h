#pragma once

#include <cstddef>
#include <vector>

// Joint colour histogram over three 8-bit channels, kept normalised to sum 1.
// The first channel is the most significant in the flat bin index. A plain
// value type: copying copies the bins.
class Histogram {
 public:
  std::vector<double> data;  // empty until the first insertValues
  int binsPerChannel;
  int valueRange;
  int binWidth;              // set by insertValues (0 before)
  float invBinWidth;         // set by insertValues (0 before)

  Histogram(int binsPerChannel, int valueRange);

  // Adds one sample per entry of ch1 (ch2 and ch3 hold the other channels of
  // the same pixels), weighted by `weights` when it has exactly one entry per
  // sample and by 1 otherwise, then normalises. Adds to the existing content.
  // Samples outside [0, valueRange) are not counted.
  void insertValues(std::vector<int>& ch1, std::vector<int>& ch2, std::vector<int>& ch3,
                    std::vector<double>& weights);
  // insertValues one sample at a time: prepareBins, then add for each sample
  // in order, then normalize.
  void prepareBins();
  void add(int a, int b, int c, double weight) {
    const long index = binIndex(a, b, c);
    if (index >= 0) data[std::size_t(index)] += weight;
  }

  // Bhattacharyya coefficient over the bins both histograms have; 0 when
  // either is empty.
  double computeSimilarity(Histogram* other);

  // Value of the bin holding colour (a, b, c); 0 for a colour outside the
  // range or a histogram that has no bins yet.
  double getValue(int a, int b, int c) const { return valueAt(binIndex(a, b, c)); }
  // Whether every colour falls in the same bin of both histograms, so that
  // one bin index reads both.
  bool sameBins(const Histogram& other) const {
    return binsPerChannel == other.binsPerChannel && valueRange == other.valueRange &&
           invBinWidth == other.invBinWidth;
  }
  // Flat bin index of a colour, or -1 when the colour has no bin.
  long binIndex(int a, int b, int c) const {
    const int qa = bin(a), qb = bin(b), qc = bin(c);
    if (qa < 0 || qb < 0 || qc < 0) return -1;
    return (long(qa) * binsPerChannel + qb) * binsPerChannel + qc;
  }
  // Value of a bin by its index; 0 for -1 or a bin the histogram lacks.
  double valueAt(long index) const {
    return index < 0 || std::size_t(index) >= data.size() ? 0.0 : data[std::size_t(index)];
  }

  void clear();
  void normalize();
  void multiplyByWeights(Histogram* weights);

  // Smallest non-zero bin, at most 1.
  double getMin();

  // Bins become weights: w / v capped at 1, and 1 for empty bins, so rare
  // colours weigh 1 and frequent ones less in proportion to 1 / v.
  void transformByWeight(double w);
  void transformToWeights();

  // data = (1 - alpha) * data + alpha * other, only when both have the same,
  // non-zero number of bins. Not renormalised.
  void addExpHist(double alpha, const Histogram& other);

 private:
  std::size_t binCount() const;
  int bin(int v) const {
    if (v < 0 || v >= valueRange) return -1;
    const int q = int(float(v) * invBinWidth);
    return q < binsPerChannel ? q : -1;
  }
};
