#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trax {

// One line of the protocol: "@@TRAX:" and the message name, then arguments
// separated by spaces. An argument is either positional or named (key=value,
// the key of 1 to 64 letters, digits, '.' and '_'). Arguments holding blanks or
// quotes are written in double quotes, with \" \\ and \n as escapes.
struct Message {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> properties;

  // The value of the last property named `key`, or nullptr.
  const std::string* property(const std::string& key) const;
};

struct ParsedLine {
  enum class Kind { notProtocol, message, malformed };
  Kind kind = Kind::notProtocol;
  Message message;
  std::string error;  // why a line was malformed
};

// A line without the prefix is not protocol: the other side's own output.
ParsedLine parseLine(const std::string& line);

// The line of a message, without its end.
std::string formatMessage(const Message& message);

bool validKey(const std::string& key);

}  // namespace trax
