// Placeholder: ordinary bytes and a few xterm sequences. To be replaced by
// the real decoder.
#include "console/key_decoder.hpp"

namespace console {

Decoded decodeKey(std::string_view pending, bool quiet,
                  const KeyDecoderSettings&) {
  // Reads the first byte unchecked, so `pending` must not be empty.
  const unsigned char first = static_cast<unsigned char>(pending[0]);
  if (first != 0x1B) return {Decoded::Kind::key, std::string(1, pending[0]), 1};
  if (pending.size() < 3) {
    // Once quiet, the ESC alone becomes the Esc key and uses one byte; a '[' after it is left for
    // the next call.
    if (quiet) return {Decoded::Kind::key, "\x1b", 1};
    return {};
  }
  struct Row {
    std::string_view bytes;
    int scanCode;
  };
  constexpr Row rows[] = {{"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1b[6~", 81},
                          {"\x1bOA", 72}, {"\x1bOB", 80}, {"\x1b[21~", 68}};
  for (const Row& row : rows) {
    if (pending.substr(0, row.bytes.size()) == row.bytes) {
      // The braces build a two-character string, keeping the leading zero code. Bytes after the
      // match stay pending.
      return {Decoded::Kind::key,
              std::string{'\0', static_cast<char>(row.scanCode)},
              row.bytes.size()};
    }
  }
  return {Decoded::Kind::notAKey, "", pending.size()};
}

}  // namespace console
