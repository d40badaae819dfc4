// Writes the module's type stubs from their template, with the settings of
// include/fusiontracker/settings.h in the places marked for them:
//   make-stub TEMPLATE OUTPUT
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>

#include <fusiontracker/settings.h>

namespace {

// Whole-number settings are ints in Python, the others floats.
#define FUSIONTRACKER_STUB_TYPE(type) (std::is_same<type, int>::value ? "int" : "float")

// One nested class per group, in the order of the table, and its attribute.
std::string settingsClasses() {
  std::ostringstream text;
  std::string group, attributes;
  const auto closeGroup = [&] {
    if (group.empty()) return;
    std::string name = group;
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    text << "    class " << name << ":\n" << attributes << "        def __init__(self) -> None: ...\n"
         << "    " << group << ": Settings." << name << "\n";
    attributes.clear();
  };
#define FUSIONTRACKER_STUB_SETTING(g, name, type, ...)                                 \
  if (group != #g) {                                                                 \
    closeGroup();                                                                    \
    group = #g;                                                                      \
  }                                                                                  \
  attributes += std::string("        ") + #name + ": " + FUSIONTRACKER_STUB_TYPE(type) + "\n";
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_STUB_SETTING)
#undef FUSIONTRACKER_STUB_SETTING
  closeGroup();
  std::string classes = text.str();
  return classes.substr(0, classes.size() - 1);
}

// One keyword per setting, by its file key.
std::string configKeywords() {
  std::string text;
#define FUSIONTRACKER_STUB_KEYWORD(group, name, type, ...) \
  text += std::string("        ") + #group "_" #name + ": " + FUSIONTRACKER_STUB_TYPE(type) + " = ...,\n";
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_STUB_KEYWORD)
#undef FUSIONTRACKER_STUB_KEYWORD
  return text.substr(0, text.size() - 1);
}

void replace(std::string& text, const std::string& mark, const std::string& with) {
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-stub TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "make-stub: cannot read " << argv[1] << "\n";
    return 1;
  }
  replace(text, "@SETTINGS_CLASSES@", settingsClasses());
  replace(text, "@CONFIG_KEYWORDS@", configKeywords());
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::cerr << "make-stub: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
