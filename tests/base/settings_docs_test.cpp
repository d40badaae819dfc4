// The settings' page shows the table of settings.h as it is: its keys,
// designed values, ranges and reasons, made from the same table as the record.
// UPDATE_SETTINGS_DOCS=1 writes it into the page. Its table of the default
// profile names every value the profile sets, with the designed one.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/profiles.h"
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

TEST(SettingsPage, NamesEveryValueOfTheDefaultProfile) {
  const std::string page = readFile(kPage);
  const std::string heading = "| key | designed | default | why |";
  size_t at = page.find(heading);
  ASSERT_NE(at, std::string::npos) << kPage << " has no table of the default profile";
  std::string rows;
  for (at = page.find('\n', page.find('\n', at) + 1) + 1; page.compare(at, 2, "| ") == 0;
       at = page.find('\n', at) + 1) {
    // The first three cells of the row: key, designed value, default value.
    size_t end = at;
    for (int cell = 0; cell < 3; ++cell) end = page.find('|', end + 1);
    rows += page.substr(at, end - at + 1) + "\n";
  }
  std::string expected;
  for (const auto& [key, value] : findProfile(kDefaultProfile)->values)
    expected += "| `" + std::string(key) + "` | " + valueText(findSettingKey(key)->designed) +
                " | " + valueText(value) + " |\n";
  EXPECT_EQ(rows, expected);
}

}  // namespace
