/*
 * A one-shot acknowledgement between a sender and a receiver that share one slot. The sender
 * closes the slot either through acknowledge or, when destroyed or overwritten, without
 * acknowledgement. The receiver waits until the slot is closed or a deadline passes.
 */
#include "ui/zustand/ack_channel.h"

#include <condition_variable>
#include <mutex>

namespace quorvalen::ui {

struct AckSlot {
  std::mutex mutex;
  std::condition_variable changed;
  bool acknowledged = false;
  bool closed = false;
};

AckSender::AckSender(std::shared_ptr<AckSlot> slot) : slot_(std::move(slot)) {}

AckSender& AckSender::operator=(AckSender&& other) noexcept {
  if (this != &other) {
    close(false);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

AckSender::~AckSender() { close(false); }

void AckSender::acknowledge() && { close(true); }

// The flags are set under the lock and waiters are woken after it is released. Resetting slot_
// turns any later close into a no-op, so each slot is closed once.
void AckSender::close(bool acknowledged) {
  if (!slot_) return;
  {
    std::lock_guard lock(slot_->mutex);
    slot_->acknowledged = acknowledged;
    slot_->closed = true;
  }
  slot_->changed.notify_all();
  slot_.reset();
}

AckReceiver::AckReceiver(std::shared_ptr<AckSlot> slot) : slot_(std::move(slot)) {}

AckWait AckReceiver::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(slot_->mutex);
  // The predicate catches a close that happened before the wait began, as well as spurious
  // wakeups.
  if (!slot_->changed.wait_until(lock, deadline, [&] { return slot_->closed; })) return AckWait::TimedOut;
  return slot_->acknowledged ? AckWait::Acknowledged : AckWait::SenderDropped;
}

AckChannel make_ack_channel() {
  auto slot = std::make_shared<AckSlot>();
  return {AckSender(slot), AckReceiver(slot)};
}

}  // namespace quorvalen::ui
