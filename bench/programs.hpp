#pragma once
// The programs measured side by side: how each is started, which keys do
// what in it, and how to read from its screen where in the document it is.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/screen_model.hpp"

namespace bench {

// What a key is meant to do, whatever it is called in one program.
enum class Move { lineDown, lineUp, pageDown, pageUp, toEnd, toStart };
inline constexpr std::size_t moveCount = 6;

struct Document {
  std::string path;                // the text as a file, for less and vim
  std::vector<std::string> lines;  // line n is lines[n - 1]
};

struct Program {
  std::string name;
  std::vector<std::string> argv;            // argv[0] is an absolute path
  std::array<std::string, moveCount> keys;  // indexed by Move
  std::string unboundKey;                   // a plain key it has no use for
  std::string quitKeys;
  // The first document line on the screen, when the screen shows a
  // consistent window of the document.
  std::function<std::optional<int>(const ScreenModel&)> topLine;
  // The top line after a move by this program's own rules, where they are
  // known well enough to check; empty otherwise.
  std::function<std::optional<int>(int top, Move move)> predictedTop;
  // Text it reads as keys that can be pasted into it whole, none of them
  // a quit key; empty where a paste would run commands.
  std::string pasteText;
};

// The bytes F12 sends on an xterm-like terminal: no program here binds it.
inline constexpr std::string_view f12Bytes = "\x1b[24~";

// An absolute path to `name` in /usr/bin or /bin, or empty.
std::string findInstalled(const std::string& name);

Program viewerProgram(const std::string& viewerPath, const Document& document);
Program lessProgram(const std::string& lessPath, const Document& document);
Program vimProgram(const std::string& vimPath, const Document& document);
// The latency floor, answering with the viewer's bytes recorded in
// `answersDir` (see floor_program.cpp): read as the viewer is, held to no
// rules.
Program floorProgram(const std::string& floorPath,
                     const std::string& answersDir, const Document& document);

// The environment every child gets, whatever the harness runs in.
std::vector<std::string> childEnvironment(const std::string& home);

}  // namespace bench
