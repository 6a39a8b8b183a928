#pragma once
// PC key codes waiting for the program, oldest first: what a host that is
// handed keys as events keeps until the program asks for them.

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace console {

class KeyQueue {
 public:
  KeyQueue() = default;
  explicit KeyQueue(std::deque<std::string> codes) : codes_(std::move(codes)) {}

  void push(std::string code) { codes_.push_back(std::move(code)); }
  // A key held down, as a console reports it: one event, several codes.
  void push(const std::string& code, std::size_t times) {
    codes_.insert(codes_.end(), times, code);
  }
  // The oldest code, or an empty string when none waits.
  std::string take() {
    if (codes_.empty()) return {};
    std::string code = std::move(codes_.front());
    codes_.pop_front();
    return code;
  }
  bool empty() const { return codes_.empty(); }
  void clear() { codes_.clear(); }

 private:
  std::deque<std::string> codes_;
};

}  // namespace console
