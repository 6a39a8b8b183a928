#pragma once
// Where the terminal host's keys come from. Two sources stand behind it:
// the bytes a terminal sends (byte_keys) and the Linux console's keyboard
// read as scan codes (linux_console/raw_keys). The host hands each read to
// the source it has and takes keys from it, and never asks which it is.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace console {

using Clock = std::chrono::steady_clock;

class KeySource {
 public:
  virtual ~KeySource() = default;

  // What the terminal sent, and when it arrived.
  virtual void add(std::string_view bytes, Clock::time_point arrived) = 0;
  // The oldest key that is whole by `now`: a PC key text, or empty.
  virtual std::string takeKey(Clock::time_point now) = 0;
  // How long from `now` until the source wants to be asked again though
  // nothing arrives (a lone ESC becomes the Esc key; a console switched
  // away from looks whether it is shown again); nothing when only input
  // can change what it has.
  virtual std::optional<Clock::duration> askAgainIn(
      Clock::time_point now) const = 0;

  // The terminal may have been someone else's meanwhile (`afterStop`: the
  // process was stopped; otherwise resized, or its console switched
  // away): the source puts itself in step again. False when it can serve
  // no more, and keys come as bytes again.
  virtual bool resync(bool afterStop) = 0;
  // True once, when a console this source switched away from is shown
  // again: what it shows may have been changed meanwhile.
  virtual bool shownAgain() = 0;
  // A key typed before this source took over, handed out before its own.
  virtual void keepFirst(std::string key) = 0;
};

}  // namespace console
