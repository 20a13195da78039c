/*
 * Connects the window's answers to the run thread through one shared queue. The sending function
 * pushes under the mutex and notifies; the receiver waits on the same condition variable for an
 * answer or the close. The sending end lives in a shared SendingEnd captured by the sending
 * function, so every copy of that function shares it, and the queue closes only when the last copy
 * is destroyed.
 */
#include "ui/zustand/answer_channel.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorvalen::ui {

struct AnswerQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<UiAnswer> answers;
  bool closed = false;

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    changed.notify_all();
  }
};

namespace {

// Held by every copy of the sending function; the last one to go closes the channel.
struct SendingEnd {
  explicit SendingEnd(std::shared_ptr<AnswerQueue> q) : queue(std::move(q)) {}
  SendingEnd(const SendingEnd&) = delete;
  SendingEnd& operator=(const SendingEnd&) = delete;
  ~SendingEnd() { queue->close(); }

  std::shared_ptr<AnswerQueue> queue;

  void send(UiAnswer answer) const {
    {
      std::lock_guard lock(queue->mutex);
      queue->answers.push_back(std::move(answer));
    }
    queue->changed.notify_all();
  }
};

}  // namespace

AnswerReceiver::AnswerReceiver(std::shared_ptr<AnswerQueue> queue) : queue_(std::move(queue)) {}

std::optional<UiAnswer> AnswerReceiver::receive() {
  std::unique_lock lock(queue_->mutex);
  // Answers still queued are handed out even after the close; only a closed and empty queue gives
  // none.
  queue_->changed.wait(lock, [&] { return !queue_->answers.empty() || queue_->closed; });
  if (queue_->answers.empty()) return std::nullopt;
  UiAnswer answer = std::move(queue_->answers.front());
  queue_->answers.pop_front();
  return answer;
}

std::variant<UiAnswer, NoAnswer> AnswerReceiver::receive_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(queue_->mutex);
  // wait_until with a predicate returns false only when the deadline passed with the queue still
  // empty and open, so a past deadline still takes an answer that is already there.
  if (!queue_->changed.wait_until(lock, deadline, [&] { return !queue_->answers.empty() || queue_->closed; })) {
    return NoAnswer::TimedOut;
  }
  if (queue_->answers.empty()) return NoAnswer::Closed;
  UiAnswer answer = std::move(queue_->answers.front());
  queue_->answers.pop_front();
  return answer;
}

AnswerChannel make_answer_channel() {
  auto queue = std::make_shared<AnswerQueue>();
  auto end = std::make_shared<const SendingEnd>(queue);
  return {[end](UiAnswer answer) { end->send(std::move(answer)); }, AnswerReceiver(queue)};
}

}  // namespace quorvalen::ui
