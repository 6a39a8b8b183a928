#include "console/terminal/probe/probe.hpp"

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

// What an item was: no reply, a reply, or the primary device attributes,
// the last reply to each probe.
enum class Recorded { nothing, reply, lastReply };

// CSI replies: `CSI ? ... c` (DA1), `CSI > ... c` (DA2), `CSI ? mode ;
// state $ y` (DECRPM), `CSI ? flags u` (kitty), `CSI 0 n` (DSR) and
// `CSI row ; column R` (the cursor's position).
Recorded recordControlSequence(std::string_view body,
                               TerminalReplies& replies) {
  if (body.empty()) return Recorded::nothing;
  const char final = body.back();
  body.remove_suffix(1);
  const char marker =
      !body.empty() && (body[0] == '?' || body[0] == '>') ? body[0] : '\0';
  if (marker != '\0') body.remove_prefix(1);
  const bool modeReport = body.ends_with('$');
  if (modeReport) body.remove_suffix(1);
  const auto values = numbers(body);
  if (!values) return Recorded::nothing;

  if (marker == '?' && final == 'c' && !modeReport) {
    replies.primary = *values;
    return Recorded::lastReply;
  }
  if (marker == '>' && final == 'c' && !modeReport) {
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
  } else if (marker == '\0' && final == 'R' && !modeReport &&
             values->size() == 2) {
    replies.cursorPositions.emplace_back((*values)[0], (*values)[1]);
  } else {
    return Recorded::nothing;
  }
  return Recorded::reply;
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
Recorded recordReply(std::string_view item, TerminalReplies& replies) {
  if (startsWith(item, "\x1b[")) {
    return recordControlSequence(item.substr(2), replies);
  }
  if (startsWith(item, "\x1bP") && item.ends_with("\x1b\\")) {
    return recordString(item.substr(2, item.size() - 4), replies)
               ? Recorded::reply
               : Recorded::nothing;
  }
  return Recorded::nothing;
}

// The forms of the replies the probe asks for: an introducer, a body of
// the bytes `body` names (any byte but ESC, CAN and SUB where it names
// none), and an end.
struct ReplyForm {
  std::string_view introducer;
  std::string_view body;
  std::string_view end;
};
constexpr std::string_view parameters = "0123456789;";
constexpr ReplyForm replyForms[] = {
    {"\x1b[?",   parameters, "c"     }, // DA1
    {"\x1b[>",   parameters, "c"     }, // DA2
    {"\x1b[?",   parameters, "$y"    }, // DECRPM
    {"\x1b[?",   parameters, "u"     }, // kitty keyboard flags
    {"\x1b[",    parameters, "n"     }, // DSR
    {"\x1b[",    parameters, "R"     }, // the cursor's position
    {"\x1bP>|",  {},         "\x1b\\"}, // XTVERSION
    {"\x1bP1$r", {},         "\x1b\\"}, // DECRQSS, taken
    {"\x1bP0$r", {},         "\x1b\\"}, // DECRQSS, refused
};
// No reply the probe asks for is longer; the key decoder bounds an item
// the same way.
constexpr std::size_t longestReply = 256;

bool inBody(std::string_view body, char c) {
  if (!body.empty()) return body.find(c) != std::string_view::npos;
  return c != '\x1b' && c != '\x18' && c != '\x1a';
}

// How far `bytes` goes as `part`, from `at` on; `at` moves past it.
ReplyMatch::Kind matchPart(std::string_view bytes, std::size_t& at,
                           std::string_view part) {
  const std::string_view rest = bytes.substr(at);
  if (rest.size() < part.size()) {
    return part.starts_with(rest) ? ReplyMatch::Kind::partial
                                  : ReplyMatch::Kind::none;
  }
  if (!rest.starts_with(part)) return ReplyMatch::Kind::none;
  at += part.size();
  return ReplyMatch::Kind::whole;
}

ReplyMatch matchForm(std::string_view bytes, const ReplyForm& form) {
  std::size_t at = 0;
  if (const auto kind = matchPart(bytes, at, form.introducer);
      kind != ReplyMatch::Kind::whole) {
    return {kind, 0};
  }
  while (at < bytes.size() && at < longestReply && inBody(form.body, bytes[at]))
    ++at;
  if (at == longestReply) return {};
  const auto kind = matchPart(bytes, at, form.end);
  return {kind, kind == ReplyMatch::Kind::whole ? at : 0};
}

}  // namespace

ReplyMatch matchReply(std::string_view bytes) {
  ReplyMatch best;
  for (const ReplyForm& form : replyForms) {
    const ReplyMatch match = matchForm(bytes, form);
    if (match.kind == ReplyMatch::Kind::whole) return match;
    if (match.kind == ReplyMatch::Kind::partial) best = match;
  }
  return best;
}

std::string ProbeReader::take(const InputItem& item) {
  if (item.isKey) {
    // A cursor position report is also what xterm sends for F3 with
    // modifiers: while the answer is due, it is the answer.
    if (answered() || recordReply(item.bytes, replies_) == Recorded::nothing) {
      return item.key;
    }
    return {};
  }
  // An Esc typed right before a reply makes the two one item for the key
  // decoder (Alt and the reply): the reply is still a reply, and the Esc
  // stays typed.
  const bool afterEsc = startsWith(item.bytes, "\x1b\x1b");
  const std::string_view reply = afterEsc ? item.bytes.substr(1) : item.bytes;
  // Too late to count, an answer only ends the wait for it.
  TerminalReplies late;
  const Recorded recorded = recordReply(reply, answered() ? late : replies_);
  if (recorded == Recorded::lastReply) ++answers_;
  return afterEsc && recorded != Recorded::nothing ? std::string(1, '\x1b')
                                                   : std::string();
}

}  // namespace console
