// Follows a patch of noise that moves by (4, 3) pixels, and expects an error
// for an empty frame. Exits 0 when both hold.
#include <cmath>
#include <cstdio>

#include <fusiontracker/tracker.h>

int main() {
  cv::Mat canvas(260, 340, CV_8UC3);
  cv::RNG random(5);
  random.fill(canvas, cv::RNG::UNIFORM, 0, 256);
  const cv::Mat first = canvas(cv::Rect(10, 10, 320, 240)).clone();
  const cv::Mat second = canvas(cv::Rect(6, 7, 320, 240)).clone();

  fusiontracker::Tracker tracker;
  tracker.init(first, cv::Rect2f(120, 90, 60, 44));
  const cv::Rect2f box = tracker.update(second).region.boundingBox();
  std::printf("%g %g %g %g\n", box.x, box.y, box.width, box.height);
  const bool followed = std::fabs(box.x - 124) < 1.5f && std::fabs(box.y - 93) < 1.5f;

  bool refused = false;
  try {
    tracker.update(cv::Mat());
  } catch (const fusiontracker::Error& e) {
    refused = true;
  }
  return followed && refused ? 0 : 1;
}
