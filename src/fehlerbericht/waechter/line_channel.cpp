/*
 * A mutex-guarded deque with a condition variable carries texts from the reader thread to the
 * guard's loop; an empty optional is the end marker. After close_receiver, send_text drops its
 * text and returns false so the reader stops, while send_end still queues its marker.
 */
#include "fehlerbericht/waechter/line_channel.h"

namespace quorvalen {

bool LineChannel::send_text(std::string text) {
  {
    std::lock_guard guard(lock_);
    if (receiver_gone_) return false;
    items_.emplace_back(std::move(text));
  }
  arrived_.notify_one();
  return true;
}

void LineChannel::send_end() {
  {
    std::lock_guard guard(lock_);
    items_.emplace_back(std::nullopt);
  }
  arrived_.notify_one();
}

LineChannel::Received LineChannel::receive_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  if (!arrived_.wait_until(guard, deadline, [this] { return !items_.empty(); })) return {};
  std::optional<std::string> item = std::move(items_.front());
  items_.pop_front();
  if (!item) {
    items_.emplace_front(std::nullopt);  // the end stays the end for every later receive
    return {Outcome::Ended, {}};
  }
  return {Outcome::Text, std::move(*item)};
}

void LineChannel::close_receiver() {
  std::lock_guard guard(lock_);
  receiver_gone_ = true;
  // Texts still waiting are dropped here.
  items_.clear();
}

}  // namespace quorvalen
