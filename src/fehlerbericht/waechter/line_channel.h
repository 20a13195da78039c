// The channel from the guard's input reader to its main loop: texts, then one end marker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace quorvalen {

class LineChannel {
 public:
  enum class Outcome { Text, Ended, Timeout };
  struct Received {
    Outcome outcome = Outcome::Timeout;
    std::string text;
  };

  // False once the receiver is gone (the reader then stops).
  bool send_text(std::string text);
  void send_end();
  // Waits until something arrives or the deadline passes.
  Received receive_until(std::chrono::steady_clock::time_point deadline);
  void close_receiver();

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::optional<std::string>> items_;  // nothing = end marker
  bool receiver_gone_ = false;
};

}  // namespace quorvalen
