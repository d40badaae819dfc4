/*
 * Converts between protocol lines and messages. Parsing finds the prefix, takes the name up to the
 * next blank, then splits the rest into unescaped tokens, each filed as a property or a positional
 * argument. Formatting goes the other way and quotes only where the parser would otherwise split
 * or misread the text.
 */
#include "trax/message.h"

#include <cctype>

namespace trax {

namespace {

const std::string prefix = "@@TRAX:";
constexpr size_t maxKeyLength = 64;

bool keyCharacter(char c) {
  // The cast matters: isalnum is undefined for negative char values.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

// One argument from `pos` up to the next blank outside quotes; quoted parts may
// appear anywhere in it, so that both "key=some value" and key="some value"
// read the same. False with `error` set when the quoting is broken.
bool readToken(const std::string& text, size_t& pos, std::string& token, std::string& error) {
  bool quoted = false;
  for (; pos < text.size() && (quoted || text[pos] != ' '); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\') {
      // Escapes work outside quotes too. An escaped quote is added as text and does not toggle the
      // quoting.
      if (++pos == text.size()) {
        error = "a backslash ends the line";
        return false;
      }
      switch (text[pos]) {
        case '"': token += '"'; break;
        case '\\': token += '\\'; break;
        case 'n': token += '\n'; break;
        default:
          error = std::string("unknown escape \\") + text[pos];
          return false;
      }
    } else {
      token += c;
    }
  }
  if (quoted) error = "a quote is not closed";
  return !quoted;
}

bool needsQuotes(const std::string& text) {
  // Unquoted, an empty argument would vanish among the blanks between tokens.
  if (text.empty()) return true;
  for (char c : text)
    if (c == ' ' || c == '"' || c == '\\' || c == '\n') return true;
  return false;
}

std::string quoted(const std::string& text) {
  if (!needsQuotes(text)) return text;
  std::string out = "\"";
  for (char c : text) {
    // A raw newline would end the protocol line early, so it becomes a backslash and an n.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

const std::string* Message::property(const std::string& key) const {
  // Searched from the back, so a repeated key yields its latest value. The pointer is good only
  // while properties stays unchanged.
  for (auto it = properties.rbegin(); it != properties.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

bool validKey(const std::string& key) {
  if (key.empty() || key.size() > maxKeyLength) return false;
  for (char c : key)
    if (!keyCharacter(c)) return false;
  return true;
}

ParsedLine parseLine(const std::string& line) {
  ParsedLine parsed;
  // The prefix may stand anywhere in the line; text before it is dropped.
  const size_t start = line.find(prefix);
  if (start == std::string::npos) return parsed;
  // Set ahead of the checks, so every early return below reports a malformed line; only reaching
  // the end changes it.
  parsed.kind = ParsedLine::Kind::malformed;
  size_t pos = start + prefix.size();
  const size_t nameEnd = std::min(line.find(' ', pos), line.size());
  Message& m = parsed.message;
  m.name = line.substr(pos, nameEnd - pos);
  if (!validKey(m.name)) {
    parsed.error = "no message name after the prefix";
    return parsed;
  }
  for (pos = nameEnd; pos < line.size();) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    std::string token;
    // Starts on a non-blank, so each call consumes something and the loop ends.
    if (!readToken(line, pos, token, parsed.error)) return parsed;
    // The first equals sign splits: a=b=c gives key a and value b=c, while =x has no valid key and
    // stays positional.
    const size_t equals = token.find('=');
    if (equals != std::string::npos && validKey(token.substr(0, equals)))
      m.properties.emplace_back(token.substr(0, equals), token.substr(equals + 1));
    else
      m.arguments.push_back(token);
  }
  parsed.kind = ParsedLine::Kind::message;
  return parsed;
}

std::string formatMessage(const Message& message) {
  std::string line = prefix + message.name;
  for (const auto& argument : message.arguments) line += " " + quoted(argument);
  // Key and value are quoted as one: "trax.error=no image", quotes included.
  for (const auto& [key, value] : message.properties) line += " " + quoted(key + "=" + value);
  return line;
}

}  // namespace trax
