/*
 * Formats the progress text from the frames done, the total and the elapsed seconds, and leaves
 * printing to the caller.
 */
#include "video/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int barWidth = 30;

// Minutes are not split into hours: 3725.4 rounds to 3725 and gives "62:05".
std::string clock(double seconds) {
  const long whole = std::lround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof(text), "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string progressLine(int done, int total, double seconds) {
  const double fps = seconds > 0 ? done / seconds : 0;
  char speed[32];
  std::snprintf(speed, sizeof(speed), "%.1f fps", fps);
  if (total <= 0) return std::to_string(done) + " frames  " + speed;
  // A total can be too low; without this cap the number of dots below would go negative.
  done = std::min(done, total);
  const int filled = int(double(barWidth) * done / total);
  const std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
  const std::string left = fps > 0 ? clock((total - done) / fps) + " left" : "--:-- left";
  return bar + " " + std::to_string(done) + "/" + std::to_string(total) + " frames  " + speed +
         "  " + left;
}
