#include "bench/report.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace bench {

namespace {

// The latency floor's name among the programs (see floorProgram).
constexpr std::string_view floorName = "floor";

enum class Format { count, milliseconds, okCount };

struct Figure {
  std::string label;
  Format format;
  std::function<std::optional<double>(const SessionResult&)> value;
};

// One program's figures over all rounds: the median and the spread, or
// for a check the share of rounds that passed, and how many rounds had the
// figure at all.
struct Summary {
  std::optional<double> value;
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::size_t passed = 0;
  std::size_t counted = 0;
};
using Summaries = std::map<std::string, Summary>;

std::optional<double> number(double n) {
  return n;
}
std::optional<double> number(std::size_t n) {
  return static_cast<double>(n);
}
template <typename T>
std::optional<double> number(std::optional<T> n) {
  if (!n) return std::nullopt;
  return static_cast<double>(*n);
}
std::optional<double> passed(std::optional<bool> ok) {
  if (!ok) return std::nullopt;
  return *ok ? 1.0 : 0.0;
}

std::string bytesLabel(std::size_t keyCase) {
  return std::string(keyCaseLabel(static_cast<KeyCase>(keyCase))) + ", bytes";
}

std::string timeLabel(std::size_t keyCase) {
  return std::string(keyCaseLabel(static_cast<KeyCase>(keyCase))) + ", ms";
}

std::optional<double> keysCpu(const SessionResult& r) {
  double sum = 0;
  for (const KeyAnswer& a : r.keys) {
    if (!a.cpuMilliseconds) return std::nullopt;
    sum += *a.cpuMilliseconds;
  }
  return sum;
}

std::optional<double> keysAsPredicted(const SessionResult& r) {
  std::optional<bool> all;
  for (const KeyAnswer& a : r.keys) {
    if (a.asPredicted) all = all.value_or(true) && *a.asPredicted;
  }
  return passed(all);
}

std::optional<double> floodAsPredicted(const SessionResult& r) {
  if (!r.floodPredictedTop) return std::nullopt;
  return passed(r.floodTopLine == r.floodPredictedTop);
}

using Session = const SessionResult&;

// The rows of the table, in order.
std::vector<Figure> figures() {
  std::vector<Figure> list{
      {"first frame, ms",    Format::milliseconds,
       [](Session r) { return number(r.firstFrameMilliseconds); }},
      {"first frame, bytes", Format::count,
       [](Session r) { return number(r.firstFrameBytes); }       }
  };
  for (std::size_t k = 0; k < keyCaseCount; ++k) {
    list.push_back({bytesLabel(k), Format::count,
                    [k](Session r) { return number(r.keys[k].bytes); }});
    list.push_back({timeLabel(k), Format::milliseconds,
                    [k](Session r) { return r.keys[k].milliseconds; }});
  }
  const std::vector<Figure> rest{
      {"the 8 keys, CPU ms",    Format::milliseconds, keysCpu         },
      {"positions after keys",  Format::okCount,      keysAsPredicted },
      {"idle 3 s, CPU ms",      Format::milliseconds,
       [](Session r) { return r.idleCpuMilliseconds; }                },
      {"idle 3 s, wake-ups",    Format::count,
       [](Session r) { return number(r.idleWakeUps); }                },
      {"idle 3 s, bytes",       Format::count,
       [](Session r) { return number(r.idleBytes); }                  },
      {"peak resident, kB",     Format::count,
       [](Session r) { return number(r.peakResidentKb); }             },
      {"flood, ms to settle",   Format::milliseconds,
       [](Session r) { return r.floodMilliseconds; }                  },
      {"flood, bytes",          Format::count,
       [](Session r) { return number(r.floodBytes); }                 },
      {"flood, CPU ms",         Format::milliseconds,
       [](Session r) { return r.floodCpuMilliseconds; }               },
      {"flood, final top line", Format::count,
       [](Session r) { return number(r.floodTopLine); }               },
      {"flood, final position", Format::okCount,      floodAsPredicted},
      {"exit, bytes",           Format::count,
       [](Session r) { return number(r.exitBytes); }                  },
      {"exit, ms",              Format::milliseconds,
       [](Session r) { return r.exitMilliseconds; }                   },
      {"exit, status",          Format::count,
       [](Session r) { return number(r.exitStatus); }                 }
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  return (values[mid - 1] + values[mid]) / 2;
}

Summaries summarise(const std::vector<SessionResult>& sessions,
                    const std::vector<Figure>& list) {
  Summaries out;
  for (const Figure& figure : list) {
    std::vector<double> values;
    for (const SessionResult& session : sessions) {
      if (!session.started) continue;
      if (const std::optional<double> v = figure.value(session)) {
        values.push_back(*v);
      }
    }
    Summary& s = out[figure.label];
    s.counted = values.size();
    s.passed =
        static_cast<std::size_t>(std::count(values.begin(), values.end(), 1.0));
    s.value =
        figure.format == Format::okCount
            ? (values.empty()
                   ? std::nullopt
                   : std::optional<double>(s.passed == s.counted ? 1.0 : 0.0))
            : median(values);
    if (!values.empty()) {
      s.minimum = *std::min_element(values.begin(), values.end());
      s.maximum = *std::max_element(values.begin(), values.end());
    }
  }
  return out;
}

std::string formatted(const Summary& s, Format format) {
  char text[64];
  if (format == Format::okCount) {
    if (s.counted == 0) return "-";
    std::snprintf(text, sizeof text, "%zu/%zu ok", s.passed, s.counted);
    return text;
  }
  if (!s.value) return "-";
  if (format == Format::milliseconds) {
    // The median, and the fastest and slowest round.
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", *s.value, *s.minimum,
                  *s.maximum);
  } else if (*s.value == std::floor(*s.value)) {
    std::snprintf(text, sizeof text, "%.0f", *s.value);
  } else {
    std::snprintf(text, sizeof text, "%.1f", *s.value);
  }
  return text;
}

// A goal for one figure of the viewer, judged on the medians.
struct Goal {
  enum class Kind {
    atMost,       // value <= limit
    below,        // value < limit
    timesLess,    // value <= limit x less's value
    allPassed,    // every round that was checked passed
    latency,      // no bytes in answer, or value <= less's and
                  // <= limit x the floor's
    firstFrames,  // value <= limit x the viewer's first frame bytes
  };
  std::string figure;
  std::string text;
  Kind kind;
  double limit;
};

std::vector<Goal> goals(const SessionSettings& settings) {
  using K = Goal::Kind;
  std::vector<Goal> list{
      {"first frame, ms",    "<= 0.3 x less", K::timesLess, 0.3 },
      {"first frame, bytes", "<= 3000",       K::atMost,    3000}
  };
  // Each key's bytes no more than the viewer wrote before its renderer was
  // rewritten; keys that change nothing, none.
  constexpr std::array<int, keyCaseCount> keyBytes{164,  167,  1490, 1490,
                                                   1473, 1461, 0,    0};
  for (std::size_t k = 0; k < keyCaseCount; ++k) {
    list.push_back({bytesLabel(k), "<= " + std::to_string(keyBytes[k]),
                    K::atMost, static_cast<double>(keyBytes[k])});
    list.push_back({timeLabel(k), "<= less, <= 1.2 x floor", K::latency, 1.2});
  }
  // Far fewer bytes than one frame per key: at most 1% of that many frames.
  const double frames = static_cast<double>(settings.floodKeys) / 100;
  const std::string floodBytes =
      "<= " + std::to_string(static_cast<long>(frames)) + " first frames";
  const std::vector<Goal> rest{
      {"positions after keys",  "as the rules say", K::allPassed,   0     },
      {"idle 3 s, CPU ms",      "0",                K::atMost,      0     },
      {"idle 3 s, wake-ups",    "0",                K::atMost,      0     },
      {"peak resident, kB",     "<= less",          K::timesLess,   1     },
      {"flood, ms to settle",   "< 50",             K::below,       50    },
      {"flood, bytes",          floodBytes,         K::firstFrames, frames},
      {"flood, final position", "as the rules say", K::allPassed,   0     },
      {"exit, status",          "0",                K::atMost,      0     }
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

std::optional<double> valueOf(const Summaries& s, const std::string& label) {
  const auto found = s.find(label);
  return found == s.end() ? std::nullopt : found->second.value;
}

std::optional<bool> judge(const Goal& goal, const Summaries& viewer,
                          const Summaries& less, const Summaries& floor) {
  const std::optional<double> v = valueOf(viewer, goal.figure);
  const std::optional<double> other = valueOf(less, goal.figure);
  switch (goal.kind) {
    case Goal::Kind::atMost:
      if (!v) return std::nullopt;
      return *v <= goal.limit;
    case Goal::Kind::below:
      if (!v) return std::nullopt;
      return *v < goal.limit;
    case Goal::Kind::timesLess:
      if (!v || !other) return std::nullopt;
      return *v <= goal.limit * *other;
    case Goal::Kind::allPassed: {
      const auto found = viewer.find(goal.figure);
      if (found == viewer.end() || found->second.counted == 0) {
        return std::nullopt;
      }
      return found->second.passed == found->second.counted;
    }
    case Goal::Kind::latency: {
      const std::string key = goal.figure.substr(0, goal.figure.find(", ms"));
      if (valueOf(viewer, key + ", bytes") == 0.0) return true;
      const std::optional<double> lowest = valueOf(floor, goal.figure);
      if (!v || !other || !lowest) return std::nullopt;
      return *v <= *other && *v <= goal.limit * *lowest;
    }
    case Goal::Kind::firstFrames: {
      const std::optional<double> frame = valueOf(viewer, "first frame, bytes");
      if (!v || !frame) return std::nullopt;
      return *v <= goal.limit * *frame;
    }
  }
  return std::nullopt;
}

// The viewer's median over less's, for the figures where that means
// something.
std::string ratioText(const Summaries& viewer, const Summaries& less,
                      const Figure& figure) {
  if (figure.format == Format::okCount || figure.label == "exit, status" ||
      figure.label == "flood, final top line") {
    return "-";
  }
  const auto v = viewer.find(figure.label);
  const auto l = less.find(figure.label);
  if (v == viewer.end() || l == less.end()) return "-";
  const double lessValue = l->second.value.value_or(0.0);
  if (!v->second.value || lessValue == 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *v->second.value / lessValue);
  return text;
}

std::string verdict(std::optional<bool> met) {
  if (!met) return "?";
  return *met ? "yes" : "NO";
}

// A Markdown table: the first column to the left, the others to the right.
void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string line = "|";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& text = rows[r][c];
      const std::string padding(widths[c] - text.size(), ' ');
      line += " " + (c == 0 ? text + padding : padding + text) + " |";
    }
    std::printf("%s\n", line.c_str());
    if (r == 0) {
      std::string rule = "|";
      for (std::size_t c = 0; c < widths.size(); ++c) {
        rule += (c == 0 ? ":" : "-") + std::string(widths[c], '-') +
                (c == 0 ? "-|" : ":|");
      }
      std::printf("%s\n", rule.c_str());
    }
  }
}

