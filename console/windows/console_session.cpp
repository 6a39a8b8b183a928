#include "console/windows/console_session.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <string>
#include <utility>

#include <windows.h>

#include "console/output/picture.hpp"

namespace console {

namespace {

static_assert(controlKey::rightAlt == RIGHT_ALT_PRESSED &&
              controlKey::leftAlt == LEFT_ALT_PRESSED &&
              controlKey::rightCtrl == RIGHT_CTRL_PRESSED &&
              controlKey::leftCtrl == LEFT_CTRL_PRESSED &&
              controlKey::shift == SHIFT_PRESSED &&
              controlKey::numLock == NUMLOCK_ON &&
              controlKey::enhancedKey == ENHANCED_KEY);

// The alternate screen first, as on a byte terminal: what the console
// fails to parse lands where the first frame paints over it.
constexpr std::string_view enterSequence =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?25l"    // no cursor
    "\x1b[?7l";    // no autowrap: the last column never scrolls

// The carriage return first: a console that keeps escape sequences as
// cells rather than acting on them (wine's) still passes this one on whole
// when it starts a row.
constexpr std::string_view leaveSequence =
    "\r"
    "\x1b[m"        // colours back to the console's own
    "\x1b[?7h"      // autowrap
    "\x1b[?25h"     // cursor
    "\x1b[?1049l";  // the user's screen

// A crash can cut a frame anywhere: CAN ends a half-written sequence and
// the frame's scroll region is closed before the usual way out.
constexpr std::string_view crashPrefix = "\x18\x1b[r";

// Key events and window size events only: no line editing, no echo, and
// Ctrl+C a key rather than a signal. Quick edit and insert mode are left
// as the user set them (they change only with ENABLE_EXTENDED_FLAGS).
constexpr DWORD inputMode = ENABLE_WINDOW_INPUT;
// Escape sequences are interpreted, and a line feed does not return the
// cursor to column 1 (the frames place it themselves).
constexpr DWORD outputMode = ENABLE_PROCESSED_OUTPUT |
                             ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                             DISABLE_NEWLINE_AUTO_RETURN;

// Windows ends the process this long after a close, logoff or shutdown
// event at the latest; the handler waits no longer for the main thread to
// give the console back.
constexpr DWORD closeWaitMilliseconds = 5000;

// What the control handler (on a thread of its own) and the crash handlers
// share with the session.
struct ConsoleState {
  std::atomic<bool> active{false};  // the console is in our modes
  std::atomic<bool> closing{false};
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE closeEvent = nullptr;  // set by the handler: wake and end
  HANDLE leftEvent = nullptr;   // set once the console is given back
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  UINT savedInputCodePage = 0;
  UINT savedOutputCodePage = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  void (*previousAbort)(int) = SIG_DFL;
};
ConsoleState state;

void writeQuietly(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(state.output, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void restoreModes() {
  SetConsoleMode(state.output, state.savedOutputMode);
  SetConsoleMode(state.input, state.savedInputMode);
  SetConsoleOutputCP(state.savedOutputCodePage);
  SetConsoleCP(state.savedInputCodePage);
}

// Gives the console back: the user's screen, then the modes and code pages
// as they were. Once only, from whichever way out comes first.
void restoreConsole(std::string_view prefix = {}) {
  if (!state.active.exchange(false)) return;
  writeQuietly(prefix);
  writeQuietly(leaveSequence);
  restoreModes();
  // What was typed and not read stays here, not at the shell's prompt.
  FlushConsoleInputBuffer(state.input);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
  restoreConsole(crashPrefix);
  return state.previousFilter ? state.previousFilter(exception)
                              : EXCEPTION_CONTINUE_SEARCH;
}

// std::abort, from std::terminate among others.
void onAbort(int signal) {
  restoreConsole(crashPrefix);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Ctrl+Break (and a Ctrl+C that some console sends as an event all the
// same) stops nothing. Closing the window, logging off and shutting down
// end the session: the main thread is woken to give the console back, and
// the process is ended by Windows once this handler returns.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      state.closing = true;
      SetEvent(state.closeEvent);
      WaitForSingleObject(state.leftEvent, closeWaitMilliseconds);
      return TRUE;
    default:
      return FALSE;
  }
}

bool readSize(TerminalSize& size) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(state.output, &info)) return false;
  size = {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
  return true;
}

bool isUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void installHandlers() {
  if (state.closeEvent == nullptr) {
    state.closeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state.leftEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ResetEvent(state.closeEvent);
  ResetEvent(state.leftEvent);
  SetConsoleCtrlHandler(onControl, TRUE);
  state.previousFilter = SetUnhandledExceptionFilter(onCrash);
  state.previousAbort = std::signal(SIGABRT, onAbort);
}

void removeHandlers() {
  std::signal(SIGABRT, state.previousAbort);
  SetUnhandledExceptionFilter(state.previousFilter);
  SetConsoleCtrlHandler(onControl, FALSE);
  // A close handler still waiting may go on now.
  SetEvent(state.leftEvent);
}

ConsoleKeyRecord keyRecordOf(const KEY_EVENT_RECORD& key) {
  return {
      {key.bKeyDown != FALSE, key.wVirtualScanCode,
       static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState},
      key.wRepeatCount
  };
}

}  // namespace

ConsoleSession::~ConsoleSession() {
  leave();
}

void ConsoleSession::enter() {
  if (entered_) return;
  state.input = GetStdHandle(STD_INPUT_HANDLE);
  state.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isUsable(state.input) ||
      !GetConsoleMode(state.input, &state.savedInputMode)) {
    throw IllegalFunctionCall("standard input is not a console");
  }
  if (!isUsable(state.output) ||
      !GetConsoleMode(state.output, &state.savedOutputMode)) {
    throw IllegalFunctionCall("standard output is not a console");
  }
  if (!readSize(lastSize_)) {
    throw IllegalFunctionCall("the console does not tell its window's size");
  }
  if (std::string reason = tooSmallReason("the console window",
                                          lastSize_.columns, lastSize_.rows);
      !reason.empty()) {
    throw IllegalFunctionCall(std::move(reason));
  }
  state.savedInputCodePage = GetConsoleCP();
  state.savedOutputCodePage = GetConsoleOutputCP();
  // A console too old for escape sequences refuses this mode.
  if (!SetConsoleMode(state.output, outputMode)) {
    throw IllegalFunctionCall("the console cannot take escape sequences");
  }
  if (!SetConsoleMode(state.input, inputMode)) {
    restoreModes();
    throw IllegalFunctionCall("the console refused its key events");
  }
  if (!SetConsoleOutputCP(CP_UTF8)) {
    restoreModes();
    throw IllegalFunctionCall("the console cannot take UTF-8");
  }
  FlushConsoleInputBuffer(state.input);
  state.closing = false;
  state.active = true;
  installHandlers();
  entered_ = true;
  write(enterSequence);
}

void ConsoleSession::leave() {
  if (!entered_) return;
  entered_ = false;
  restoreConsole();
  removeHandlers();
}

TerminalSize ConsoleSession::size() {
  readSize(lastSize_);
  return lastSize_;
}

void ConsoleSession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(state.output, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr)) {
      throw TerminalLost{};
    }
    bytes.remove_prefix(written);
  }
}

ConsoleInput ConsoleSession::read(bool wait) {
  if (wait && !state.closing) {
    const std::array<HANDLE, 2> handles{state.input, state.closeEvent};
    if (WaitForMultipleObjects(handles.size(), handles.data(), FALSE,
                               INFINITE) == WAIT_FAILED) {
      throw TerminalLost{};
    }
  }
  if (state.closing) throw TerminalLost{};

  ConsoleInput input;
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(state.input, &pending)) {
    throw TerminalLost{};
  }
  if (pending == 0) return input;
  std::array<INPUT_RECORD, 64> records;
  DWORD got = 0;
  if (!ReadConsoleInputW(state.input, records.data(), records.size(), &got)) {
    throw TerminalLost{};
  }
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == KEY_EVENT) {
      input.keys.push_back(keyRecordOf(record.Event.KeyEvent));
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      input.resized = true;
    }
  }
  return input;
}

}  // namespace console
