// The zelvorand program: the viewer on the process's own display.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "viewer/command_line.hpp"
#include "viewer/viewer_main.hpp"

namespace {

// The exit status when the terminal, or standard output, went away under
// the program.
constexpr int terminalLostStatus = 2;

// Prints the answer to the command line. False when standard output did
// not take it (a full disk, say): the usage or version not printed must
// not end in success.
bool printAnswer(const viewer::CommandLineAnswer& answer) {
  const bool written = std::fputs(answer.standardOutput.c_str(), stdout) >= 0 &&
                       std::fflush(stdout) == 0;
  const int error = errno;
  std::fputs(answer.standardError.c_str(), stderr);
  if (!written) {
    std::fprintf(stderr, "zelvorand: cannot write to standard output: %s\n",
                 std::strerror(error));
  }
  return written;
}

}  // namespace

int main(int argc, char* argv[]) {
  // argv[0] is the program's name, when there is one.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                                argv + argc);
  const viewer::CommandLineAnswer answer = viewer::answerCommandLine(arguments);
  if (!answer.runViewer) {
    return printAnswer(answer) ? answer.exitStatus : terminalLostStatus;
  }

  std::unique_ptr<console::Host> host;
  try {
    host = console::processHost();
    console::Console console(*host);
    viewer::runViewer(console);
  } catch (const console::IllegalFunctionCall& error) {
    // The console is destroyed by now, so the terminal is back in its own
    // modes and the message lands on an ordinary line.
    std::fprintf(stderr, "%s\n", error.what());
    if (!error.reason().empty()) {
      std::fprintf(stderr, "%s\n", error.reason().c_str());
    }
    return 1;
  } catch (const console::Interrupted& interrupted) {
    host->leave();
    return console::endAfterSignal(interrupted.signal);
  } catch (const console::TerminalLost&) {
    host->leave();
    return terminalLostStatus;
  } catch (const std::bad_alloc&) {
    // Like any failure, said once the terminal is the user's again: on the
    // alternate screen, the restore would wipe it.
    if (host) host->leave();
    std::fputs("zelvorand: out of memory\n", stderr);
    return 1;
  } catch (const std::exception& error) {
    if (host) host->leave();
    std::fprintf(stderr, "zelvorand: %s\n", error.what());
    return 1;
  }
  return 0;
}
