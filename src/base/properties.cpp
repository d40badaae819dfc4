/*
 * Fills the settings record from a built-in profile and an OpenCV file-storage document. readFile
 * runs readInThisProcess in a forked child, which reads into a copy and sends back a tagged byte
 * string; the parent takes the values over only from a whole report. Both sides walk the members
 * with visitAllKeys, so its order is the layout of the report. Values from profiles and documents
 * alike pass through assign, which rounds and checks them.
 */
#include "base/properties.h"

#include "base/isolated_call.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string_view>
#include <type_traits>

namespace {

// Sets a member to `value` when the setting takes it: a whole-number setting
// takes the nearest whole number. Returns why it does not, or "".
template <typename T>
std::string assign(const SettingKey& setting, T& member, double value) {
  // Rounding comes before the range check, so that the number checked is the one stored: with a
  // highest value of 10, 10.4 becomes 10 and passes.
  if (std::is_same<T, int>::value) value = std::nearbyint(value);
  std::string problem = rangeProblem(setting, value);
  if (problem.empty()) member = T(value);
  return problem;
}

// The decimal whole number that `text` gives `key` (YAML `key: 12`, JSON
// `"key": 12`, XML `<key>12</key>`) when it lies beyond 32 bits, where OpenCV's
// reader keeps only its low bits (4294967360 reads as 64); else NaN.
double wideWholeNumber(const std::string& text, const std::string& key) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The key's name may also turn up inside a longer key or other text, so the search goes on until
  // an occurrence is followed by a whole number, and that one decides.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const char before = at == 0 ? '\n' : text[at - 1];
    size_t p = at + key.size();
    const bool xml = before == '<';
    if (!xml && !blank(before) && before != '{' && before != ',' && before != '"' && before != '\'')
      continue;
    if (!xml && p < text.size() && (text[p] == '"' || text[p] == '\'')) ++p;
    while (!xml && p < text.size() && blank(text[p])) ++p;
    // For the key `size`, `size: 12` has its colon here, while `sizes: 12` has an s and is passed
    // over.
    if (p >= text.size() || text[p] != (xml ? '>' : ':')) continue;
    ++p;
    while (p < text.size() && blank(text[p])) ++p;
    const size_t start = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    const size_t digits = p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    // A real or hexadecimal number is no whole decimal one.
    constexpr std::string_view notWhole = ".eExX";
    if (p == digits || (p < text.size() && notWhole.find(text[p]) != std::string_view::npos))
      continue;
    const double number = std::strtod(text.substr(start, p - start).c_str(), nullptr);
    // NaN for a number that fits an int tells readKey to keep OpenCV's own reading.
    const bool wide =
        number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min();
    return wide ? number : std::nan("");
  }
  return std::nan("");
}

}  // namespace

// An absent key leaves the member as it is and is no problem. A storage that is not open counts as
// one in which every key is absent.
template <typename T>
std::string Properties::readKey(const SettingKey& setting, T& member, cv::FileStorage& fs,
                                std::ostream& notes, const std::string& text) {
  const cv::FileNode node = fs.isOpened() ? fs[setting.key] : cv::FileNode();
  if (node.empty()) {
    if (setting.noted) notes << "Parameter \"" << setting.key << "\" not specified in file.\n";
    return "";
  }
  if (!node.isInt() && !node.isReal()) {
    const std::string given = node.isString() ? "\"" + node.string() + "\"" : "not a number";
    return std::string(setting.key) + " is " + given + "; it takes " + rangeText(setting);
  }
  if (node.isInt()) {
    // The wrapped value could pass the range check (64 for 4294967360), so the number from the
    // text is judged in its place.
    const double wide = wideWholeNumber(text, setting.key);
    return assign(setting, member, std::isnan(wide) ? double(int(node)) : wide);
  }
  return assign(setting, member, double(node));
}

Properties Properties::ofProfile(const Profile& profile) {
  Properties properties;
  properties.profile = profile.name;
  for (const auto& [key, value] : profile.values) {
    const std::string problem = properties.set(key, value);
    // A profile with an unknown key or a value out of range is a mistake in the built-in table, so
    // it throws instead of being reported.
    CV_Assert(problem.empty());
  }
  return properties;
}

std::string Properties::set(const std::string& key, double value) {
  // This answer stands unless the visit meets the key and replaces it with assign's result.
  std::string problem = "unknown setting " + key;
  visitAllKeys([&](const SettingKey& setting, auto& member) {
    if (key == setting.key) problem = assign(setting, member, value);
  });
  return problem;
}

bool Properties::get(const std::string& key, double& value) const {
  // visitAllKeys is not const and hands out writable members, so a const record visits a copy of
  // itself.
  Properties copy = *this;
  bool known = false;
  copy.visitAllKeys([&](const SettingKey& setting, auto& member) {
    if (key != setting.key) return;
    known = true;
    value = double(member);
  });
  return known;
}

std::string Properties::readProfile(cv::FileStorage& fs) {
  const cv::FileNode node = fs.isOpened() ? fs["profile"] : cv::FileNode();
  if (node.empty()) return "";
  const Profile* picked = node.isString() ? findProfile(node.string()) : nullptr;
  // The profile replaces the whole record, so it has to be read before the single keys, whose
  // values would otherwise be lost.
  if (picked) {
    *this = ofProfile(*picked);
    return "";
  }
  const std::string given = node.isString() ? "\"" + node.string() + "\"" : "not a name";
  return "profile is " + given + "; it is one of " + profileNamesText();
}

