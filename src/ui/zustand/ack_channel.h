// A one-slot channel of empty acknowledgements: the window acknowledges a message once it
// shows it, and the run thread waits for that with a deadline. A sender that is dropped
// without acknowledging closes the channel, which the waiting side notices at once.
#pragma once

#include <chrono>
#include <memory>

namespace quorvalen::ui {

struct AckSlot;

class AckSender {
 public:
  explicit AckSender(std::shared_ptr<AckSlot> slot);
  AckSender(AckSender&&) noexcept = default;
  AckSender& operator=(AckSender&& other) noexcept;
  ~AckSender();

  // Acknowledges and closes the sending end; nothing happens when the receiver has gone.
  void acknowledge() &&;

 private:
  void close(bool acknowledged);
  std::shared_ptr<AckSlot> slot_;
};

enum class AckWait { Acknowledged, SenderDropped, TimedOut };

class AckReceiver {
 public:
  explicit AckReceiver(std::shared_ptr<AckSlot> slot);

  // Waits until the acknowledgement arrives, the sender is dropped or the deadline passes.
  AckWait wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::shared_ptr<AckSlot> slot_;
};

struct AckChannel {
  AckSender sender;
  AckReceiver receiver;
};

AckChannel make_ack_channel();

}  // namespace quorvalen::ui
