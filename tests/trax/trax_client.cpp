/*
 * Runs a server program as a child process and exchanges protocol lines with it over pipes or a
 * loopback socket. The constructor prepares the channel, forks, and leaves the parent with one
 * descriptor for each direction; after that the transport matters little. Sending writes straight
 * to the server, while receiving collects bytes in a buffer and hands out one message at a time,
 * setting other lines aside. Closing the input tells the server that no more will come, and
 * finish() then collects its exit status, once.
 */
#include "trax_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Long enough for a sanitizer build on a busy machine; only a hang reaches it.
constexpr int guardMilliseconds = 60000;

// Close-on-exec keeps the parent's ends out of the server. If the server inherited the write end
// of its own input, it would never see that input end. On failure both ends are -1, which the
// later code skips.
void pipeCloseOnExec(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
}

int openFile(const std::string& path, int flags) {
  return open(path.c_str(), flags | O_CLOEXEC, 0644);
}

}  // namespace

TraxClient::TraxClient(const std::vector<std::string>& argv, Transport transport,
                       const std::string& errorFile, const std::string& outputFile) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, listener = -1;
  std::vector<std::string> environment;
  // Inherited TRAX_ variables are dropped, so the server sees only those that the chosen transport
  // adds below.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TRAX_", 0) != 0) environment.push_back(entry);
  }
  if (transport == Transport::socket) {
    // The listener is ready before the fork: the port must be known for the environment, and a
    // server that connects early waits in the queue until accept4.
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    environment.push_back("TRAX_SOCKET=" + std::to_string(ntohs(address.sin_port)));
  } else {
    pipeCloseOnExec(in);
    pipeCloseOnExec(out);
    if (transport == Transport::descriptors) {
      // A fork keeps descriptor numbers, so the numbers of this process are valid in the child
      // too.
      environment.push_back("TRAX_IN=" + std::to_string(in[0]));
      environment.push_back("TRAX_OUT=" + std::to_string(out[1]));
    }
  }
  // These arrays point into the strings of argv and environment, which must not change from here
  // on. They are built before the fork so that the child has only system calls left to make.
  std::vector<char*> args, env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const int err = openFile(errorFile, O_WRONLY | O_CREAT | O_TRUNC);
  const int output = openFile(outputFile, O_WRONLY | O_CREAT | O_TRUNC);
  const int nothing = openFile("/dev/null", O_RDONLY);

  pid_ = fork();
  if (pid_ == 0) {
    if (transport == Transport::standardStreams) {
      // The copy that dup2 makes does not inherit close-on-exec, so it survives execve while the
      // original pipe end is closed.
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
    } else {
      dup2(nothing, STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      if (transport == Transport::descriptors) {
        // Here the server uses the pipe ends under their own numbers, so the flag has to be
        // cleared on them.
        fcntl(in[0], F_SETFD, 0);
        fcntl(out[1], F_SETFD, 0);
      }
    }
    dup2(err, STDERR_FILENO);
    execve(args[0], args.data(), env.data());
    // Reached only when execve fails. _exit leaves the parent's exit handlers and buffered output
    // alone, and finish() then returns 127.
    _exit(127);
  }
  // The parent must give up the server's ends. While it held out[1], reading would not reach the
  // end of the stream after the server exits.
  for (int fd : {err, output, nothing, in[0], out[1]})
    if (fd >= 0) close(fd);
  if (transport == Transport::socket) {
    pollfd wait{listener, POLLIN, 0};
    if (poll(&wait, 1, guardMilliseconds) == 1) {
      toServer_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      // A second descriptor for the same socket lets closeInput and closeOutput work separately,
      // as with two pipes.
      fromServer_ = toServer_ >= 0 ? dup(toServer_) : -1;
    }
    close(listener);
  } else {
    toServer_ = in[1];
    fromServer_ = out[0];
  }
  // The server may be gone before it reads everything.
  signal(SIGPIPE, SIG_IGN);
}

// Closing both directions first gives a waiting server a reason to exit before finish() waits for
// it.
TraxClient::~TraxClient() {
  closeInput();
  closeOutput();
  if (pid_ > 0) finish();
}

void TraxClient::sendLine(const std::string& line) { sendRaw(line + "\n"); }

void TraxClient::sendRaw(const std::string& bytes) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped. An error
  // ends it silently; the caller notices through receive() or finish().
  for (size_t done = 0; toServer_ >= 0 && done < bytes.size();) {
    const ssize_t wrote = write(toServer_, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return;
    done += size_t(wrote);
  }
}

void TraxClient::closeInput() {
  if (toServer_ >= 0) {
    // One socket carries both directions: end only ours.
    shutdown(toServer_, SHUT_WR);
    // On a pipe the shutdown fails without effect, and this close is what ends the server's input.
    close(toServer_);
  }
  toServer_ = -1;
}

void TraxClient::closeOutput() {
  if (fromServer_ >= 0) close(fromServer_);
  fromServer_ = -1;
}

std::optional<trax::Message> TraxClient::receive() {
  while (fromServer_ >= 0) {
    // One read can bring several lines or part of one. Complete lines are served from the buffer
    // first, and a partial line stays until the rest arrives.
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      const trax::ParsedLine parsed = trax::parseLine(line);
      if (parsed.kind == trax::ParsedLine::Kind::message) return parsed.message;
      foreignLines.push_back(line);
      continue;
    }
    pollfd wait{fromServer_, POLLIN, 0};
    if (poll(&wait, 1, guardMilliseconds) != 1) return std::nullopt;
    char chunk[4096];
    const ssize_t got = read(fromServer_, chunk, sizeof(chunk));
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, size_t(got));
  }
  return std::nullopt;
}

int TraxClient::finish() {
  // Without a child, or after it has been collected, there is nothing to wait for, so a second
  // call returns -1.
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMilliseconds);
  int status = 0;
  // Asking every 5 ms instead of blocking is what makes the deadline possible.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  // Death by a signal is reported the way shells do: SIGTERM, 15, becomes 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
