#pragma once
// Turns the bytes a terminal sends into the key codes of a PC keyboard.
// Pure: no clock and no file descriptor; time enters as `quiet`.

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// A sequence cut short at the length bound, whose rest is still arriving.
enum class CutItem {
  none,
  controlSequence,  // CSI or SS3: ends with a final byte
  string,           // DCS or APC: ends with ST
  oscString,        // OSC: ends with ST or BEL
  paste,            // a bracketed paste: ends with CSI 201 ~
};

struct KeyDecoderSettings {
  // The terminal's erase character (termios VERASE), which decides whether
  // DEL or BS is the plain Backspace key.
  unsigned char eraseCharacter = 0x7F;
  // What the previous answer cut short (its Decoded::cut): the rest of that
  // sequence is dropped too, up to its end, rather than typed. The caller
  // sets it back to none once the terminal has gone quiet with nothing
  // pending: no more of that sequence is coming.
  CutItem skipping = CutItem::none;
};

struct Decoded {
  enum class Kind {
    key,       // `key` holds the PC key text; `used` bytes make it up
    notAKey,   // `used` bytes are to be dropped without effect
    needMore,  // the bytes so far begin something longer: wait for more
  };
  Kind kind = Kind::needMore;
  // One character (an ordinary key's code page 437 code) or two (code 0,
  // then the PC keyboard scan code), as pollKey returns it.
  std::string key;
  std::size_t used = 0;
  // For notAKey: the dropped item goes on beyond `used` (pass it back as
  // KeyDecoderSettings::skipping).
  CutItem cut = CutItem::none;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Decodes the first item of `pending` (which is not empty). `quiet` tells
// that no more bytes have arrived for a while, so an unfinished sequence
// is all there will be: then the answer is never needMore.
//
// A decided item never depends on the bytes after it, so input split
// across reads decodes as if it came in one; `quiet` only settles what is
// unfinished (a lone ESC becomes the Esc key). needMore is answered only
// while `pending` holds at most 256 bytes: an item still unfinished beyond
// that is dropped, 256 bytes at a time. A bracketed paste (the terminal
// marks where it begins and ends) is no keys: dropped whole, however long,
// as fast as its end can be looked for.
Decoded decodeKey(std::string_view pending, bool quiet,
                  const KeyDecoderSettings& settings = {});

}  // namespace console
