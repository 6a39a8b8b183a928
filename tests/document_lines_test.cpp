/*
 * Checks that a loaded document matches its stored text line for line and keeps the layout of the
 * letter: full-width lines, blank breaks, paragraph indents, a set-off passage and a signature.
 * Small predicates sort a line by its leading and trailing blanks, and linesWhere collects the
 * numbers of the lines that satisfy one. Lines are numbered from 1 throughout, and the expected
 * numbers, indents and counts are constants at the top.
 */
#include "viewer/document_lines.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewer {
namespace {

// The line numbers and counts below hold for a document of this size alone, so a change of size
// stops the build here.
static_assert(lineCount == 137 && lineWidth == 74);

// The layout of the letter.
constexpr int paragraphIndent = 5;
// Set-off and signature lines do not add to this count, because none of their indents is 5.
constexpr std::size_t paragraphCount = 14;
constexpr std::size_t fullLineCount = 29;
constexpr int blankLines[] = {5, 35, 98};

struct BlockLine {
  int line;
  int blanks;
};

// The set-off passage and the closing signature, each line with its indent.
constexpr BlockLine blockLines[] = {
    {93,  8 },
    {94,  20},
    {95,  20},
    {96,  20},
    {97,  20},
    {135, 32},
    {136, 48},
    {137, 48},
};
// The signature's last line is the document's last line.
static_assert(std::end(blockLines)[-1].line == lineCount);

// Each test loads a document of its own, so no test depends on another having run.
DocumentLines loadedDocument() {
  DocumentLines document;
  document.loadDocument();
  return document;
}

// An empty string counts as blank too, so a line that passes as not blank has a first character to
// look at.
bool isBlankLine(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

// A blank line has no first non-blank position, so its whole width is returned instead of a
// converted npos.
int leadingBlanks(const std::string& line) {
  return isBlankLine(line) ? static_cast<int>(line.size())
                           : static_cast<int>(line.find_first_not_of(' '));
}

// The indent must be exactly 5: a line indented by 8 is not a paragraph start.
bool isParagraphStart(const std::string& line) {
  return !isBlankLine(line) && leadingBlanks(line) == paragraphIndent;
}

bool isFullLine(const std::string& line) {
  return !line.empty() && line.back() != ' ';
}

bool isBlockLine(int n) {
  return std::any_of(std::begin(blockLines), std::end(blockLines),
                     [n](const BlockLine& b) { return b.line == n; });
}

// An ordinary body line: neither blank, nor a paragraph start, nor in the
// set-off passage or the signature.
bool isBodyLine(const DocumentLines& document, int n) {
  const std::string& line = document.lineAt(n);
  return !isBlankLine(line) && !isParagraphStart(line) && !isBlockLine(n);
}

template <typename Predicate>
std::vector<int> linesWhere(const DocumentLines& document, Predicate test) {
  // Filled in ascending order, so the result can be compared directly with a sorted list such as
  // blankLines.
  std::vector<int> numbers;
  for (int n = 1; n <= lineCount; ++n) {
    if (test(document.lineAt(n))) numbers.push_back(n);
  }
  return numbers;
}

TEST(DocumentLines, LoadsEveryStoredLineAtFullWidth) {
  const DocumentLines document = loadedDocument();
  for (int n = 1; n <= lineCount; ++n) {
    SCOPED_TRACE("line " + std::to_string(n));
    const std::string& line = document.lineAt(n);
    EXPECT_EQ(line.size(), static_cast<std::size_t>(lineWidth));
    EXPECT_EQ(line, storedDocument[static_cast<std::size_t>(n - 1)]);
  }
}

TEST(DocumentLines, OnlyTheThreeBreaksAreBlankAndTheyKeepTheirWidth) {
  const DocumentLines document = loadedDocument();
  EXPECT_EQ(linesWhere(document, isBlankLine),
            std::vector<int>(std::begin(blankLines), std::end(blankLines)));
  for (int n : blankLines) {
    SCOPED_TRACE("line " + std::to_string(n));
    // isBlankLine would accept a line of any length; this also demands all 74 blanks.
    EXPECT_EQ(document.lineAt(n), std::string(lineWidth, ' '));
  }
}

TEST(DocumentLines, ParagraphsOpenWithFiveBlanks) {
  const DocumentLines document = loadedDocument();
  const std::vector<int> starts = linesWhere(document, isParagraphStart);
  EXPECT_EQ(starts.size(), paragraphCount);
  EXPECT_TRUE(isParagraphStart(document.lineAt(1)));
  // The prose resumes with a new paragraph after each blank line.
  for (int n : blankLines) {
    SCOPED_TRACE("after line " + std::to_string(n));
    EXPECT_TRUE(isParagraphStart(document.lineAt(n + 1)));
  }
}

TEST(DocumentLines, SetOffPassageAndSignatureKeepTheirLeadingBlanks) {
  const DocumentLines document = loadedDocument();
  for (const BlockLine& b : blockLines) {
    SCOPED_TRACE("line " + std::to_string(b.line));
    const std::string& line = document.lineAt(b.line);
    EXPECT_EQ(leadingBlanks(line), b.blanks);
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(b.blanks)),
              std::string(static_cast<std::size_t>(b.blanks), ' '));
  }
}

