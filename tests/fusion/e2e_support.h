#pragma once

#include <string>
#include <vector>

#include "exchange_folder.h"

// Writes region.txt (the first ground-truth region) and images.txt (the first
// `frames` frames) for a sequence folder in the VOT layout.
void prepareSequence(const ExchangeFolder& dir, const std::string& sequence, int frames);

// Mean overlap of result lines with the sequence's ground truth, frame by frame.
double meanOverlap(const std::string& groundTruth, const std::vector<std::string>& output);
