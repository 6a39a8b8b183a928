/*
 * Plays a renderer's bytes on a strict model of a terminal and keeps the picture they would leave.
 * frame() checks the synchronized update around the bytes and passes them to feed(), which splits
 * them into control bytes, glyphs and escape sequences; controlSequence() then moves the cursor or
 * sets margins and colours. Whatever the model does not expect, or terminals would treat
 * differently, ends in a ReplayError. Cursor, colours and cells may each be unknown, and a step
 * that needs an unknown cursor position is rejected. The state carries over from frame to frame
 * until scramble() discards it.
 */
#include "tests/support/replay_terminal.hpp"

#include <cctype>
#include <string>
#include <vector>

namespace console::testing {

namespace {

constexpr std::string_view beginUpdate = "\x1b[?2026h";
constexpr std::string_view endUpdate = "\x1b[?2026l";

// It never returns, so the code after a failed check can rely on the condition it tested.
[[noreturn]] void reject(const std::string& what) {
  throw ReplayError(what);
}

// Some terminals keep only the first ten parameters of a sequence.
constexpr std::size_t mostParameters = 10;

// The parameters of a sequence, each empty or a decimal number.
std::vector<std::optional<int>> numbers(const std::string& parameters) {
  // The result has at least one entry: an empty string gives one empty parameter, and "5;;7" gives
  // 5, empty, 7.
  std::vector<std::optional<int>> result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = parameters.find(';', start);
    const std::string item = parameters.substr(start, end - start);
    if (item.empty()) {
      result.emplace_back();
    } else {
      // Five digits at most keep std::stoi within int, so bad input ends in a ReplayError and not
      // in a standard exception.
      if (item.size() > 5 ||
          item.find_first_not_of("0123456789") != std::string::npos) {
        reject("bad parameter \"" + item + "\"");
      }
      result.emplace_back(std::stoi(item));
    }
    if (result.size() > mostParameters) {
      reject("more than ten parameters in \"" + parameters + "\"");
    }
    if (end == std::string::npos) return result;
    start = end + 1;
  }
}

// The n-th parameter, `fallback` when empty or absent; an explicit 0 is
// rejected since the renderer never sends one.
int parameter(const std::vector<std::optional<int>>& values, std::size_t n,
              int fallback) {
  if (n >= values.size() || !values[n]) return fallback;
  if (*values[n] == 0) reject("explicit 0 parameter");
  return *values[n];
}

}  // namespace

ReplayTerminal::ReplayTerminal(int width, int height, bool synchronized)
    : width_(width),
      height_(height),
      picture_(Picture::unknown(width, height)),
      marginTop_(1),
      marginBottom_(height),
      takesSynchronized_(synchronized) {}

// Assigning a newly built terminal of the same size and kind drops the picture, cursor, colours
// and margins together.
void ReplayTerminal::scramble() {
  *this = ReplayTerminal(width_, height_, takesSynchronized_);
}

void ReplayTerminal::frame(std::string_view bytes) {
  // A frame with nothing to draw needs no update around it.
  if (bytes.empty()) return;
  if (takesSynchronized_ &&
      (!bytes.starts_with(beginUpdate) || !bytes.ends_with(endUpdate))) {
    reject("a frame is not one synchronized update");
  }
  // Without updates, every byte counts as inside one.
  synchronized_ = !takesSynchronized_;
  feed(bytes);
  if (!takesSynchronized_) synchronized_ = false;
  if (synchronized_) reject("synchronized update left open");
  // The next frame may count on margins that span the whole screen, so each frame has to restore
  // them itself.
  if (marginTop_ != 1 || marginBottom_ != height_) {
    reject("frame left the scrolling margins set");
  }
}

void ReplayTerminal::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and pass for
    // control bytes.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b) {
      if (i + 1 >= bytes.size()) reject("lone ESC");
      if (bytes[i + 1] == '[') {
        // The 2 stands for ESC and the bracket; the returned count includes the final byte. For
        // ESC [12G it is 3, so i advances by 5.
        i += 2 + controlSequence(bytes.substr(i + 2));
      } else if (bytes[i + 1] == 'M') {
        reverseIndex();
        i += 2;
      } else {
        reject("unexpected escape sequence");
      }
      continue;
    }
    // Tested only after the escape branch, since the sequence that opens an update arrives while
    // none is open. Escape sequences make this check themselves.
    if (!synchronized_) reject("output outside a synchronized update");
    if (byte == '\r') {
      col_ = 1;
      ++i;
    } else if (byte == '\n') {
      lineFeed();
      ++i;
    } else if (byte == '\b') {
      const int col = knownCol("backspace");
      if (col == 1) reject("backspace in column 1");
      col_ = col - 1;
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      reject("unexpected control byte " + std::to_string(byte));
    } else {
      // UTF-8, strictly: no overlong forms, surrogates or C1 controls.
      const int length = byte < 0x80             ? 1
                         : (byte & 0xE0) == 0xC0 ? 2
                         : (byte & 0xF0) == 0xE0 ? 3
                         : (byte & 0xF8) == 0xF0 ? 4
                                                 : 0;
      // Length 0 means a stray continuation byte or an impossible first byte. The second test
      // catches a character cut off at the end of the input.
      if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) {
        reject("bad UTF-8");
      }
      // The shift leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
      // and 4. E2 95 91 starts as 2, becomes 0x95 and ends as 0x2551, the double vertical line.
      char32_t codePoint =
          length == 1 ? byte : byte & (0x7F >> static_cast<unsigned>(length));
      for (int k = 1; k < length; ++k) {
        const auto next =
            static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) reject("bad UTF-8");
        codePoint = (codePoint << 6) | (next & 0x3F);
      }
      // Indexed by length, the lowest code point that needs that many bytes. C0 80 decodes to 0,
      // which is below 0x80, and is rejected as overlong.
      constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
          (codePoint >= 0xD800 && codePoint < 0xE000) ||
          (codePoint >= 0x80 && codePoint < 0xA0)) {
        reject("bad UTF-8");
      }
      glyph(codePoint);
      i += static_cast<std::size_t>(length);
    }
  }
}

