/*
 * Gives tests a temporary working directory and runs programs inside it, either to completion with
 * runIn or in the background with startIn. A background run is followed through the files it
 * writes, with waitForLines polling them, and is ended by signalAndReap, which also collects its
 * status. The directory vanishes with its ExchangeFolder, so the object must outlive the processes
 * working there.
 */
#include "exchange_folder.h"

#include "text_files.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

ExchangeFolder::ExchangeFolder() {
  std::string pattern = (fs::temp_directory_path() / "exchange-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs a writable, null-terminated
  // copy of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  path_ = mkdtemp(buffer.data());
}

ExchangeFolder::~ExchangeFolder() {
  std::error_code ignored;
  // The overload taking an error code does not report a failed removal by throwing, which would
  // end the program if it left a destructor.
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
  // This is the raw wait status, not the exit code: a program that exits with 2 appears as 512. An
  // empty result therefore means success without a word on standard error.
  if (status != 0) text += "\n[exit status " + std::to_string(status) + "]";
  return text;
}

pid_t startIn(const ExchangeFolder& folder, const std::string& program,
              const std::vector<std::string>& arguments) {
  // execv wants an array of mutable pointers closed by a null. The entries point into the caller's
  // strings, so nothing is copied.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The directory changes first, so that the relative output names, and a relative program path,
    // resolve inside the folder.
    if (chdir(folder.path().c_str()) != 0 || !std::freopen("stdout.txt", "w", stdout) ||
        !std::freopen("stderr.txt", "w", stderr))
      _exit(127);
    execv(program.c_str(), argv.data());
    // Reached only if execv failed. _exit skips the exit handlers inherited from the test process.
    _exit(127);
  }
  return pid;
}

bool waitForLines(const ExchangeFolder& folder, size_t lines, const std::string& name) {
  // 30000 polls 10 ms apart make about five minutes. A file that does not exist yet reads as
  // empty, so waiting may begin before the program creates it.
  for (int k = 0; k < 30000; ++k) {
    if (splitLines(folder.read(name)).size() >= lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int signalAndReap(pid_t pid, int signal) {
  // The signal has to be one that ends the process, because waitpid blocks until it does.
  kill(pid, signal);
  int status = 0;
  return waitpid(pid, &status, 0) == pid ? status : -1;
}
