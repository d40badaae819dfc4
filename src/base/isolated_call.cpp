/*
 * Forks a child that runs a callable and sends its string back through a pipe, while the parent
 * reads until a deadline. The end of the pipe marks the end of the report, and the child's exit
 * status then decides whether it counts. Once the fork has succeeded, the parent waits for the
 * child whatever the outcome, so no zombie stays.
 */
#include "base/isolated_call.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

void writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A partial report must end in a non-zero status, or the parent would take the shortened
    // string as finished.
    if (n <= 0) _exit(3);
    done += size_t(n);
  }
}

[[noreturn]] void runChild(const std::function<std::string()>& work, int fd) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
  std::string output;
  try {
    output = work();
  } catch (...) {
    _exit(2);
  }
  writeAll(fd, output);
  _exit(0);
}

// Reads `fd` to its end; false when the deadline or an error came first.
bool readUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& into) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // poll takes a negative timeout as no limit at all, so a passed deadline has to return before
    // the call.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    into.append(buffer, size_t(n));
  }
}

}  // namespace

IsolatedCall callIsolated(const std::function<std::string()>& work,
                          std::chrono::milliseconds limit) {
  IsolatedCall call;
  int fds[2];
  if (pipe(fds) != 0) return call;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return call;
  }
  if (child == 0) {
    close(fds[0]);
    runChild(work, fds[1]);
  }
  // read reports the end only once no process holds the write end, so the parent's copy has to go
  // first.
  close(fds[1]);
  const bool ended = readUntil(fds[0], std::chrono::steady_clock::now() + limit, call.output);
  close(fds[0]);
  // Without the kill, waitpid below could block on a child that never ends.
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended)
    call.end = IsolatedCall::End::overran;
  else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    call.end = IsolatedCall::End::finished;
  if (call.end != IsolatedCall::End::finished) call.output.clear();
  return call;
}
