/*
 * Checks the answer to a command line as a plain value, without starting a process: whether to run
 * the viewer, the exit status and the text for each stream. An empty list runs the viewer, --help
 * or --version alone prints to standard output with status 0, and the other command lines tried
 * are refused with status 2.
 */
#include "viewer/command_line.hpp"

#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace viewer {
namespace {

// The list excludes the program's name, so an empty one means a bare start. The views point at
// string literals, which outlive the call.
CommandLineAnswer answerFor(std::vector<std::string_view> arguments) {
  return answerCommandLine(arguments);
}

TEST(CommandLine, NoArgumentsRunTheViewerAndPrintNothing) {
  const CommandLineAnswer answer = answerFor({});
  EXPECT_TRUE(answer.runViewer);
  EXPECT_EQ(answer.standardOutput, "");
  EXPECT_EQ(answer.standardError, "");
}

TEST(CommandLine, HelpGoesToStandardOutputInLinesOfAtMost80Columns) {
  const CommandLineAnswer answer = answerFor({"--help"});
  EXPECT_FALSE(answer.runViewer);
  EXPECT_EQ(answer.exitStatus, 0);
  EXPECT_EQ(answer.standardError, "");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(answer.standardOutput.rfind("Usage: zelvorand", 0), 0u);
  // Must stop the test on failure, because back() on an empty string is undefined.
  ASSERT_FALSE(answer.standardOutput.empty());
  EXPECT_EQ(answer.standardOutput.back(), '\n');
  std::istringstream lines(answer.standardOutput);
  for (std::string line; std::getline(lines, line);) {
    // Counts bytes, which equal columns as long as the help text is ASCII.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(CommandLine, VersionIsTheNameAndADottedNumber) {
  const CommandLineAnswer answer = answerFor({"--version"});
  EXPECT_FALSE(answer.runViewer);
  EXPECT_EQ(answer.exitStatus, 0);
  EXPECT_EQ(answer.standardError, "");
  // regex_match has to cover the whole output, so the newline is required and nothing may follow
  // it.
  EXPECT_TRUE(
      std::regex_match(answer.standardOutput,
                       std::regex("zelvorand [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << answer.standardOutput;
}

// Anything else, however close to the two it takes, is refused on one
// line of standard error, so that a script learns of its mistake instead
// of starting a full-screen program.
TEST(CommandLine, EveryOtherCommandLineIsRefusedWithStatus2) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
  };
  const Case cases[] = {
      {"a file name",                     {"notes.txt"}             },
      {"a short option",                  {"-h"}                    },
      {"another short option",            {"-V"}                    },
      {"--help in capitals",              {"--HELP"}                },
      {"--version abbreviated",           {"--vers"}                },
      {"--help with a value",             {"--help="}               },
      {"the end of options",              {"--"}                    },
      {"an empty argument",               {""}                      },
      {"both options",                    {"--help", "--version"}   },
      {"--version and a file name",       {"--version", "notes.txt"}},
      {"--help after the end of options", {"--", "--help"}          },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineAnswer answer = answerFor(c.arguments);
    EXPECT_FALSE(answer.runViewer);
    EXPECT_EQ(answer.exitStatus, 2);
    EXPECT_EQ(answer.standardOutput, "");
    // The message is the same for each row and does not repeat the argument.
    EXPECT_EQ(answer.standardError,
              "zelvorand takes no arguments; see zelvorand --help\n");
  }
}

}  // namespace
}  // namespace viewer
