// Every program prints one usage text: on standard output for --help or -h
// alone (status 0), on standard error for a bad call (status 2).
#include <gtest/gtest.h>

#include "exchange_folder.h"

namespace {

const std::string programs = PROGRAMS_DIR;

TEST(Usage, HelpPrintsTheUsageOfABadCallOnStandardOutput) {
  const char* names[] = {"tracker",       "track-video",    "component-tracker", "peer-tracker",
                         "make-sequence", "score-sequence", "visualise-sequence"};
  ExchangeFolder dir;
  for (const std::string name : names) {
    const std::string program = programs + "/" + name;
    // --bogus is a bad call of each; with it nothing is read or written.
    std::string err = runIn(dir, program + " --bogus");
    EXPECT_EQ(dir.read("stdout.txt"), "") << name;
    ASSERT_EQ(err.rfind("usage: " + name + " ", 0), 0u) << name << ": " << err;
    const std::string suffix = "\n\n[exit status 512]";
    ASSERT_GT(err.size(), suffix.size()) << name;
    ASSERT_EQ(err.substr(err.size() - suffix.size()), suffix) << name << ": " << err;
    const std::string usage = err.substr(0, err.size() - suffix.size() + 1);
    for (const std::string help : {" --help", " -h"}) {
      err = runIn(dir, program + help);
      EXPECT_EQ(err, "") << name << help;
      EXPECT_EQ(dir.read("stdout.txt"), usage) << name << help;
    }
    // Help is asked for alone; among other arguments it is a bad call (of
    // three, as score-sequence takes two file names).
    for (const std::string call : {" --help --help --help", " --bogus a -h"}) {
      err = runIn(dir, program + call);
      EXPECT_EQ(dir.read("stdout.txt"), "") << name << call;
      EXPECT_EQ(err, usage + suffix.substr(1)) << name << call;
    }
  }
}

}  // namespace