// How long the answers take to cross a slow serial line or modem, at ten
// bits a byte on the wire (start, eight data, stop).
void printSlowLink(const std::vector<ProgramResults>& results,
                   const std::vector<Summaries>& summaries) {
  constexpr std::array<std::pair<const char*, double>, 2> links{
      {{"9600 bit/s", 960.0}, {"56 kbit/s", 5600.0}}
  };
  std::vector<std::string> labels{"first frame, bytes"};
  for (std::size_t k = 0; k < keyCaseCount; ++k)
    labels.push_back(bytesLabel(k));
  labels.insert(labels.end(), {"flood, bytes", "exit, bytes"});

  std::printf(
      "\nThe same bytes on a slow link, in ms: computed from the bytes above "
      "at ten bits a byte, not timed:\n\n");
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> heading{"answer"};
  for (const ProgramResults& program : results) {
    if (program.name == floorName) continue;  // the viewer's bytes again
    for (const auto& [link, bytesPerSecond] : links)
      heading.push_back(program.name + " " + link);
  }
  rows.push_back(heading);
  for (const std::string& label : labels) {
    std::vector<std::string> row{label.substr(0, label.find(", bytes"))};
    for (std::size_t p = 0; p < summaries.size(); ++p) {
      if (results[p].name == floorName) continue;
      const Summaries& s = summaries[p];
      const std::optional<double> bytes = s.at(label).value;
      for (const auto& [link, bytesPerSecond] : links) {
        char text[32] = "-";
        if (bytes) {
          std::snprintf(text, sizeof text, "%.0f",
                        *bytes / bytesPerSecond * 1000);
        }
        row.emplace_back(text);
      }
    }
    rows.push_back(row);
  }
  printTable(rows);
}

}  // namespace

