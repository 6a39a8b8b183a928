// Random bytes through decodeKey, cut into random reads with random
// silences, checking what the console relies on: every answer is a PC key,
// progress, or a bounded wait; and how the bytes are cut into reads does
// not change the keys, as long as the terminal never went quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/input/key_decoder.hpp"

namespace {

using console::Decoded;
using console::KeyDecoderSettings;

// The longest unfinished item the decoder may wait on.
constexpr std::size_t bound = 256;

void require(bool condition) {
  if (!condition) std::abort();
}

// The extended codes a PC program can be handed, written out again rather
// than taken from the decoder's tables, so that a wrong table shows.
bool isDelivered(unsigned char scanCode) {
  constexpr int ranges[][2] = {
      {3,  3  },
      {15, 25 },
      {30, 38 },
      {44, 50 },
      {59, 68 },
      {71, 73 },
      {75, 75 },
      {77, 77 },
      {79, 140},
  };
  for (const auto& range : ranges) {
    if (scanCode >= range[0] && scanCode <= range[1]) return true;
  }
  return false;
}

Decoded decodeChecked(std::string_view pending, bool quiet,
                      const KeyDecoderSettings& settings) {
  Decoded d = console::decodeKey(pending, quiet, settings);
  switch (d.kind) {
    case Decoded::Kind::needMore:
      require(!quiet && pending.size() <= bound);
      require(d.used == 0 && d.key.empty());
      break;
    case Decoded::Kind::notAKey:
      require(d.key.empty());
      require(d.used >= 1 && d.used <= pending.size());
      break;
    case Decoded::Kind::key:
      require(d.used >= 1 && d.used <= pending.size());
      require((d.key.size() == 1 && d.key[0] != '\0') ||
              (d.key.size() == 2 && d.key[0] == '\0' &&
               isDelivered(static_cast<unsigned char>(d.key[1]))));
      break;
  }
  // Silence only settles what is unfinished: a decided item stays decided,
  // but for silence ending the skip of the rest of a cut one (a paste).
  if (!quiet && d.kind != Decoded::Kind::needMore) {
    Decoded settled = console::decodeKey(pending, true, settings);
    require(settled.cut == console::CutItem::none || settled.cut == d.cut);
    settled.cut = d.cut;
    require(settled == d);
  }
  return d;
}

// What the console does after each read: decode every complete item.
void drain(std::string& pending, bool quiet, KeyDecoderSettings& settings,
           std::vector<std::string>& keys) {
  while (!pending.empty()) {
    const Decoded d = decodeChecked(pending, quiet, settings);
    if (d.kind == Decoded::Kind::needMore) return;
    require(d.cut == console::CutItem::none ||
            d.kind == Decoded::Kind::notAKey);
    if (d.kind == Decoded::Kind::key) keys.push_back(d.key);
    pending.erase(0, d.used);
    settings.skipping = d.cut;
  }
  // A terminal gone quiet sends no more of a cut sequence.
  if (quiet) settings.skipping = console::CutItem::none;
}

struct Random {
  std::uint32_t state;
  std::uint32_t next() {  // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// The keys for `bytes` arriving in reads of random length; after each read
// the terminal goes quiet when `quietness` (a chance out of 4) says so,
// and always at the end.
std::vector<std::string> keysOf(std::string_view bytes, Random random,
                                std::uint32_t quietness,
                                KeyDecoderSettings settings) {
  std::vector<std::string> keys;
  std::string pending;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = 1 + random.next() % 24;
    pending.append(bytes.substr(at, length));
    at += length;
    drain(pending, false, settings, keys);
    if (random.next() % 4 < quietness) drain(pending, true, settings, keys);
  }
  drain(pending, true, settings, keys);
  require(pending.empty());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  KeyDecoderSettings settings;
  settings.eraseCharacter = (data[0] & 1) != 0 ? 0x08 : 0x7F;
  const Random random{0x9E3779B9u ^ (std::uint32_t{data[1]} << 8 | data[2])};
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3),
                               size - 3);

  std::vector<std::string> whole;
  std::string pending(bytes);
  KeyDecoderSettings wholeSettings = settings;
  drain(pending, false, wholeSettings, whole);
  drain(pending, true, wholeSettings, whole);
  require(pending.empty());

  // Cut into reads but never quiet before the end: the same keys.
  require(keysOf(bytes, random, 0, settings) == whole);
  // With silences between reads the keys may differ (a lone ESC becomes
  // Esc), but every answer must still hold up.
  keysOf(bytes, random, 1 + data[0] % 3, settings);
  return 0;
}
