#include "core.h"

void Core::init(cv::Mat&, BBox& region, Properties&) { initialRegion = region; }

BBox Core::track(cv::Mat&) { return initialRegion; }