bool printReport(const std::vector<ProgramResults>& results,
                 const SessionSettings& settings) {
  const std::vector<Figure> list = figures();
  std::vector<Summaries> summaries;
  summaries.reserve(results.size());
  for (const ProgramResults& program : results)
    summaries.push_back(summarise(program.sessions, list));
  const Summaries none;
  const Summaries& viewer = summaries.empty() ? none : summaries[0];
  const Summaries& less = summaries.size() > 1 ? summaries[1] : none;
  const Summaries* floor = &none;
  for (std::size_t p = 0; p < results.size(); ++p) {
    if (results[p].name == floorName) floor = &summaries[p];
  }
  const std::string ratioHeading =
      results.size() > 1 ? results[0].name + "/" + results[1].name : "ratio";

  std::map<std::string, std::pair<std::string, std::string>> goalCells;
  std::vector<std::pair<std::string, std::string>> missed;
  std::size_t metCount = 0;
  for (const Goal& goal : goals(settings)) {
    const std::optional<bool> met = judge(goal, viewer, less, *floor);
    goalCells[goal.figure] = {goal.text, verdict(met)};
    if (met == true) {
      ++metCount;
    } else {
      missed.emplace_back(goal.figure, goal.text);
    }
  }

  // The table: a heading, then one row per figure.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> heading{"figure (median)"};
  for (const ProgramResults& program : results)
    heading.push_back(program.name);
  heading.insert(heading.end(), {ratioHeading, "goal", "met"});
  rows.push_back(heading);
  for (const Figure& figure : list) {
    std::vector<std::string> row{figure.label};
    for (const Summaries& s : summaries)
      row.push_back(formatted(s.at(figure.label), figure.format));
    row.push_back(ratioText(viewer, less, figure));
    const auto cell = goalCells.find(figure.label);
    row.push_back(cell == goalCells.end() ? "" : cell->second.first);
    row.push_back(cell == goalCells.end() ? "" : cell->second.second);
    rows.push_back(row);
  }
  printTable(rows);

  std::printf("\nGoals for %s: %zu met, %zu not met%s\n",
              results.empty() ? "?" : results[0].name.c_str(), metCount,
              missed.size(), missed.empty() ? "." : ":");
  for (const auto& [figure, text] : missed)
    std::printf("  %s: %s\n", figure.c_str(), text.c_str());
  printSlowLink(results, summaries);

  // The viewer's positions must have been read, and be right, each round.
  const auto passed = [&viewer](const std::string& label) {
    const Summary& s = viewer.at(label);
    return s.counted > 0 && s.passed == s.counted;
  };
  return passed("positions after keys") && passed("flood, final position") &&
         viewer.at("first frame, ms").value.has_value();
}

