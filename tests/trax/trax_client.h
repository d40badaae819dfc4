#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "trax/message.h"

// Our own TraX client for tests: starts a server program over one of the three
// transports and talks to it line by line. Every wait is bounded by a generous
// guard, so that a server that hangs fails the test instead of stopping it.
class TraxClient {
 public:
  enum class Transport { standardStreams, descriptors, socket };

  // Starts `argv` with `transport`; its standard error goes to `errorFile`, and
  // its standard output (when that is not the protocol) to `outputFile`.
  TraxClient(const std::vector<std::string>& argv, Transport transport,
             const std::string& errorFile, const std::string& outputFile);
  ~TraxClient();
  TraxClient(const TraxClient&) = delete;
  TraxClient& operator=(const TraxClient&) = delete;

  bool connected() const { return toServer_ >= 0; }
  void send(const trax::Message& message) { sendLine(trax::formatMessage(message)); }
  void sendLine(const std::string& line);
  void sendRaw(const std::string& bytes);
  // Ends what the server reads, or stops reading what it writes.
  void closeInput();
  void closeOutput();

  // The next message; nothing at the end of the stream (or after the guard).
  // Lines that are not protocol are kept in `foreignLines`.
  std::optional<trax::Message> receive();
  // The exit status once the server has exited; -1 if it had to be killed.
  int finish();

  std::vector<std::string> foreignLines;

 private:
  pid_t pid_ = -1;
  int toServer_ = -1, fromServer_ = -1;
  std::string buffer_;
};
