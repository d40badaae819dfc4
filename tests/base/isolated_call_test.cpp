/*
 * Runs work in a child process and checks that its result comes back whole or that the way it
 * ended is reported, and that nothing else of the child reaches the parent.
 */
#include "base/isolated_call.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using End = IsolatedCall::End;
using namespace std::chrono_literals;

TEST(IsolatedCall, HandsBackTheResultOrSaysHowTheChildEnded) {
  const std::string large(1 << 20, 'x');  // more than a pipe holds at once
  // Volatile keeps the compiler from dropping the read through the null pointer that is meant to
  // crash the child.
  volatile int* nowhere = nullptr;
  struct Case {
    const char* name;
    std::function<std::string()> work;
    End end;
    std::string output;
  } cases[] = {
      {"result", [] { return std::string("a\0b", 3); }, End::finished, std::string("a\0b", 3)},
      {"large result", [&] { return large; }, End::finished, large},
      {"exception", []() -> std::string { throw std::runtime_error("no"); }, End::failed, ""},
      {"exit", []() -> std::string { std::_Exit(3); }, End::failed, ""},
      {"abort", []() -> std::string { std::abort(); }, End::failed, ""},
      {"crash", [&]() -> std::string { return std::to_string(*nowhere); }, End::failed, ""},
      {"endless", []() -> std::string { for (;;) pause(); }, End::overran, ""},
  };
  // Output stays empty unless the child finished. The result with a NUL inside shows that its
  // length counts, not a terminator, and the endless child ends as overran after the 500 ms limit.
  for (const Case& c : cases) {
    const IsolatedCall call = callIsolated(c.work, 500ms);
    EXPECT_EQ(call.end, c.end) << c.name;
    EXPECT_EQ(call.output, c.output) << c.name;
  }
}

TEST(IsolatedCall, TheChildsBufferedOutputAndChangesStayInTheChild) {
  int value = 1;
  testing::internal::CaptureStdout();
  // This text may still sit in the stream's buffer when the child starts; a child that flushed its
  // copy would print it twice.
  std::cout << "before ";
  const IsolatedCall call = callIsolated(
      [&] {
        value = 2;
        std::cout << "child ";
        return std::string("done");
      },
      5s);
  std::cout << "after";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "before after");
  EXPECT_EQ(call.output, "done");
  EXPECT_EQ(value, 1);
}

}  // namespace
