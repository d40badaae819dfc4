#include "base/region_numbers.h"

#include <cctype>
#include <sstream>

namespace {

bool startsNumber(int c) { return std::isdigit(c) || c == '+' || c == '-' || c == '.'; }

void skipBlanks(std::istream& in) {
  while (std::isspace(in.peek())) in.get();
}

}  // namespace

bool readRegionNumbers(const std::string& line, std::vector<float>& numbers) {
  std::istringstream in(line);
  numbers.clear();
  float value;
  // The stream refuses numbers beyond the float range, so every value is finite.
  if (!(in >> value)) return false;
  numbers.push_back(value);
  for (;;) {
    skipBlanks(in);
    if (in.peek() == EOF) return true;
    if (!startsNumber(in.peek())) {
      const int separator = in.get();
      skipBlanks(in);
      if (in.peek() == EOF) return separator == ',';
    }
    if (!(in >> value)) return false;
    numbers.push_back(value);
  }
}
