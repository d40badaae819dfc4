/*
 * Joins the three strings as given, unquoted and without a line end.
 */
#include "cli/profile_option.h"

std::string profileContradiction(const std::string& asked, const std::string& file,
                                 const std::string& picked) {
  return "--profile " + asked + " but " + file + " picks the profile " + picked;
}
