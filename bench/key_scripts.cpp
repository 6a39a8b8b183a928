#include "bench/key_scripts.hpp"

namespace bench {

const std::vector<KeyScript>& keyScripts() {
  using M = Move;
  using K = KeyCase;
  // Lines and the keys that do nothing from a page down, where both ways
  // are open; pages from the end they move away from; each jump after the
  // one that undoes it.
  static const std::vector<KeyScript> scripts{
      {K::lineDown,      {M::toStart, M::pageDown},              {},           10},
      {K::lineUp,        {M::toStart, M::pageDown, M::pageDown}, {},           10},
      {K::pageDown,      {M::toStart},                           {},           4 },
      {K::pageUp,        {M::toEnd},                             {},           4 },
      {K::toEnd,         {},                                     {M::toStart}, 5 },
      {K::toStart,       {},                                     {M::toEnd},   5 },
      {K::unboundKey,    {M::toStart, M::pageDown},              {},           10},
      {K::functionKey12, {M::toStart, M::pageDown},              {},           10},
  };
  return scripts;
}

std::string keyBytes(const Program& program, KeyCase keyCase) {
  switch (keyCase) {
    case KeyCase::unboundKey:
      return program.unboundKey;
    case KeyCase::functionKey12:
      return std::string(f12Bytes);
    default:
      return program.keys[static_cast<std::size_t>(keyCase)];
  }
}

std::vector<Press> pressesOf(const KeyScript& script, const Program& program,
                             bool counted) {
  auto move = [&program](Move m) {
    return program.keys[static_cast<std::size_t>(m)];
  };
  std::vector<Press> presses;
  for (const Move m : script.setUp)
    presses.push_back({move(m), false});
  const std::string key = keyBytes(program, script.keyCase);
  // The first press warms the program's caches and lazy bindings up.
  for (int n = 0; n <= (counted ? script.presses : 0); ++n) {
    for (const Move m : script.before)
      presses.push_back({move(m), false});
    presses.push_back({key, n > 0});
  }
  return presses;
}

int pressesCounted(const KeyScript& script) {
  return script.presses * (1 + static_cast<int>(script.before.size()));
}

}  // namespace bench
