// A configuration file as the record reads it: opened by OpenCV's file
// storage in a child process, checked to hold keys, its keys read and handed
// back (the API's Config::fromFile, behind `tracker --config FILE`, reads the
// same way). A crash or an endless loop of OpenCV's reader on a malformed
// document ends only the child; here the document is then unparsable. A
// value that is no number or lies outside its setting's range refuses the
// document: the record never holds one. Its first byte picks
// the file name's extension, which OpenCV's reader falls back on when the
// content does not say its format; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/properties.h"

namespace {

const char* const kNames[] = {"settings.yml", "settings.xml", "settings.json", "settings"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char scratch[] = "/tmp/configuration-fuzz-XXXXXX";
  if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % 4];
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  const Properties properties(name);
  unlink(name.c_str());
  // Whatever the file held, the record holds only values its settings take.
  Properties read = properties;
  read.visitAllKeys([](const SettingKey& setting, auto& value) {
    if (!rangeProblem(setting, double(value)).empty()) std::abort();
  });
  if (!findProfile(read.profile)) std::abort();
  return 0;
}
