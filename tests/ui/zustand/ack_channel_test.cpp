/*
 * Checks the one-shot acknowledgement channel. A receiver waiting with a deadline tells three
 * outcomes apart: an acknowledgement, a sender destroyed without acknowledging, and a deadline
 * that runs out. A sender may also acknowledge after its receiver is gone.
 */
#include "ui/zustand/ack_channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;

TEST(AckChannel, TellsAcknowledgedDroppedAndTimedOutApart) {
  {
    AckChannel channel = make_ack_channel();
    std::thread window([sender = std::move(channel.sender)]() mutable { std::move(sender).acknowledge(); });
    EXPECT_EQ(channel.receiver.wait_until(std::chrono::steady_clock::now() + 10s), AckWait::Acknowledged);
    window.join();
  }
  {
    AckChannel channel = make_ack_channel();
    // The lambda holds the sender and destroys it unused when the thread ends, so the wait reports
    // the sender dropped instead of running into the deadline.
    std::thread window([sender = std::move(channel.sender)] {});
    EXPECT_EQ(channel.receiver.wait_until(std::chrono::steady_clock::now() + 10s), AckWait::SenderDropped);
    window.join();
  }
  {
    AckChannel channel = make_ack_channel();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel.receiver.wait_until(start + 50ms), AckWait::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  }
}

TEST(AckChannel, AnAcknowledgementWithoutReceiverIsHarmless) {
  AckChannel channel = make_ack_channel();
  AckSender sender = std::move(channel.sender);
  { AckReceiver gone = std::move(channel.receiver); }
  std::move(sender).acknowledge();
}

}  // namespace
}  // namespace quorvalen::ui
