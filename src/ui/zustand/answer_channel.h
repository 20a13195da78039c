// The window's answers to the run thread (Start, the answer to the graphics question): an
// unbounded channel that the window writes without ever waiting and the run thread reads.
// When the last copy of the window's sending end is gone, the channel is closed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

struct AnswerQueue;

enum class NoAnswer { TimedOut, Closed };

class AnswerReceiver {
 public:
  explicit AnswerReceiver(std::shared_ptr<AnswerQueue> queue);

  // Waits without a limit; none once the channel is closed and empty.
  std::optional<UiAnswer> receive();
  // Waits at most until the deadline (a deadline in the past: only what is there now).
  std::variant<UiAnswer, NoAnswer> receive_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::shared_ptr<AnswerQueue> queue_;
};

struct AnswerChannel {
  AnswerSender sender;
  AnswerReceiver receiver;
};

AnswerChannel make_answer_channel();

}  // namespace quorvalen::ui
