// The window as the progress sink of the measuring parts (through the progress slot) and the
// scenes (through their scene session): every progress event becomes a window message, and the
// graphics question becomes a dialog whose answer comes back on the answer channel.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "bench/progress.h"
#include "plattform/poisonable_mutex.h"
#include "ui/zustand/answer_channel.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {

// The longest a sender waits for the window to show a message.
inline constexpr std::chrono::seconds POST_WAIT{2};

// The message for a progress event; none for a preview without pixels or with too few.
std::optional<UiMessage> to_ui_message(const ProgressEvent& event);

// Hands the message to the window and waits until the window shows it, the window drops it
// or POST_WAIT has passed; nothing is reported back.
void post_to_window(const UiPoster& poster, UiMessage message);

// The minutes the graphics question names: the estimate rounded half away from zero, 0 for
// a negative estimate or one that is not a number.
std::uint32_t question_minutes(double estimate_s);

class WindowReporter final : public ProgressSink {
 public:
  WindowReporter(UiPoster sender, AnswerReceiver answers);

  void report(const ProgressEvent& event) override;
  uint8_t ask_graphics(double seconds, Dauer countdown) override;
  void report_nowait(const ProgressEvent& event) override;

 private:
  UiPoster sender_;
  PoisonableMutex answers_lock_;
  AnswerReceiver answers_;
};

}  // namespace quorvalen::ui
