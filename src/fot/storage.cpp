/*
 * Defines the maps that hold the recorded histories and decides, while static objects are
 * initialised, whether recording starts switched on.
 */
#include "fot/storage.h"

#include <cstdlib>
#include <cstring>

namespace {

// An unset variable gives a null pointer, which is tested before the first character is read. Only
// the exact text "0" is refused, so "00" or "false" still turns recording on.
bool recordingRequested() {
  const char* setting = std::getenv("TRACKER_FOT_DEBUG_STORE");
  return setting && *setting && std::strcmp(setting, "0") != 0;
}

}  // namespace

std::map<std::string, std::vector<int>> Storage::val_int;
std::map<std::string, std::vector<double>> Storage::val_double;
std::map<std::string, std::vector<std::vector<double>>> Storage::val_doublevec;
std::map<std::string, std::vector<cv::Point2f>> Storage::val_point2f;
std::map<std::string, BBox> Storage::val_bbox;
std::map<std::string, cv::Mat> Storage::val_mat;
std::map<std::string, std::vector<cv::Mat>> Storage::val_matvec;
std::map<std::string, std::vector<unsigned char>> Storage::val_uchar;
std::map<std::string, std::vector<cv::Scalar>> Storage::val_scalar;
std::map<std::string, std::vector<unsigned int>> Storage::val_uint;
std::map<std::string, std::vector<std::vector<int>>> Storage::val_intvec;
std::map<std::string, std::vector<std::vector<cv::Point2f>>> Storage::val_point2fvec;

// The environment is read this once; a later change of the variable has no effect, whereas
// assigning the flag does.
std::atomic<bool> Storage::recording{recordingRequested()};
std::mutex Storage::writing;
