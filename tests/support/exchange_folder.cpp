#include "exchange_folder.h"

#include "text_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

ExchangeFolder::ExchangeFolder() {
  std::string pattern = (fs::temp_directory_path() / "exchange-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  path_ = mkdtemp(buffer.data());
}

ExchangeFolder::~ExchangeFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ExchangeFolder::write(const std::string& name, const std::string& text) const {
  std::ofstream(file(name), std::ios::binary) << text;
}

std::string ExchangeFolder::read(const std::string& name) const { return readFile(file(name)); }

std::string ExchangeFolder::image(const std::string& name, const cv::Mat& pixels) const {
  cv::imwrite(file(name), pixels);
  return file(name);
}

std::vector<std::string> ExchangeFolder::outputLines() const {
  return splitLines(read("output.txt"));
}

std::string runIn(const ExchangeFolder& folder, const std::string& command) {
  const std::string err = folder.file("stderr.txt");
  std::string line = "cd '" + folder.path() + "' && " + command + " > stdout.txt 2> '" + err + "'";
  int status = std::system(line.c_str());
  std::string text = folder.read("stderr.txt");
  if (status != 0) text += "\n[exit status " + std::to_string(status) + "]";
  return text;
}
