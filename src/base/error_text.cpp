/*
 * Reduces an exception to one non-empty line.
 */
#include "base/error_text.h"

#include <opencv2/core.hpp>

std::string errorText(const std::exception& error) {
  std::string text;
  if (const auto* opencv = dynamic_cast<const cv::Exception*>(&error))
    text = "OpenCV: " + opencv->err + (opencv->func.empty() ? "" : " in " + opencv->func);
  else
    text = error.what();
  // Without a line break find_first_of gives npos, and substr keeps the whole text.
  text = text.substr(0, text.find_first_of("\r\n"));
  return text.empty() ? "an error without a text" : text;
}
