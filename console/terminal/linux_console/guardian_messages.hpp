#pragma once
// What the program and its guardian say to each other over their socket,
// one message a datagram (the socket keeps them apart). Shared by the two
// sides only.

#include <array>
#include <cstddef>

#include <termios.h>

#include "console/terminal/linux_console/guardian.hpp"

namespace console::linux_console::guardian_messages {

// What the program tells the guardian.
enum Tag : char {
  goTag = 'o',            // the program lets the guardian trace it now
  terminalTag = 't',      // the terminal is taken
  keyboardTag = 'K',      // the keyboard is taken
  keyboardBackTag = 'k',  // the keyboard is given back
  givenBackTag = 'g',     // everything is given back
};
// What the guardian tells the program.
enum Reply : char {
  tracingReply = 'r',  // it watches, tracing the program
  pollingReply = 'p',  // it watches, looking at the program's state
  stoppedReply = 's',  // it gave the terminal back while the program stopped
};

// The program's messages, whole; the tags that carry nothing are sent as
// their byte alone.
struct Message {
  char tag = givenBackTag;
  int mode = 0;
  int lockFlags = 0;
  termios found{};
  termios raw{};
  std::size_t length = 0;
  std::array<char, restoreCapacity> bytes{};
};

}  // namespace console::linux_console::guardian_messages
