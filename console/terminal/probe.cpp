#include "console/terminal/probe.hpp"

namespace console {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Decimal fields separated by `;`; an empty field is 0, as for any
// control sequence. Nothing when anything else is among them.
std::optional<std::vector<int>> numbers(std::string_view text) {
  std::vector<int> values{0};
  for (const char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& value = values.back();
      if (value < 100000000) value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// CSI replies: `CSI ? ... c` (DA1), `CSI > ... c` (DA2), `CSI ? mode ;
// state $ y` (DECRPM), `CSI ? flags u` (kitty) and `CSI 0 n` (DSR).
bool recordControlSequence(std::string_view body, TerminalReplies& replies) {
  if (body.empty()) return false;
  const char final = body.back();
  body.remove_suffix(1);
  const char marker =
      !body.empty() && (body[0] == '?' || body[0] == '>') ? body[0] : '\0';
  if (marker != '\0') body.remove_prefix(1);
  const bool modeReport = body.ends_with('$');
  if (modeReport) body.remove_suffix(1);
  const auto values = numbers(body);
  if (!values) return false;

  if (marker == '?' && final == 'c' && !modeReport) {
    replies.primary = *values;
  } else if (marker == '>' && final == 'c' && !modeReport) {
    replies.secondary = *values;
  } else if (marker == '?' && final == 'y' && modeReport &&
             values->size() == 2) {
    replies.modes[(*values)[0]] = (*values)[1];
  } else if (marker == '?' && final == 'u' && !modeReport &&
             values->size() == 1) {
    replies.keyboardFlags = (*values)[0];
  } else if (marker == '\0' && final == 'n' && !modeReport &&
             values->size() == 1 && !body.empty()) {
    replies.statusReported = true;
  } else {
    return false;
  }
  return true;
}

// DCS replies: `DCS > | text ST` (XTVERSION) and `DCS Ps $ r text ST`
// (DECRQSS; 1 took the request, 0 did not).
bool recordString(std::string_view body, TerminalReplies& replies) {
  if (startsWith(body, ">|")) {
    replies.version = std::string(body.substr(2));
    return true;
  }
  if (startsWith(body, "0$r")) return true;
  if (startsWith(body, "1$r") && body.ends_with('m')) {
    replies.graphicRendition = std::string(body.substr(3, body.size() - 4));
    return true;
  }
  return false;
}

// Records `item` (one whole item as the key decoder cut it) if it is a
// reply to the probe.
bool recordReply(std::string_view item, TerminalReplies& replies) {
  if (startsWith(item, "\x1b[")) {
    return recordControlSequence(item.substr(2), replies);
  }
  if (startsWith(item, "\x1bP") && item.ends_with("\x1b\\")) {
    return recordString(item.substr(2, item.size() - 4), replies);
  }
  return false;
}

}  // namespace

void ProbeReader::take(std::string_view bytes) {
  if (answered_) {
    typed_ += bytes;
    return;
  }
  pending_ += bytes;
  std::string_view rest = pending_;
  while (!rest.empty() && !answered_) {
    const Decoded item = decodeKey(rest, false, {0x7F, skipping_});
    if (item.kind == Decoded::Kind::needMore) break;
    const std::string_view itemBytes = rest.substr(0, item.used);
    rest.remove_prefix(item.used);
    skipping_ = item.cut;
    // An Esc typed right before a reply makes the two one item for the
    // key decoder (Alt and the reply): the reply is still a reply, and
    // the Esc stays typed.
    const bool afterEsc = startsWith(itemBytes, "\x1b\x1b");
    const std::string_view reply = afterEsc ? itemBytes.substr(1) : itemBytes;
    if (item.kind == Decoded::Kind::notAKey && recordReply(reply, replies_)) {
      if (afterEsc) typed_ += '\x1b';
      answered_ = replies_.primary.has_value();
    } else {
      typed_ += itemBytes;
    }
  }
  if (answered_) typed_ += rest;
  pending_ = std::string(answered_ ? std::string_view{} : rest);
}

std::string ProbeReader::takeTyped() {
  std::string typed = std::move(typed_) + pending_;
  typed_.clear();
  pending_.clear();
  return typed;
}

}  // namespace console
