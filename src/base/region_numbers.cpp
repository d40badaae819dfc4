#include "base/region_numbers.h"

#include <cctype>
#include <locale>
#include <sstream>

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The end of the digits from `at` on.
size_t digitsEnd(const std::string& text, size_t at) {
  while (at < text.size() && digit(text[at])) ++at;
  return at;
}

// The end of the decimal number that starts at `at`: a sign, digits with or
// without a fraction (or a fraction alone) and an exponent; `at` itself when
// no number starts there. Hexadecimal, infinities and not-a-number are no
// decimal numbers.
size_t decimalEnd(const std::string& text, size_t at) {
  size_t end = at;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const size_t whole = end;
  end = digitsEnd(text, end);
  bool digits = end > whole;
  if (end < text.size() && text[end] == '.') {
    const size_t fraction = end + 1;
    end = digitsEnd(text, fraction);
    digits = digits || end > fraction;
  }
  if (!digits) return at;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const size_t exponentEnd = digitsEnd(text, exponent);
    if (exponentEnd == exponent) return at;
    end = exponentEnd;
  }
  return end;
}

// The float of a decimal number, false beyond the float range (a value too
// small for a float reads as 0, as the standard streams read it).
bool toFloat(const std::string& number, float& value) {
  std::istringstream in(number);
  in.imbue(std::locale::classic());
  return bool(in >> value);
}

}  // namespace

bool readRegionNumbers(const std::string& line, std::vector<float>& numbers) {
  numbers.clear();
  size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  while (true) {
    const size_t end = decimalEnd(line, at);
    float value;
    if (end == at || !toFloat(line.substr(at, end - at), value)) return false;
    numbers.push_back(value);
    // Blanks, a comma, or both; a comma may end the line.
    at = end;
    while (at < line.size() && blank(line[at])) ++at;
    const bool comma = at < line.size() && line[at] == ',';
    if (comma) ++at;
    while (at < line.size() && blank(line[at])) ++at;
    if (at == line.size()) return true;
    if (!comma && at == end) return false;  // a letter or a sign straight after a number
  }
}
