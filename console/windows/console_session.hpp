#pragma once
// The process's own Windows console: key events in, virtual terminal
// output in UTF-8 on the alternate screen while the program runs, and the
// console given back as it was on every way out that Windows lets a
// program see. The only Windows code of the console.

#include "console/windows/console_port.hpp"

namespace console {

class ConsoleSession final : public ConsolePort {
 public:
  ConsoleSession() = default;
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  void enter() override;
  void leave() override;
  TerminalSize size() override;
  void write(std::string_view bytes) override;
  ConsoleInput read(bool wait) override;

 private:
  bool entered_ = false;
  TerminalSize lastSize_;
};

}  // namespace console
