#include "console/terminal/probe/capabilities.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "console/output/console_palette.hpp"

namespace console {

namespace {

// GNU screen names itself 'S' (83) in DA2's first parameter. It takes
// 24-bit SGR colours apart as other attributes, but passes the 256 on.
constexpr int screenKind = 83;

// The colour the probe set, as its 24-bit SGR parameters after 48.
constexpr std::array<int, 4> probeColourParameters{2, 1, 2, 3};

// The background a DECRQSS report gives, as SGR parameters: `48;5;n`,
// `48:5:n`, `48;2;r;g;b`, `48:2:r:g:b` or `48:2::r:g:b` (an empty colour
// space), or a plain `4x` / `10x`.
enum class ReportedBackground { none, probeColour, otherColour, indexed16 };

ReportedBackground backgroundIn(std::string_view report) {
  std::vector<std::vector<int>> groups;  // `;`-separated, `:`-parts
  std::vector<int> parts{-1};
  for (const char c : report) {
    if (c == ';' || c == ':') {
      if (c == ';') {
        groups.push_back(parts);
        parts.clear();
      }
      parts.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& part = parts.back();
      part = part < 0 ? c - '0' : std::min(part * 10 + (c - '0'), 99999);
    }
  }
  groups.push_back(parts);

  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i][0];
    if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      return ReportedBackground::indexed16;
    }
    if (code != 48) continue;
    // The colour's parameters: after the colons of this group, or in the
    // groups that follow; the colon form may carry a colour space (empty
    // in xterm's `48:2::r:g:b`) between the 2 and the red.
    const bool colonForm = groups[i].size() > 1;
    std::vector<int> colour(groups[i].begin() + 1, groups[i].end());
    for (std::size_t k = i + 1; !colonForm && k < groups.size() && k <= i + 4;
         ++k) {
      colour.push_back(groups[k][0]);
    }
    if (colonForm && colour.size() == 5 && colour[0] == 2) {
      colour.erase(colour.begin() + 1);
    }
    if (colour.size() >= 4 &&
        std::equal(probeColourParameters.begin(), probeColourParameters.end(),
                   colour.begin())) {
      return ReportedBackground::probeColour;
    }
    return ReportedBackground::otherColour;
  }
  return ReportedBackground::none;
}

}  // namespace

bool isLinuxConsole(const TerminalReplies& replies) {
  return replies.primary == std::vector<int>{6} && replies.statusReported &&
         !replies.secondary && !replies.version && replies.modes.empty() &&
         !replies.keyboardFlags && !replies.graphicRendition;
}

ColourDepth colourDepthOf(const TerminalReplies& replies) {
  if (isLinuxConsole(replies)) return ColourDepth::indexed16;
  if (replies.secondary && replies.secondary->front() == screenKind) {
    return ColourDepth::indexed256;
  }
  if (replies.graphicRendition) {
    switch (backgroundIn(*replies.graphicRendition)) {
      case ReportedBackground::probeColour:
        return ColourDepth::trueColour;
      case ReportedBackground::otherColour:
        return ColourDepth::indexed256;  // kept a colour, rounded
      case ReportedBackground::indexed16:
      case ReportedBackground::none:  // dropped it: perhaps it has 16
        return ColourDepth::indexed16;
    }
  }
  return ColourDepth::trueColour;
}

bool hasSynchronizedOutput(const TerminalReplies& replies) {
  const auto mode = replies.modes.find(2026);
  return mode != replies.modes.end() &&
         (mode->second == 1 || mode->second == 2);
}

bool hasKittyKeyboard(const TerminalReplies& replies) {
  return replies.keyboardFlags.has_value();
}

Capabilities capabilitiesOf(const TerminalReplies& replies) {
  return {colourDepthOf(replies), isLinuxConsole(replies),
          hasSynchronizedOutput(replies), hasKittyKeyboard(replies)};
}

OutputCapabilities outputCapabilitiesOf(const Capabilities& capabilities) {
  OutputCapabilities output;
  output.colourDepth = capabilities.colours;
  output.synchronizedOutput = capabilities.synchronizedOutput;
  return output;
}

std::string startSequence(const Capabilities& capabilities) {
  // Disambiguate Esc and Alt: an Esc needs no waiting. The flags belong to
  // the alternate screen's own stack.
  return capabilities.kittyKeyboard ? "\x1b[>1u" : "";
}

std::string exitSequence(const Capabilities& capabilities) {
  std::string bytes;
  if (capabilities.kittyKeyboard) bytes += "\x1b[<u";
  if (capabilities.linuxConsole) bytes += consolePaletteReset;
  return bytes;
}

}  // namespace console
