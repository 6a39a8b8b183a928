#include "viewer/navigation.hpp"

namespace viewer {

// The rules run in this order, each on the topLine the ones before it
// left. The order is behaviour: a typed h first moves up one line and then
// jumps to the first line, while the up arrow only moves up; U and D are
// clamped by different thresholds (119 stays a valid top line after D).
Move applyNavigation(int topLine, Key key) {
  const char k = key.keyCode;
  if (k == 'P' && topLine < lastTop) ++topLine;
  if (k == 'H' && topLine > 1) --topLine;
  if (k == 'Q') return {topLine, true};
  if (k == 'E') topLine = lastTop;
  if (k == 'H' && key.plainKey) topLine = 1;
  if (k == 'U') topLine -= pageStep;
  if (topLine < 1) topLine = 1;
  if (k == 'D') topLine += pageStep;
  if (topLine > lastTop - 1) topLine = lastTop;
  return {topLine, false};
}

}  // namespace viewer
