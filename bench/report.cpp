#include "bench/report.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace bench {

namespace {

using Value = std::optional<double>;
using Rows = std::vector<std::vector<std::string>>;

template <typename... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, numbers...);
  return text;
}

// The one table printer, in Markdown: the first column to the left, the
// others to the right, each as wide as its widest cell in characters.
void printTable(const std::string& title, const Rows& rows) {
  // µ, two bytes, is the only character here that is not ASCII.
  const auto width = [](const std::string& text) {
    return text.size() - static_cast<std::size_t>(
                             std::count(text.begin(), text.end(), '\xC2'));
  };
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], width(row[c]));
  }
  std::printf("\n%s\n\n", title.c_str());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string line = "|";
    std::string rule = "|";
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string padding(widths[c] - width(rows[r][c]), ' ');
      line +=
          " " + (c == 0 ? rows[r][c] + padding : padding + rows[r][c]) + " |";
      const std::string dashes(widths[c] + 1, '-');
      rule += c == 0 ? ":" + dashes + "|" : dashes + ":|";
    }
    std::printf("%s\n", line.c_str());
    if (r == 0) std::printf("%s\n", rule.c_str());
  }
}

// What a program's cell of a figure shows, and the value that its goal and
// ratio take: the median of the rounds, or a count.
struct Cell {
  std::string shown = "-";
  Value value;
};
using Cells = std::vector<Cell>;  // one a program, in the order of results

// Whether the viewer's value meets a goal as it is written: "as the rules
// say" (a check passed in every round), or clauses such as "<= 3000",
// "< 50", "<= less" and "<= 1.2 x floor", each of which must hold.
std::optional<bool> judge(const std::string& goal, Value viewer, Value less,
                          Value floor) {
  if (!viewer) return std::nullopt;
  if (goal == "as the rules say") return *viewer == 1;
  std::istringstream clauses(goal);
  bool met = true;
  for (std::string clause; std::getline(clauses, clause, ',');) {
    std::istringstream words(clause);
    std::string test, limit, times, reference;
    words >> test >> limit >> times >> reference;  // "<=" "1.2" "x" "floor"
    const bool number = std::isdigit(static_cast<unsigned char>(limit[0]));
    if (!number) reference = std::exchange(limit, "1");  // "<= 1 x less"
    const Value base = reference.empty()     ? Value(1)
                       : reference == "less" ? less
                                             : floor;
    if (!base) return std::nullopt;
    const double bound = std::stod(limit) * *base;
    met = met && (test == "<" ? *viewer < bound : *viewer <= bound);
  }
  return met;
}

// A table under construction: a row a figure, a column for each of the
// first `programs` of `results`, then the viewer's over less's and the goal.
class Table {
 public:
  Table(const std::vector<ProgramResults>& results, std::size_t programs)
      : rows_{{"figure"}} {
    for (std::size_t p = 0; p < programs; ++p) {
      rows_[0].push_back(results[p].name);
      if (results[p].name == "floor") floor_ = p;
    }
    rows_[0].insert(rows_[0].end(), {"zelvorand/less", "goal", "met"});
  }

  // Returns the viewer's value.
  Value add(const std::string& label, const Cells& cells,
            const std::string& goal = "", bool ratio = true) {
    std::vector<std::string> row{label};
    for (std::size_t p = 0; p + 4 < rows_[0].size(); ++p)
      row.push_back(cells[p].shown);
    const Value viewer = cells[0].value, less = cells[1].value;
    const std::optional<bool> met =
        judge(goal, viewer, less, floor_ ? cells[*floor_].value : Value());
    ratio = ratio && viewer && less && *less != 0;
    row.push_back(ratio ? format("%.2f", *viewer / *less) : "-");
    row.push_back(goal);
    row.emplace_back(goal.empty() ? "" : !met ? "?" : *met ? "yes" : "NO");
    rows_.push_back(row);
    goals += goal.empty() ? 0 : 1;
    if (!goal.empty() && met != true) missed.push_back(label + ": " + goal);
    return viewer;
  }

  void print(const std::string& title) const { printTable(title, rows_); }

  std::size_t goals = 0;
  std::vector<std::string> missed;  // each goal not met

 private:
  std::optional<std::size_t> floor_;
  Rows rows_;
};

// One program's figure over the rounds it started in.
Cell summarise(const ProgramResults& program, const Figure& figure) {
  std::vector<double> v;
  for (const SessionResult& session : program.sessions) {
    for (const Figure& taken : session.figures)
      if (taken.label == figure.label && taken.value) v.push_back(*taken.value);
  }
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const double middle = *median(v);
  const auto passed =
      static_cast<std::size_t>(std::count(v.begin(), v.end(), 1.0));
  switch (figure.unit) {
    case Unit::check:
      return {format("%zu/%zu ok", passed, v.size()),
              passed == v.size() ? 1.0 : 0.0};
    case Unit::ms:
    case Unit::us:
      return {format(figure.unit == Unit::ms ? "%.3f (%.3f-%.3f)"
                                             : "%.1f (%.1f-%.1f)",
                     middle, v.front(), v.back()),
              middle};
    default:
      return {format("%.10g", middle), middle};
  }
}

