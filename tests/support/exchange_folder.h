#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

// A scratch working directory for runs under the file exchange.
class ExchangeFolder {
 public:
  ExchangeFolder();
  ~ExchangeFolder();
  ExchangeFolder(const ExchangeFolder&) = delete;
  ExchangeFolder& operator=(const ExchangeFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  // Writes an image and returns its absolute path.
  std::string image(const std::string& name, const cv::Mat& pixels) const;
  std::vector<std::string> outputLines() const;

 private:
  std::string path_;
};

// Runs `command` in `folder`; returns its standard error.
std::string runIn(const ExchangeFolder& folder, const std::string& command);

// Starts `program` with `arguments` in `folder`, its output in stdout.txt and
// stderr.txt there, and returns at once with its process id.
pid_t startIn(const ExchangeFolder& folder, const std::string& program,
              const std::vector<std::string>& arguments = {});

// Waits until the file `name` in `folder` has `lines` lines, at most a few
// minutes; false if it never does.
bool waitForLines(const ExchangeFolder& folder, size_t lines, const std::string& name = "output.txt");

// Sends `signal` to the started process and waits for it to end; returns its
// wait status, or -1 when it cannot be waited for.
int signalAndReap(pid_t pid, int signal);