namespace {

// A line moves one row; a page, the end and the start repaint the window.
std::optional<double> instructionBudget(const std::string& key) {
  if (key == "line down" || key == "line up") return 50'000;
  if (key == "page down" || key == "page up" || key == "to end" ||
      key == "to start") {
    return 300'000;
  }
  return std::nullopt;
}

// At most the wait, the read and the write.
constexpr double systemCallBudget = 3;

template <typename Count>
const Count* countFor(const ProgramCount<Count>& program,
                      const std::string& key) {
  if (!program.keys) return nullptr;
  for (const Count& count : *program.keys) {
    if (count.key == key) return &count;
  }
  return nullptr;
}

std::string formattedNumber(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void printInstructions(
    const std::optional<std::vector<KeyInstructions>>& driver,
    const std::vector<ProgramCount<KeyInstructions>>& inPty) {
  std::printf(
      "\nInstructions a key, counted by callgrind, warm (each case played "
      "once before it is counted): in the viewer's own driver, from a key's "
      "arrival to the wait for the next, and in each program run in the "
      "80x25 pty, from its wait for a key to its wait for the next:\n\n");
  if (!driver) {
    std::printf("(not counted: valgrind or the driver is missing)\n");
    return;
  }
  std::vector<std::string> heading{"key", "driver", "goal", "met"};
  for (const ProgramCount<KeyInstructions>& program : inPty)
    heading.push_back(program.name + " in the pty");
  const bool ratio = inPty.size() >= 2;
  if (ratio) heading.push_back(inPty[0].name + "/" + inPty[1].name);
  std::vector<std::vector<std::string>> rows{heading};
  for (const KeyInstructions& count : *driver) {
    const std::optional<double> limit = instructionBudget(count.key);
    std::vector<std::string> row{
        count.key, formattedNumber(count.perKey, "%.0f"),
        limit ? formattedNumber(*limit, "<= %.0f") : "",
        limit ? verdict(count.perKey <= *limit) : ""};
    for (const ProgramCount<KeyInstructions>& program : inPty) {
      const KeyInstructions* in = countFor(program, count.key);
      row.push_back(in ? formattedNumber(in->perKey, "%.0f") : "-");
    }
    if (ratio) {
      const KeyInstructions* a = countFor(inPty[0], count.key);
      const KeyInstructions* b = countFor(inPty[1], count.key);
      row.push_back(a && b && b->perKey > 0
                        ? formattedNumber(a->perKey / b->perKey, "%.2f")
                        : "-");
    }
    rows.push_back(row);
  }
  printTable(rows);
}

void printSystemCalls(const std::vector<ProgramCount<KeySystemCalls>>& counts) {
  std::printf(
      "\nSystem calls a key, counted by strace -c in the pty: each case "
      "played with its presses and without them, the difference shared out "
      "among the keys pressed (a jump with the one that undoes it):\n\n");
  if (counts.empty() || !counts.front().keys) {
    std::printf("(not counted: strace is missing, or a run failed)\n");
    return;
  }
  std::vector<std::string> heading{"key"};
  for (const ProgramCount<KeySystemCalls>& program : counts) {
    heading.push_back(program.name);
    heading.push_back(program.name + ", which");
  }
  heading.insert(heading.end(), {"goal", "met"});
  std::vector<std::vector<std::string>> rows{heading};
  for (const KeySystemCalls& viewer : *counts.front().keys) {
    std::vector<std::string> row{viewer.key};
    for (const ProgramCount<KeySystemCalls>& program : counts) {
      const KeySystemCalls* key = countFor(program, viewer.key);
      if (!key) {
        row.insert(row.end(), {"-", "-"});
        continue;
      }
      std::string which;
      for (const auto& [name, share] : key->byName) {
        if (!which.empty()) which += ", ";
        which += name + " " + formattedNumber(share, "%g");
      }
      row.push_back(formattedNumber(key->perKey, "%g"));
      row.push_back(which.empty() ? "none" : which);
    }
    row.push_back(formattedNumber(systemCallBudget, "<= %.0f"));
    row.push_back(verdict(viewer.perKey <= systemCallBudget));
    rows.push_back(row);
  }
  printTable(rows);
}

}  // namespace bench