std::string Properties::readKeys(cv::FileStorage& fs, std::ostream& notes,
                                 const std::string& text) {
  std::string problem = readProfile(fs);
  visitAllKeys([&](const SettingKey& setting, auto& member) {
    // The visit cannot be left early, so the keys after the first problem are skipped here. Those
    // before it stay set, and a caller that must keep its old values reads into a copy.
    if (problem.empty()) problem = readKey(setting, member, fs, notes, text);
  });
  return problem;
}

namespace {

// How long OpenCV's reader may take on a settings document before it is taken
// for stuck: a real one is read in milliseconds.
constexpr std::chrono::seconds kReadLimit(10);

// The child's report: a tag, then for a read document the values of every
// member in visitAllKeys order, the profile's name ended by a NUL and the
// notes, or else the reason.
constexpr char kRead = 'r', kUnopened = 'u', kUnparsable = 'p', kRefused = 'x';

bool holdsKeys(const cv::FileStorage& fs) {
  // Looking a key up in a list or a number throws.
  const cv::FileNode top = fs.root();
  // An empty root passes too: it yields no keys, so the document changes nothing.
  return top.isMap() || top.isNone();
}

// sizeof looks through the reference to the member's own type. Two 4-byte ints and an 8-byte
// double would give 16.
size_t valuesSize() {
  size_t size = 0;
  Properties().visitAllKeys([&](const SettingKey&, auto& value) { size += sizeof value; });
  return size;
}

}  // namespace

std::string Properties::readInThisProcess(const std::string& file) const {
  cv::FileStorage fs;
  try {
    fs.open(file, cv::FileStorage::READ);
  } catch (const cv::Exception& e) {
    return kUnparsable + e.err;
  } catch (const std::exception& e) {
    return kUnparsable + std::string(e.what());
  }
  if (!fs.isOpened()) return std::string(1, kUnopened);
  if (!holdsKeys(fs)) return kUnparsable + std::string("its top level is no map of keys");
  Properties read = *this;
  std::ostringstream notes;
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  if (const std::string problem = read.readKeys(fs, notes, text.str()); !problem.empty())
    return kRefused + problem;
  std::string report(1, kRead);
  read.visitAllKeys([&](const SettingKey&, auto& value) {
    // Raw bytes will do because the reader is the process this one was forked from, with the same
    // types and layout. It holds only for plain number members, which memcpy can put back.
    report.append(reinterpret_cast<const char*>(&value), sizeof value);
  });
  return report + read.profile + '\0' + notes.str();
}

Properties::FileRead Properties::readFile(const std::string& file, std::ostream& notes,
                                          std::string* why) {
  const IsolatedCall call = callIsolated([&] { return readInThisProcess(file); }, kReadLimit);
  const std::string& report = call.output;
  const char tag = report.empty() ? '\0' : report[0];
  const bool finished = call.end == IsolatedCall::End::finished;
  if (finished && tag == kUnopened) return FileRead::unopened;
  if (finished && tag == kRefused && report.size() > 1) {
    if (why) *why = report.substr(1);
    return FileRead::refused;
  }
  // The search for the NUL starts behind the values, whose raw bytes may hold zeros themselves. A
  // report too short for that gives npos.
  const size_t profileEnd = report.find('\0', 1 + valuesSize());
  // The order of these tests matters: substr throws when it starts beyond the end of the report,
  // so the name is cut out only once its NUL has been found.
  if (!finished || tag != kRead || profileEnd == std::string::npos ||
      !findProfile(report.substr(1 + valuesSize(), profileEnd - 1 - valuesSize()))) {
    if (why) {
      if (call.end == IsolatedCall::End::overran)
        *why = "OpenCV's reader did not finish on it";
      else if (call.end == IsolatedCall::End::finished && tag == kUnparsable)
        *why = report.size() > 1 ? report.substr(1) : "OpenCV's reader cannot parse it";
      else
        *why = "OpenCV's reader crashed on it";
    }
    return FileRead::unparsable;
  }
  size_t at = 1;
  // The record is first changed here, so the returns above leave the old values in place. With
  // members of 4, 4 and 8 bytes, the values start at 1, 5 and 9 and the name at 17.
  visitAllKeys([&](const SettingKey&, auto& value) {
    std::memcpy(&value, report.data() + at, sizeof value);
    at += sizeof value;
  });
  profile = report.substr(at, profileEnd - at);
  notes << report.substr(profileEnd + 1);
  return FileRead::read;
}

// findProfile cannot return null here, since profiles() lists the default profile under that name.
Properties::Properties(const std::string& file, std::ostream& notes)
    : Properties(ofProfile(*findProfile(kDefaultProfile))) {
  // A file that cannot be opened reads as an empty one; asking OpenCV first
  // would only add its own complaint to the output.
  if (std::ifstream(file).good()) {
    std::string why;
    const FileRead read = readFile(file, notes, &why);
    // The child's notes on absent keys have already been passed on, so going further would write
    // notes twice.
    if (read == FileRead::read) return;
    if (read == FileRead::unparsable)
      std::cerr << "Error parsing configuration file " << file << "! Keeping the defaults."
                << std::endl;
    if (read == FileRead::refused)
      std::cerr << "Error in configuration file " << file << ": " << why
                << "! Keeping the defaults." << std::endl;
  }
  // A storage that was never opened gives no keys, so this changes no value and only writes the
  // notes for the defaults kept.
  cv::FileStorage none;
  readKeys(none, notes);
}
