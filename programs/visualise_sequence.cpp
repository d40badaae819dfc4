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

#include "base/error_text.h"
#include "base/image_file.h"
#include "base/line_file.h"
#include "base/run_files.h"
#include "base/text_input.h"
#include "cli/usage.h"
#include "drawing/track_drawing.h"
#include "drawing/video_writer.h"

namespace {

const int thumbnailWidth = 320;
const int sheetColumns = 6;

// The lines of a file that the run reads; none for a directory or a device.
std::vector<std::string> readLines(const std::string& path, std::vector<RunFileClaim>& claims) {
  std::vector<std::string> lines;
  std::string why;
  if (!readableAsFile(path, why)) return lines;
  std::ifstream in(path);
  claims.emplace_back(path);
  for (std::string line;;) {
    const LineRead read = readLine(in, line);
    if (read == LineRead::end || read == LineRead::failed) return lines;
    lines.push_back(read == LineRead::line ? line : "");  // too long for a path or a region
  }
}

int fail(const std::string& message) {
  std::cerr << message << std::endl;
  return 1;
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

int visualise(int argc, char** argv) {
  failWritesBeyondFileSizeLimit();  // the video is read back: a cut one shows there
  // No picture may take the place of a file it is drawn from.
  std::vector<RunFileClaim> inputs;
  const std::vector<std::string> frames = readLines(argv[1], inputs);
  const double fps = std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 25.0;
  const int every = std::max(1, std::atoi(argv[3]));
  const std::string videoPath = argv[4], sheetPath = argv[5];
  std::vector<Track> tracks;
  for (int k = 6; k < argc; k += 3) {
    Track track{argv[k], parseColour(argv[k + 1]), {}};
    for (const auto& line : readLines(argv[k + 2], inputs)) track.regions.push_back(parseRegion(line));
    tracks.push_back(std::move(track));
  }
  for (const std::string& frame : frames) inputs.emplace_back(frame);
  for (const std::string& output : {videoPath, sheetPath})
    if (const std::string input = claimedAs(output); !input.empty())
      return fail("Cannot write " + output + ": " + (input == output ? "it" : input) +
                  " is a file the pictures are drawn from");
  if (sameFile(videoPath, sheetPath)) return fail("The video and the contact sheet are one file");

  cv::VideoWriter video;
  cv::Size frameSize;
  std::vector<cv::Mat> thumbnails;
  int written = 0;
  for (size_t index = 0; index < frames.size(); ++index) {
    cv::Mat image = readImageFile(frames[index]);
    if (image.empty() && frameSize.empty()) continue;  // nothing to size a blank frame by yet
    if (image.empty()) image = cv::Mat(frameSize, CV_8UC3, cv::Scalar::all(0));
    if (frameSize.empty()) {
      frameSize = image.size();
      std::string error;
      if (!openVideo(video, videoPath, fps, evenSized(image).size(), error))
        return fail("Cannot write the video " + videoPath + ": " + error);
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
    ++written;
  }
  if (thumbnails.empty()) return fail("No frame of " + std::string(argv[1]) + " can be read");
  video.release();
  if (!videoHolds(videoPath, written))
    return fail("Cannot write the video " + videoPath + ": it does not play back its " +
                std::to_string(written) + " frames");
  std::string why = "OpenCV's writer failed";
  try {
    if (cv::imwrite(sheetPath, contactSheet(thumbnails, tracks))) return 0;
  } catch (const cv::Exception& e) {
    why = errorText(e);  // a name of no image format
  }
  return fail("Cannot write the contact sheet " + sheetPath + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  if (const bool help = helpAsked(argc, argv); help || argc < 6 || (argc - 6) % 3 != 0)
    return printUsage(
        "usage: visualise-sequence IMAGES_LIST FPS EVERY VIDEO SHEET [NAME COLOUR REGIONS]...\n", help);
  // OpenCV's errors run over several lines.
  try {
    return visualise(argc, argv);
  } catch (const std::exception& e) {
    return fail(errorText(e));
  }
}
