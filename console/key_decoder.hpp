#pragma once
// Turns the bytes a terminal sends into the key codes of a PC keyboard.
// Pure: no clock and no file descriptor; time enters as `quiet`.

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

struct KeyDecoderSettings {
  // The terminal's erase character (termios VERASE), which decides whether
  // DEL or BS is the plain Backspace key.
  unsigned char eraseCharacter = 0x7F;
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
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Decodes the first item of `pending` (which is not empty). `quiet` tells
// that no more bytes have arrived for a while, so an unfinished sequence
// is all there will be: then the answer is never needMore.
Decoded decodeKey(std::string_view pending, bool quiet,
                  const KeyDecoderSettings& settings = {});

}  // namespace console