// The sequence after ESC [; returns the bytes it used.
std::size_t ReplayTerminal::controlSequence(std::string_view bytes) {
  std::size_t end = 0;
  // A question mark is let through anywhere here; one that is not in front fails later, as an
  // unknown mode or a bad parameter.
  while (end < bytes.size() &&
         (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
          bytes[end] == ';' || bytes[end] == '?')) {
    ++end;
  }
  if (end >= bytes.size()) reject("unfinished control sequence");
  const std::string parameters(bytes.substr(0, end));
  const char final = bytes[end];

  // Private modes come before the general check for an open update, because mode 2026 is what
  // opens and closes it.
  if (parameters.starts_with('?')) {
    const std::string mode = parameters.substr(1);
    if (final != 'h' && final != 'l') reject("unexpected private sequence");
    const bool set = final == 'h';
    if (mode == "2026") {
      if (!takesSynchronized_) reject("synchronized update not asked for");
      // Opening an update twice is as wrong as closing one that is not open.
      if (synchronized_ == set) reject("unbalanced synchronized update");
      synchronized_ = set;
    } else if (mode == "25") {
      if (!synchronized_) reject("output outside a synchronized update");
      cursorVisible_ = set;
    } else {
      reject("unexpected private mode " + mode);
    }
    return end + 1;
  }
  if (!synchronized_) reject("output outside a synchronized update");
  const auto values = numbers(parameters);
  // For the moves that take one count or column, 1 when it is left out.
  auto single = [&] {
    if (values.size() > 1) reject("too many parameters");
    return parameter(values, 0, 1);
  };
  switch (final) {
    case 'H': {
      if (values.size() > 2) reject("too many parameters");
      const int row = parameter(values, 0, 1);
      const int col = parameter(values, 1, 1);
      // Only the upper limits need a test: parameter() gives no value below 1.
      if (row > height_ || col > width_) reject("cursor position off screen");
      row_ = row;
      col_ = col;
      break;
    }
    case 'G': {
      const int col = single();
      if (col > width_) reject("column off screen");
      col_ = col;
      break;
    }
    case 'C':
    case 'D': {
      const int col =
          knownCol("relative move") + (final == 'C' ? 1 : -1) * single();
      if (col < 1 || col > width_) reject("relative move off screen");
      col_ = col;
      break;
    }
    case 'A':
    case 'B': {
      // These stop at a margin on terminals; a move that would be stopped
      // is a renderer fault here.
      const int from = knownRow("relative move");
      const int row = from + (final == 'B' ? 1 : -1) * single();
      // A margin limits only a cursor on its inner side. With margins 3 and 20, row 5 may move
      // within 3 to 20, row 2 within 1 to 20, and row 22 from 3 down to the last row.
      const int top = from >= marginTop_ ? marginTop_ : 1;
      const int bottom = from <= marginBottom_ ? marginBottom_ : height_;
      if (row < top || row > bottom) reject("relative move across a margin");
      row_ = row;
      break;
    }
    case 'r': {
      if (values.size() > 2) reject("too many parameters");
      const int top = parameter(values, 0, 1);
      // Without parameters the margins go back to the full height, which is the state frame()
      // demands at the end.
      const int bottom = parameter(values, 1, height_);
      if (top >= bottom || bottom > height_) reject("bad scrolling margins");
      marginTop_ = top;
      marginBottom_ = bottom;
      row_ = 1;  // setting the margins homes the cursor
      col_ = 1;
      break;
    }
    case 'm':
      selectGraphicRendition(parameters);
      break;
    default:
      reject(std::string("unexpected control sequence final ") + final);
  }
  return end + 1;
}

