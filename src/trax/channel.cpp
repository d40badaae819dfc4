/*
 * Picks the transport of a session from the environment and moves newline-ended lines over plain
 * descriptors. A socket setting wins over a descriptor pair, and that over standard input and
 * output; each choice ends in the same channel class, which closes only descriptors it owns.
 * Reading goes through a buffer that keeps bytes beyond the current line for the next call, so
 * nothing else should read the same descriptor meanwhile.
 */
#include "trax/channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trax {

namespace {

// An empty variable counts as unset, so exporting TRAX_IN="" does not ask for a session.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A whole decimal number in [low, high].
bool readNumber(const std::string& text, long low, long high, long& value) {
  // Signs and blanks are refused, and nine digits at most keep strtol from overflowing.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 9)
    return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

std::unique_ptr<Channel> connectSocket(const std::string& target, std::string& error) {
  const size_t colon = target.rfind(':');
  const std::string address = colon == std::string::npos ? "127.0.0.1" : target.substr(0, colon);
  const std::string portText = colon == std::string::npos ? target : target.substr(colon + 1);
  long port = 0;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  if (!readNumber(portText, 1, 65535, port) ||
      inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
    error = "TRAX_SOCKET \"" + target + "\" is not a port or an IPv4 address and port";
    return nullptr;
  }
  peer.sin_port = htons(static_cast<uint16_t>(port));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
    error = "cannot connect to " + address + ":" + portText + ": " + std::strerror(errno);
    // Closed only after the message is built, since close may change errno.
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // One socket serves both directions and belongs to the channel.
  return std::make_unique<DescriptorChannel>(fd, fd, true);
}

// A descriptor of TRAX_IN or TRAX_OUT, open for reading or writing as asked.
bool openDescriptor(const char* name, const char* text, bool forWriting, int standardOutput,
                    int& fd, std::string& error) {
  long number = 0;
  if (!readNumber(text, 0, 1 << 20, number)) {
    error = std::string(name) + " \"" + text + "\" is not a file descriptor number";
    return false;
  }
  // Descriptor 1 now carries the commentary; the protocol keeps the real one.
  fd = number == STDOUT_FILENO ? standardOutput : int(number);
  // fcntl also catches numbers that are not open, including a standardOutput of -1. A descriptor
  // open for both reading and writing passes in either role.
  const int flags = fcntl(fd, F_GETFL);
  const int mode = flags & O_ACCMODE;
  if (flags < 0 || mode == (forWriting ? O_RDONLY : O_WRONLY)) {
    error = std::string(name) + " " + text + " is not a descriptor open for " +
            (forWriting ? "writing" : "reading");
    return false;
  }
  return true;
}

}  // namespace

DescriptorChannel::DescriptorChannel(int in, int out, bool owned)
    : in_(in), out_(out), owned_(owned) {}

DescriptorChannel::~DescriptorChannel() {
  if (!owned_) return;
  close(in_);
  // A shared descriptor is closed once; a second close could hit an unrelated file that has since
  // been given the same number.
  if (out_ != in_) close(out_);
}

Channel::Read DescriptorChannel::readLine(std::string& line) {
  while (true) {
    // Lines already buffered are served before any read, which could otherwise block while a
    // complete message waits.
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::line;
    }
    // Checked before each read, so the buffer grows at most one chunk past the limit when no
    // newline comes.
    if (buffer_.size() > maxLineLength) {
      line = "a line longer than " + std::to_string(maxLineLength) + " bytes";
      return Read::failed;
    }
    char chunk[4096];
    const ssize_t got = read(in_, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      line = std::string("reading failed: ") + std::strerror(errno);
      return Read::failed;
    }
    if (got == 0) {
      // A last line without its end still counts.
      if (buffer_.empty()) return Read::end;
      // With "quit" left at the end of input, the added newline makes this pass return "quit"; the
      // next call finds the buffer empty and reports the end.
      buffer_ += '\n';
      continue;
    }
    buffer_.append(chunk, size_t(got));
  }
}

bool DescriptorChannel::writeLine(const std::string& line) {
  const std::string text = line + "\n";
  // write may take only part of the text, so the loop goes on from what was accepted. A vanished
  // reader shows up here as an error only while SIGPIPE is ignored, as serveSession arranges.
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(out_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += size_t(wrote);
  }
  return true;
}

bool requestedByEnvironment() {
  return variable("TRAX_SOCKET") || variable("TRAX_IN") || variable("TRAX_OUT");
}

std::unique_ptr<Channel> openChannel(int standardOutput, std::string& error) {
  if (const char* socket = variable("TRAX_SOCKET")) return connectSocket(socket, error);
  const char* in = variable("TRAX_IN");
  const char* out = variable("TRAX_OUT");
  // True when exactly one of the two is set.
  if (!in != !out) {
    error = "TRAX_IN and TRAX_OUT must be set together";
    return nullptr;
  }
  if (!in) {
    if (standardOutput < 0) {
      error = "standard output is closed";
      return nullptr;
    }
    return std::make_unique<DescriptorChannel>(STDIN_FILENO, standardOutput, false);
  }
  int inFd = -1, outFd = -1;
  if (!openDescriptor("TRAX_IN", in, false, standardOutput, inFd, error) ||
      !openDescriptor("TRAX_OUT", out, true, standardOutput, outFd, error))
    return nullptr;
  // Inherited descriptors are not owned and stay open after the channel is gone.
  return std::make_unique<DescriptorChannel>(inFd, outFd, false);
}

}  // namespace trax
