#pragma once

#include <memory>
#include <string>

namespace trax {

// Where protocol lines come from and go to.
class Channel {
 public:
  enum class Read { line, end, failed };
  virtual ~Channel() = default;
  // The next line without its end (and without a carriage return before it).
  // On `failed`, `line` holds why.
  virtual Read readLine(std::string& line) = 0;
  // Writes the line and its end; false when the other side is gone.
  virtual bool writeLine(const std::string& line) = 0;
};

// A channel over file descriptors: `in` and `out` may be one socket. The
// descriptors are closed with the channel when it owns them.
class DescriptorChannel : public Channel {
 public:
  DescriptorChannel(int in, int out, bool owned);
  ~DescriptorChannel() override;
  DescriptorChannel(const DescriptorChannel&) = delete;
  DescriptorChannel& operator=(const DescriptorChannel&) = delete;

  Read readLine(std::string& line) override;
  bool writeLine(const std::string& line) override;

 private:
  int in_, out_;
  bool owned_;
  std::string buffer_;
};

// The longest line read; anything longer is no message of ours.
constexpr size_t maxLineLength = 1 << 20;

// Whether the environment asks for a session: TRAX_IN/TRAX_OUT or TRAX_SOCKET.
bool requestedByEnvironment();

// The channel that the environment names: a TCP connection to the port of
// TRAX_SOCKET on 127.0.0.1 (or "ADDRESS:PORT"), else the descriptors TRAX_IN
// and TRAX_OUT, else standard input and `standardOutput` (the real standard
// output, kept aside). Nothing, with `error` set, when they cannot be used.
std::unique_ptr<Channel> openChannel(int standardOutput, std::string& error);

}  // namespace trax