void ReplayTerminal::selectGraphicRendition(const std::string& parameters) {
  if (parameters.empty()) reject("SGR without parameters");
  const auto values = numbers(parameters);
  // The loop steps by what it has read: one entry for a reset, five for a colour. "0;38;2;170;0;0"
  // goes from 0 to 1 to 6 and ends.
  for (std::size_t k = 0; k < values.size();) {
    if (!values[k]) reject("empty SGR parameter");
    if (*values[k] == 0) {
      // After a reset the terminal shows its own default colours, which differ, so both stay
      // unknown until they are set explicitly.
      foreground_.reset();
      background_.reset();
      attributesKnown_ = true;
      ++k;
      continue;
    }
    // The length test comes before the reads up to k + 4. An empty second entry compares unequal
    // to 2 and is rejected as well.
    if ((*values[k] != 38 && *values[k] != 48) || k + 4 >= values.size() ||
        values[k + 1] != 2) {
      reject("SGR other than 0, 38;2 and 48;2");
    }
    Rgb colour;
    std::uint8_t* channels[] = {&colour.red, &colour.green, &colour.blue};
    for (std::size_t c = 0; c < 3; ++c) {
      const std::optional<int> value = values[k + 2 + c];
      // No test for negative values is needed, since numbers() accepts digits only.
      if (!value || *value > 255) reject("bad colour component");
      *channels[c] = static_cast<std::uint8_t>(*value);
    }
    (*values[k] == 38 ? foreground_ : background_) = colour;
    k += 5;
  }
}

void ReplayTerminal::glyph(char32_t codePoint) {
  const int row = knownRow("glyph");
  const int col = knownCol("glyph");
  const bool blank = codePoint == U' ';
  ShownCell& cell = picture_.at({row, col});
  cell.glyph = codePoint;
  // A blank stores the default foreground whatever is selected, so blanks that look alike also
  // compare alike.
  cell.foreground = blank || !foreground_ ? Rgb{} : *foreground_;
  cell.background = background_ ? *background_ : Rgb{};
  // A cell is known only once a reset has been seen and its background was set; anything but a
  // blank needs a set foreground too.
  cell.known = attributesKnown_ && background_ && (blank || foreground_);
  // Autowrap is off: the row stays, but terminals differ on whether the
  // cursor then sits on the last column or past it.
  if (col == width_) {
    // The column then stays unknown until a carriage return or an absolute move sets it; a
    // relative move or another glyph before that is rejected.
    col_.reset();
  } else {
    col_ = col + 1;
  }
}

void ReplayTerminal::lineFeed() {
  const int row = knownRow("line feed");
  // With newline mode a line feed would also return the carriage: only
  // one in column 1 means the same on every terminal.
  if (col_ != 1) reject("line feed outside column 1");
  // On the bottom margin the rows scroll and the cursor stays. The last row is an error only when
  // it lies below the margin.
  if (row == marginBottom_) {
    scrollRegion(1);
  } else if (row == height_) {
    reject("line feed on the last row");
  } else {
    row_ = row + 1;
  }
}

void ReplayTerminal::reverseIndex() {
  // ESC M bypasses the check in feed(), so it is repeated here.
  if (!synchronized_) reject("output outside a synchronized update");
  const int row = knownRow("reverse index");
  if (row == marginTop_) {
    scrollRegion(-1);
  } else if (row == 1) {
    reject("reverse index on the first row");
  } else {
    row_ = row - 1;
  }
}

// Moves the rows between the margins `by` rows up (down when negative);
// the row that comes in holds garbage, as erasing differs between
// terminals.
void ReplayTerminal::scrollRegion(int by) {
  // The copy is needed for scrolling down: going from the top, each row would otherwise read the
  // row above after it had been overwritten.
  Picture before = picture_;
  for (int row = marginTop_; row <= marginBottom_; ++row) {
    // With margins 3 and 20 and by = 1, row 3 takes row 4, while row 20 would need row 21, outside
    // the margins, and becomes garbage.
    const int from = row + by;
    for (int col = 1; col <= width_; ++col) {
      ShownCell garbage;
      garbage.known = false;
      picture_.at({row, col}) = from >= marginTop_ && from <= marginBottom_
                                    ? before.at({from, col})
                                    : garbage;
    }
  }
}

int ReplayTerminal::knownRow(const char* what) const {
  if (!row_) reject(std::string(what) + " with the cursor row unknown");
  return *row_;
}

int ReplayTerminal::knownCol(const char* what) const {
  if (!col_) reject(std::string(what) + " with the cursor column unknown");
  return *col_;
}

Picture ReplayTerminal::picture() const {
  Picture picture = picture_;
  picture.cursorVisible = cursorVisible_ == true;
  // The position is filled in only for a visible cursor at a known place, so two pictures with
  // hidden cursors do not differ by where those were left.
  picture.cursor = Position{};
  if (picture.cursorVisible && row_ && col_) picture.cursor = {*row_, *col_};
  return picture;
}

std::optional<Position> ReplayTerminal::cursor() const {
  // Half a position is no use to a caller: if either part is unknown, so is the whole.
  if (!row_ || !col_) return std::nullopt;
  return Position{*row_, *col_};
}

std::optional<Rgb> ReplayTerminal::foreground() const {
  // Empty both when no reset has been seen and when no colour was chosen since the last one.
  return attributesKnown_ ? foreground_ : std::nullopt;
}

std::optional<Rgb> ReplayTerminal::background() const {
  return attributesKnown_ ? background_ : std::nullopt;
}

}  // namespace console::testing
