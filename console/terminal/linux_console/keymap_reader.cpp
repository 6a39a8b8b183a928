/*
 * Fills a Keymap with one ioctl for each entry the typing code looks at, then adds the accent
 * table in a single call. One failed entry discards the whole keymap, while a failed accent table
 * only leaves the accents empty.
 */
#include "console/terminal/linux_console/keymap_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

namespace console::linux_console {

std::optional<Keymap> readKeymap(int fd) {
#if defined(__linux__)
  Keymap keymap;
  for (unsigned t = 0; t < table::count; ++t) {
    for (int keycode = 0; keycode < Keymap::keyCount; ++keycode) {
      // Entries skipped here stay the holes that Keymap's constructor put there.
      if (!keymapEntryUsed(t, keycode)) continue;
      kbentry entry{static_cast<unsigned char>(t),
                    static_cast<unsigned char>(keycode), 0};
      if (ioctl(fd, KDGKBENT, &entry) != 0) return std::nullopt;
      keymap.tables[t][static_cast<std::size_t>(keycode)] = entry.kb_value;
    }
  }
  // Without the accent table, a dead key types its accent on its own.
  const auto accents = std::make_unique<kbdiacrsuc>();
  if (ioctl(fd, KDGKBDIACRUC, accents.get()) == 0) {
    // Bounded by the array, so a larger kb_cnt cannot carry the loop past its end.
    const std::size_t count =
        std::min<std::size_t>(accents->kb_cnt, std::size(accents->kbdiacruc));
    for (std::size_t i = 0; i < count; ++i) {
      const kbdiacruc& a = accents->kbdiacruc[i];
      keymap.accents.push_back({a.diacr, a.base, a.result});
    }
  }
  return keymap;
#else
  (void)fd;
  return std::nullopt;
#endif
}

}  // namespace console::linux_console
