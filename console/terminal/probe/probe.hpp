#pragma once
// The questions put to the terminal at start, and its answers read out of
// what it sends: the replies set apart, everything typed kept in order.
// Pure: the caller writes the questions, feeds the bytes and keeps time.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal/input/input_queue.hpp"

namespace console {

// Written in one go right after the alternate screen is entered, so that
// whatever a terminal fails to parse lands where the first frame paints.
// Replies come in the order asked, and every terminal answers the primary
// device attributes, which therefore come last: their answer means all
// the others that are coming have come.
inline constexpr std::string_view probeQuery =
    "\x1b[>0q"          // XTVERSION: the terminal's name and version
    "\x1b[>c"           // secondary device attributes: its kind
    "\x1b[?2026$p"      // DECRQM: has it synchronized output?
    "\x1b[?1007$p"      // alternate scroll (the wheel as arrow keys)?
    "\x1b[?2004$p"      // bracketed paste, and is it on?
    "\x1b[?u"           // kitty keyboard flags: has it the protocol?
    "\x1b[48;2;1;2;3m"  // a 24-bit background, read back with DECRQSS:
    "\x1bP$qm\x1b\\"    // did it keep the colour or round it?
    "\x1b[m"
    "\x1b[5n"  // device status: the Linux console answers, st does not
    // Does it take UTF-8? One character, U+00A2, from the first column, and
    // where the cursor went: a column on in a terminal that takes UTF-8,
    // two in one that reads each byte as a character of its own. Both bytes
    // are 0xA0 or above, so that a terminal that reads 0x80-0x9F as
    // controls sees none here.
    "\r\xc2\xa2\x1b[6n"
    "\x1b[c"  // primary device attributes
    // GNU screen passes a DCS string's text on to the terminal outside it
    // as it stands: "$qm" lands there as three characters it does not know
    // of, and its later moves miss by as many. A clear puts its picture
    // and the terminal's in step again (and wipes whatever tail of a
    // question some other terminal may have printed).
    "\x1b[H\x1b[2J";

// How long to wait for the answer to the last question before starting
// without it. Every terminal known answers within one round trip; this
// covers round trips up to a second (an ssh link across the world is a few
// hundred milliseconds, a satellite link about 600), and a terminal that
// answers nothing costs one second, once.
inline constexpr auto probeTimeout = std::chrono::seconds(1);

// What the terminal answered, question by question; nothing for a
// question it ignored.
struct TerminalReplies {
  std::optional<std::vector<int>> primary;    // DA1 parameters
  std::optional<std::vector<int>> secondary;  // DA2 parameters
  std::optional<std::string> version;         // XTVERSION text
  std::map<int, int> modes;                   // DECRPM: mode -> state
  std::optional<int> keyboardFlags;           // kitty keyboard flags
  // DECRQSS for SGR, when the terminal took the request: the attributes
  // it reports, as in "0;48:2::1:2:3" (without the final m).
  std::optional<std::string> graphicRendition;
  bool statusReported = false;  // DSR
  // Each cursor position report (row, column), in the order they came.
  std::vector<std::pair<int, int>> cursorPositions;
  friend bool operator==(const TerminalReplies&,
                         const TerminalReplies&) = default;
};

// How far bytes go as one of the replies the probe asks for, whatever is
// in them: the start of one (`partial`, the bytes end before it does), one
// whole (its `length` bytes first), or neither. This is how the input
// queue tells the rest of a reply, come after a pause, from keys.
ReplyMatch matchReply(std::string_view bytes);

// Sorts what arrives while the probe is out, item by item as the input
// queue cuts it: a reply is recorded, anything else is a key typed
// meanwhile (or nothing), which the caller keeps in order.
class ProbeReader {
 public:
  // The key text the item gives (empty for a reply or a dropped item).
  // Replies are recorded until the first answer has come; later ones
  // change nothing.
  std::string take(const InputItem& item);

  // The questions went out again: a stop may have lost their answer, or
  // only kept it from us until now.
  void askedAgain() { ++asked_; }
  // The primary device attributes, which come last, have come: what
  // arrives after them is typed.
  bool answered() const { return answers_ > 0; }
  // As many answers have come as the questions went out: no more of
  // them is on its way.
  bool allAnswered() const { return answers_ >= asked_; }
  const TerminalReplies& replies() const { return replies_; }

 private:
  TerminalReplies replies_;
  int asked_ = 1;
  int answers_ = 0;
};

}  // namespace console
