/*
 * Wraps strtol so that `value` is written only on success; the int version narrows after the long
 * one has checked the range.
 */
#include "base/option_values.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool readInteger(const std::string& text, long lowest, long highest, long& value) {
  // strtol would take empty text as 0 and skip the blank in " 12", leaving nothing over to object
  // to.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || number < lowest || number > highest) return false;
  value = number;
  return true;
}

bool readInteger(const std::string& text, int lowest, int highest, int& value) {
  long number = 0;
  if (!readInteger(text, long(lowest), long(highest), number)) return false;
  value = int(number);
  return true;
}
