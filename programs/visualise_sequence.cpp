// Draws the ground truth and the regions of several trackers on the frames of
// one sequence: an MP4 video of every frame and a PNG contact sheet of every
// n-th frame, each with a legend.
//
// usage: visualise-sequence IMAGES_LIST FPS EVERY VIDEO SHEET [NAME COLOUR REGIONS]...
#include <fstream>
#include <iostream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "drawing/track_drawing.h"
#include "drawing/video_writer.h"

namespace {

const int thumbnailWidth = 320;
const int sheetColumns = 6;

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

cv::Mat contactSheet(const std::vector<cv::Mat>& thumbnails, const std::vector<Track>& tracks) {
  const int columns = std::min(sheetColumns, int(thumbnails.size()));
  const int rows = (int(thumbnails.size()) + columns - 1) / columns;
  const cv::Size cell = thumbnails.front().size();
  cv::Mat grid(rows * cell.height, columns * cell.width, CV_8UC3, cv::Scalar::all(30));
  for (size_t k = 0; k < thumbnails.size(); ++k) {
    const cv::Rect where(int(k % columns) * cell.width, int(k / columns) * cell.height,
                         cell.width, cell.height);
    thumbnails[k].copyTo(grid(where));
  }
  cv::Mat sheet;
  cv::vconcat(legendBand(tracks, grid.cols), grid, sheet);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 6) % 3 != 0) {
    std::cerr << "usage: visualise-sequence IMAGES_LIST FPS EVERY VIDEO SHEET [NAME COLOUR REGIONS]..."
              << std::endl;
    return 2;
  }
  const std::vector<std::string> frames = readLines(argv[1]);
  const double fps = std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 25.0;
  const int every = std::max(1, std::atoi(argv[3]));
  const std::string videoPath = argv[4], sheetPath = argv[5];
  std::vector<Track> tracks;
  for (int k = 6; k < argc; k += 3) {
    Track track{argv[k], parseColour(argv[k + 1]), {}};
    for (const auto& line : readLines(argv[k + 2])) track.regions.push_back(parseRegion(line));
    tracks.push_back(std::move(track));
  }

  cv::VideoWriter video;
  cv::Size frameSize;
  std::vector<cv::Mat> thumbnails;
  for (size_t index = 0; index < frames.size(); ++index) {
    cv::Mat image = cv::imread(frames[index], cv::IMREAD_COLOR);
    if (image.empty() && frameSize.empty()) continue;  // nothing to size a blank frame by yet
    if (image.empty()) image = cv::Mat(frameSize, CV_8UC3, cv::Scalar::all(0));
    if (frameSize.empty()) {
      frameSize = image.size();
      if (!openVideo(video, videoPath, fps, evenSized(image).size())) {
        std::cerr << "Cannot write the video " << videoPath << std::endl;
        return 1;
      }
    }
    if (image.size() != frameSize) cv::resize(image, image, frameSize);
    if (index % every == 0) {
      // Drawn after shrinking, so that the outlines stay visible on the sheet.
      cv::Mat thumbnail;
      const double zoom = double(thumbnailWidth) / image.cols;
      cv::resize(image, thumbnail, cv::Size(), zoom, zoom, cv::INTER_AREA);
      drawFrame(thumbnail, tracks, index, zoom, false);
      thumbnails.push_back(thumbnail);
    }
    drawFrame(image, tracks, index, 1.0, true);
    video.write(evenSized(image));
  }
  if (thumbnails.empty()) {
    std::cerr << "No frame of " << argv[1] << " can be read" << std::endl;
    return 1;
  }
  if (!cv::imwrite(sheetPath, contactSheet(thumbnails, tracks))) {
    std::cerr << "Cannot write the contact sheet " << sheetPath << std::endl;
    return 1;
  }
  return 0;
}