// The figures the rounds took, in the order taken: the viewer's, then any
// that only another program has.
std::vector<Figure> figuresTaken(const std::vector<ProgramResults>& results) {
  std::vector<Figure> taken;
  std::set<std::string> labels;
  for (const ProgramResults& program : results) {
    for (const SessionResult& session : program.sessions) {
      for (const Figure& figure : session.figures)
        if (labels.insert(figure.label).second) taken.push_back(figure);
    }
  }
  return taken;
}

std::string shown(const KeyInstructions& count) {
  return format("%.0f", count.perKey);
}
std::string shown(const KeySystemCalls& count) {
  std::string which;
  for (const auto& [name, share] : count.byName)
    which += (which.empty() ? "" : ", ") + name + format(" %g", share);
  return format("%g (%s)", count.perKey, which.empty() ? "none" : which.data());
}

// What a key costs each program, as counted in `counts`.
template <typename Count>
Cells counted(const std::vector<ProgramResults>& results,
              std::optional<std::vector<Count>> ProgramResults::*counts,
              const std::string& key) {
  Cells cells(results.size());
  for (std::size_t p = 0; p < results.size(); ++p) {
    for (const Count& count :
         (results[p].*counts).value_or(std::vector<Count>{})) {
      if (count.key == key) cells[p] = {shown(count), count.perKey};
    }
  }
  return cells;
}

// The instructions a key costs: in the viewer's own driver against its
// budget (a line, a page or a jump), and in the pty, where a key that
// changes nothing is held to less's count. Then its system calls.
void addCounts(Table& table, const std::vector<ProgramResults>& results) {
  for (std::size_t k = 0; k < keyCaseCount; ++k) {
    const std::string key = keyCaseLabel(static_cast<KeyCase>(k));
    const std::string budget = k < 2 ? "<= 50000" : "<= 300000";
    table.add(key + ", instructions in the driver",
              counted(results, &ProgramResults::driverInstructions, key),
              k < moveCount ? budget : "", false);
    table.add(key + ", instructions in the pty",
              counted(results, &ProgramResults::ptyInstructions, key),
              k < moveCount ? "" : "<= less");
  }
  // At most the wait, the read and the write.
  for (const std::string key : {"line down", "line up", "page down", "page up",
                                "to end, to start", "unbound key", "F12"}) {
    table.add(key + ", system calls",
              counted(results, &ProgramResults::systemCalls, key), "<= 3");
  }
}

}  // namespace

bool printReport(const std::vector<ProgramResults>& results) {
  Table rounds(results, results.size());
  const std::size_t floorless =  // the floor, last, has the viewer's bytes
      results.size() - (results.back().name == "floor");
  Rows slowLink{{"answer"}};
  for (std::size_t p = 0; p < floorless; ++p)
    slowLink[0].push_back(results[p].name);
  std::map<std::string, Value> viewer;
  for (const Figure& figure : figuresTaken(results)) {
    Cells cells;
    for (const ProgramResults& program : results)
      cells.push_back(summarise(program, figure));
    const bool ratio = figure.unit != Unit::check && figure.unit != Unit::state;
    viewer[figure.label] = rounds.add(figure.label, cells, figure.goal, ratio);
    if (figure.unit != Unit::bytes) continue;
    // Ten bits a byte on the wire: start, eight data, stop.
    for (const double bytesASecond : {960.0, 5600.0}) {
      const char* link =
          bytesASecond < 1000 ? " at 9600 bit/s" : " at 56 kbit/s";
      slowLink.push_back(
          {figure.label.substr(0, figure.label.find(',')) + link});
      for (std::size_t p = 0; p < floorless; ++p) {
        const Value bytes = cells[p].value;
        slowLink.back().push_back(
            bytes ? format("%.0f", *bytes / bytesASecond * 1e3) : "-");
      }
    }
  }
  rounds.print(
      "Each figure the median of the rounds, the fastest and the slowest "
      "round in brackets:");
  printTable(
      "The same bytes on a slow link, in ms: computed from the bytes above, "
      "not timed:",
      slowLink);
  Table counts(results, std::min<std::size_t>(results.size(), 2));
  addCounts(counts, results);
  counts.print(
      "What a key costs, counted as docs/benchmarks.md says: its instructions "
      "under callgrind, warm, in the viewer's own driver and in each program "
      "in the pty; its system calls under strace -c in the pty, a jump with "
      "the one that undoes it. None where valgrind or strace is missing:");
  std::vector<std::string> missed = rounds.missed;
  missed.insert(missed.end(), counts.missed.begin(), counts.missed.end());
  std::printf("\nGoals for zelvorand: %zu met, %zu not met%s\n",
              rounds.goals + counts.goals - missed.size(), missed.size(),
              missed.empty() ? "." : ":");
  for (const std::string& goal : missed)
    std::printf("  %s\n", goal.c_str());
  // The viewer started, and its positions were read and right every round.
  return viewer["first frame, ms"] && viewer["positions after keys"] == 1.0 &&
         viewer["flood, final position"] == 1.0;
}

}  // namespace bench
