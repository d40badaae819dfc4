/*
 * Covers both directions of the line protocol: parseLine turns a line into a name, arguments and
 * properties, and formatMessage writes a message as one line. The parser separates text that is no
 * protocol line at all from a protocol line that is broken, and only the latter is checked for an
 * error text. A round trip then ties the two functions together.
 */
#include "trax/message.h"

#include <gtest/gtest.h>

namespace {

using trax::Message;
using trax::ParsedLine;

using Properties = std::vector<std::pair<std::string, std::string>>;

// Runs of spaces count as one separator, while "" is a real, empty argument. A word is a property
// only if a valid key precedes the equals sign: "k=" has an empty value, but "=v" and "a:b=c" stay
// arguments, as does a key of 65 characters, one over the limit. Text ahead of the prefix is
// skipped.
TEST(TraxMessage, LinesReadAsNameArgumentsAndProperties) {
  struct Case {
    std::string line, name;
    std::vector<std::string> arguments;
    Properties properties;
  };
  const Case cases[] = {
      {"@@TRAX:quit", "quit", {}, {}},
      {"@@TRAX:frame file:///a/b.jpg", "frame", {"file:///a/b.jpg"}, {}},
      {"@@TRAX:state  1,2,3,4   a=b ", "state", {"1,2,3,4"}, {{"a", "b"}}},
      {R"(@@TRAX:initialize "file:///my dir/1.jpg" "1,2,3,4")", "initialize",
       {"file:///my dir/1.jpg", "1,2,3,4"}, {}},
      {R"(@@TRAX:x "a \"quoted\" back\\slash" "two\nlines")", "x",
       {"a \"quoted\" back\\slash", "two\nlines"}, {}},
      {R"(@@TRAX:x "" e\"q)", "x", {"", "e\"q"}, {}},
      // A whole quoted property and a quoted value read the same.
      {R"(@@TRAX:hello "trax.name=my tracker" trax.id="a b" trax.version=3)", "hello", {},
       {{"trax.name", "my tracker"}, {"trax.id", "a b"}, {"trax.version", "3"}}},
      {"@@TRAX:x k= =v a:b=c", "x", {"=v", "a:b=c"}, {{"k", ""}}},
      {"@@TRAX:x " + std::string(64, 'k') + "=1 " + std::string(65, 'k') + "=2", "x",
       {std::string(65, 'k') + "=2"}, {{std::string(64, 'k'), "1"}}},
      {"noise before @@TRAX:quit", "quit", {}, {}},
  };
  for (const auto& c : cases) {
    const ParsedLine parsed = trax::parseLine(c.line);
    ASSERT_EQ(parsed.kind, ParsedLine::Kind::message) << c.line << ": " << parsed.error;
    EXPECT_EQ(parsed.message.name, c.name) << c.line;
    EXPECT_EQ(parsed.message.arguments, c.arguments) << c.line;
    EXPECT_EQ(parsed.message.properties, c.properties) << c.line;
  }
}

TEST(TraxMessage, BrokenQuotingAndMissingNamesAreMalformed) {
  // These carry the prefix but break off in a name, a quote or an escape: "\t" is refused although
  // "\n" is accepted, and a lone backslash at the end has nothing to escape.
  for (const std::string line :
       {"@@TRAX:", "@@TRAX: quit", "@@TRAX:in!t a", R"(@@TRAX:x "open)", R"(@@TRAX:x a\)",
        R"(@@TRAX:x "a\tb")", R"(@@TRAX:x "a" "b)"}) {
    const ParsedLine parsed = trax::parseLine(line);
    EXPECT_EQ(parsed.kind, ParsedLine::Kind::malformed) << line;
    EXPECT_FALSE(parsed.error.empty()) << line;
  }
  // The prefix is case-sensitive and includes the colon, so these lines are not protocol rather
  // than malformed.
  for (const std::string line : {"", "hello", "@@TRAX quit", "@@trax:quit"})
    EXPECT_EQ(trax::parseLine(line).kind, ParsedLine::Kind::notProtocol) << line;
}

TEST(TraxMessage, FormattedMessagesReadBackAsWritten) {
  const Message messages[] = {
      {"state", {"1.5,2,3,4"}, {}},
      {"quit", {}, {{"trax.error", "cannot read \"a\\b\"\nagain"}}},
      {"hello", {"", "two words"}, {{"trax.version", "3"}, {"empty", ""}}},
  };
  for (const auto& m : messages) {
    const std::string line = trax::formatMessage(m);
    // A raw line break inside a value would split the message in two for a reader that works line
    // by line, so it has to be written as an escape.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const ParsedLine parsed = trax::parseLine(line);
    ASSERT_EQ(parsed.kind, ParsedLine::Kind::message) << line;
    EXPECT_EQ(parsed.message.name, m.name) << line;
    EXPECT_EQ(parsed.message.arguments, m.arguments) << line;
    EXPECT_EQ(parsed.message.properties, m.properties) << line;
  }
  // Plain arguments stay unquoted; others are quoted whole.
  EXPECT_EQ(trax::formatMessage({"state", {"1,2,3,4"}, {{"conf", "0.5"}}}),
            "@@TRAX:state 1,2,3,4 conf=0.5");
  // The opening quote stands before the key, not after the equals sign; the parser takes both
  // forms.
  EXPECT_EQ(trax::formatMessage({"quit", {}, {{"trax.error", "no \"x\""}}}),
            R"(@@TRAX:quit "trax.error=no \"x\"")");
}

TEST(TraxMessage, LastPropertyOfANameWins) {
  const Message m = trax::parseLine("@@TRAX:x a=1 b=2 a=3").message;
  // property returns a null pointer for an absent name, so this must hold before the dereference
  // below.
  ASSERT_NE(m.property("a"), nullptr);
  EXPECT_EQ(*m.property("a"), "3");
  EXPECT_EQ(m.property("c"), nullptr);
}

}  // namespace
