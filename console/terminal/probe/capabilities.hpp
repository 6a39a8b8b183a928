#pragma once
// What the terminal can do, decided from its answers to the probe. Each
// decision is one small function of the replies. A terminal that answers
// nothing, or unclearly, keeps the whole picture: 24-bit colour (the
// alternate screen is always asked for). The extras, synchronized output
// and the kitty keyboard protocol, are used only where the terminal says
// it has them.

#include <string>

#include "console/output/colour_depth.hpp"
#include "console/output/output_capabilities.hpp"
#include "console/terminal/probe/probe.hpp"

namespace console {

struct Capabilities {
  ColourDepth colours = ColourDepth::trueColour;
  // The Linux console: its sixteen colours are set to the screen's own
  // (ESC ] P), so that the sixteen SGR colours are exact, and reset at
  // every way out (ESC ] R); and its keyboard is read as scan codes where
  // it lets the program have it.
  bool linuxConsole = false;
  bool synchronizedOutput = false;  // CSI ? 2026 h/l around each frame
  bool kittyKeyboard = false;       // CSI > 1 u pushed, popped at exit
  friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

// The Linux console answers the primary device attributes as a VT102
// (CSI ? 6 c) and the device status, and nothing else of the probe. st and
// alacritty answer DA1 the same way, but st not the device status and
// alacritty also DA2.
bool isLinuxConsole(const TerminalReplies& replies);

// Exact 24-bit colour unless the terminal shows that it does not keep it:
// the SGR it reports back has lost or rounded the colour, or it is GNU
// screen (by its DA2 kind), which passes on only the 256, or the Linux
// console, which has sixteen.
ColourDepth colourDepthOf(const TerminalReplies& replies);

// DECRQM says mode 2026 is set or reset (not unknown, not permanent).
bool hasSynchronizedOutput(const TerminalReplies& replies);

// The terminal answered the kitty keyboard query: pushing flags is safe.
bool hasKittyKeyboard(const TerminalReplies& replies);

// All of the above; no answer at all (the probe timed out) is the default.
Capabilities capabilitiesOf(const TerminalReplies& replies);

// How the renderer may speak to a terminal with these capabilities. On the
// Linux console the sixteen colours are those its palette is set to.
OutputCapabilities outputCapabilitiesOf(const Capabilities& capabilities);

// What these capabilities add to the terminal's modes on the way in, once
// the probe is answered (and again on every return after a stop), and
// what they add to every way out, before the alternate screen is left.
std::string startSequence(const Capabilities& capabilities);
std::string exitSequence(const Capabilities& capabilities);

}  // namespace console