TEST(DocumentLines, BodyLinesStartAtColumnOne) {
  const DocumentLines document = loadedDocument();
  for (int n = 1; n <= lineCount; ++n) {
    // What is left must have no indent at all: a line indented by 3 gets through this filter and
    // fails below.
    if (!isBodyLine(document, n)) continue;
    EXPECT_NE(document.lineAt(n).front(), ' ') << "line " << n;
  }
}

TEST(DocumentLines, TwentyNineLinesFillTheWholeWidth) {
  const DocumentLines document = loadedDocument();
  EXPECT_EQ(linesWhere(document, isFullLine).size(), fullLineCount);
}

// A byte above 0x7E fails the range test whether char is signed or not: it is either negative or
// too large.
TEST(DocumentLines, TextIsPrintableAsciiWithoutQuotesOrBackslashes) {
  const DocumentLines document = loadedDocument();
  for (int n = 1; n <= lineCount; ++n) {
    SCOPED_TRACE("line " + std::to_string(n));
    const std::string& line = document.lineAt(n);
    // The range leaves out tabs and every other control character.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                            [](char c) { return c >= 0x20 && c <= 0x7E; }));
    EXPECT_EQ(line.find_first_of("\"\\"), std::string::npos);
  }
}

// A prose line ends early only when the next line's first word would not
// have fitted after it.
TEST(DocumentLines, ProseBreaksOnlyWhenTheNextWordWouldNotFit) {
  const DocumentLines document = loadedDocument();
  // Stops one line short of the end because each step also reads line n + 1.
  for (int n = 1; n < lineCount; ++n) {
    const std::string& line = document.lineAt(n);
    // A line before a break, a new paragraph or a set-off line may end early, so it is not
    // measured.
    if (isBlankLine(line) || isBlockLine(n) || !isBodyLine(document, n + 1)) {
      continue;
    }
    const std::string& next = document.lineAt(n + 1);
    const std::size_t used = line.find_last_not_of(' ') + 1;
    const std::size_t firstWord = next.find(' ');
    // A body line starts at column 1, so the position of its first blank is the length of its
    // first word.
    const std::size_t wordLength =
        firstWord == std::string::npos ? next.size() : firstWord;
    // The 1 is the blank between the words. After 70 used columns a four-letter word needs 75 and
    // may wrap, but a three-letter word needs 74 and should have stayed on the line.
    EXPECT_GT(used + 1 + wordLength, static_cast<std::size_t>(lineWidth))
        << "line " << n;
  }
}

}  // namespace
}  // namespace viewer
