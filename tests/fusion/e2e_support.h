#pragma once

#include <string>
#include <vector>

#include "exchange_folder.h"
#include "synthetic/synthetic_sequence.h"

// Writes region.txt (the first ground-truth region) and images.txt (the first
// `frames` frames) for a sequence folder in the VOT layout.
void prepareSequence(const ExchangeFolder& dir, const std::string& sequence, int frames);

// Writes the synthetic sequence of `frames` frames, occluded from frame
// `occlusionStart` on for `occlusionLength` frames, into `dir`/sequence and
// prepares the exchange files for all of it. Returns the sequence folder, or
// an empty string when it could not be written.
std::string prepareSyntheticSequence(const ExchangeFolder& dir, int frames, int occlusionStart,
                                     int occlusionLength);
// The same for any synthetic sequence.
std::string prepareSyntheticSequence(const ExchangeFolder& dir, const SyntheticSpec& spec);

// Overlap of each result line with the sequence's ground truth; NaN where the
// ground truth holds no region.
std::vector<double> frameOverlaps(const std::string& groundTruth, const std::vector<std::string>& output);

// Mean overlap of result lines with the sequence's ground truth, over the
// frames whose region is known.
double meanOverlap(const std::string& groundTruth, const std::vector<std::string>& output);
