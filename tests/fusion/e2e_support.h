#pragma once

#include <string>
#include <vector>

#include "exchange_folder.h"

// Writes region.txt (the first ground-truth region) and images.txt (the first
// `frames` frames) for a sequence folder in the VOT layout.
void prepareSequence(const ExchangeFolder& dir, const std::string& sequence, int frames);

// Writes the synthetic sequence of `frames` frames, occluded from frame
// `occlusionStart` on for `occlusionLength` frames, into `dir`/sequence and
// prepares the exchange files for all of it. Returns the sequence folder, or
// an empty string when it could not be written.
std::string prepareSyntheticSequence(const ExchangeFolder& dir, int frames, int occlusionStart,
                                     int occlusionLength);

// Mean overlap of result lines with the sequence's ground truth, frame by frame.
double meanOverlap(const std::string& groundTruth, const std::vector<std::string>& output);
