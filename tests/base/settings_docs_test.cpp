// The settings' page shows the table of settings.h as it is: its keys,
// designed values, ranges and reasons, made from the same table as the record.
// UPDATE_SETTINGS_DOCS=1 writes it into the page.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_table.h"
#include "text_files.h"

namespace {

const std::string kPage = SETTINGS_PAGE;
const std::string kStart = "<!-- The table is made from include/fusiontracker/settings.h";
const std::string kEnd = "<!-- end of the table -->";

std::string table() {
  std::string text =
      "| key | designed | takes | left out of a file | what it sets | why these bounds |\n"
      "|---|---|---|---|---|---|\n";
  for (const SettingKey& s : settingKeys())
    text += "| `" + std::string(s.key) + "` | " + valueText(s.designed) + " | " + rangeText(s) +
            " | " + (s.noted ? "noted" : "silent") + " | " + s.summary + " | " + s.bounds + " |\n";
  return text;
}

TEST(SettingsPage, ShowsTheTableOfSettings) {
  std::string page = readFile(kPage);
  const size_t start = page.find(kStart);
  ASSERT_NE(start, std::string::npos) << kPage << " has no place for the table";
  const size_t from = page.find('\n', start) + 1;
  const size_t to = page.find(kEnd, from);
  ASSERT_NE(to, std::string::npos) << kPage << " has no end of the table";
  if (std::getenv("UPDATE_SETTINGS_DOCS")) {
    page.replace(from, to - from, table());
    std::ofstream(kPage, std::ios::binary) << page;
    return;
  }
  EXPECT_EQ(page.substr(from, to - from), table())
      << "run UPDATE_SETTINGS_DOCS=1 " << ::testing::internal::GetArgvs()[0];
}

}  // namespace
