#pragma once

#include <vector>

#include <opencv2/core.hpp>

// Randomised k-d trees of float rows with a best-bin-first search: the trees
// of OpenCV's k-d tree index (cv::flann::KDTreeIndexParams), built from the
// same draws of this thread's cv::theRNG(), and its search with the same
// checks, so that every nearest neighbour and distance is the one that index
// finds. Built with vector sums and searched without the index's locks and
// allocations, both cost a fraction of the index's.
class KdForest {
 public:
  // A row and its squared L2 distance to the query.
  struct Neighbour {
    int index = -1;
    float squaredDistance = 0;
  };
  // What one search needs besides the forest, kept by the caller from
  // search to search.
  struct Scratch {
    struct Branch {
      int node;
      float mindist;
    };
    std::vector<Branch> heap;
    std::vector<unsigned char> checked;
  };

  KdForest() = default;
  // Builds `trees` trees on a copy of rows (CV_32F, one channel), drawing
  // from this thread's cv::theRNG(). No rows, no trees.
  KdForest(const cv::Mat& rows, int trees);
  // The same on rows handed over: rows laid out one after the other are kept
  // as they are instead of a copy, so whoever else holds them must not write
  // into them.
  KdForest(cv::Mat&& rows, int trees);

  bool empty() const { return roots.empty(); }
  // The rows the forest is built on.
  const cv::Mat& rows() const { return data; }

  // The nearest row to `query` (rows().cols values) that a search of at most
  // `checks` leaves finds; index -1 without trees.
  Neighbour nearest(const float* query, int checks, Scratch& scratch) const;

 private:
  // An inner node splits on `feature` at `value`; a leaf (child1 < 0) holds
  // the row `feature`.
  struct Node {
    int feature;
    float value;
    int child1, child2;
  };

  int divide(int* indices, int count, float* mean, float* variance);
  int split(int* indices, int count, float* mean, float* variance, int& feature, float& value) const;
  void searchFrom(int node, float mindist, const float* query, int checks, int& checkCount,
                  Neighbour& best, bool& found, Scratch& scratch) const;

  cv::Mat data;
  std::vector<Node> nodes;
  std::vector<int> roots;
};
