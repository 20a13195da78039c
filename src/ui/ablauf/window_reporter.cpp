/*
 * Turns progress events into window messages and carries them across to the window. to_ui_message
 * maps each step event to a Step message and hands scene events to scene_message. report then
 * waits through post_to_window until the window shows the message, while report_nowait posts
 * without an acknowledgement. ask_graphics holds the answers lock, empties stale answers, posts
 * the dialog and waits on the answer channel until the countdown ends; if no answer comes, it
 * withdraws the question.
 */
#include "ui/ablauf/window_reporter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvalen::ui {
namespace {

// The panel byte becomes the Section with the same numeric value.
Section section_of(uint8_t panel) { return static_cast<Section>(panel); }

// Any scene event that is not texts, rates, share or preview falls through to the final End
// message.
std::optional<UiMessage> scene_message(const SceneEvent& event) {
  if (const auto* texts = std::get_if<SceneTexts>(&event)) {
    return message::Scene{
        scene_update::Start{std::string(texts->title), std::string(texts->subtitle), texts->in_window != 0}};
  }
  if (const auto* rates = std::get_if<SceneRates>(&event)) {
    return message::Scene{scene_update::Rates{rates->fps_valid, rates->fps, rates->avg_fps}};
  }
  if (const auto* share = std::get_if<SceneShare>(&event)) {
    return message::Scene{scene_update::Progress{share->fraction}};
  }
  if (const auto* picture = std::get_if<quorvalen::ScenePreview>(&event)) {
    // The product is taken in 64 bits. For example, 640 by 360 gives 230400, which must equal
    // pixels.size().
    const std::uint64_t count = std::uint64_t{picture->width} * picture->height;
    // A zero-sized picture, or one whose pixel count differs from width times height, yields no
    // message, so the window never gets a preview it cannot index.
    if (count == 0 || picture->pixels.size() != count) return std::nullopt;
    // The pixels are copied into a new shared preview, so the message owns its own buffer apart
    // from the event.
    auto image = std::make_shared<ui::ScenePreview>();
    image->pixels.assign(picture->pixels.begin(), picture->pixels.end());
    image->width = picture->width;
    image->height = picture->height;
    return message::Scene{scene_update::Preview{std::move(image)}};
  }
  return message::Scene{scene_update::End{}};
}

}  // namespace

std::optional<UiMessage> to_ui_message(const ProgressEvent& event) {
  if (const auto* planned = std::get_if<StepsPlanned>(&event)) {
    return message::Step{step_update::SectionSize{planned->count, section_of(planned->panel)}};
  }
  if (const auto* begun = std::get_if<SectionStarted>(&event)) {
    return message::Step{step_update::SectionBegins{std::string(begun->label), begun->number, begun->of, begun->steps,
                                                    section_of(begun->panel)}};
  }
  if (const auto* step = std::get_if<quorvalen::StepStarted>(&event)) {
    return message::Step{step_update::StepStarted{std::string(step->step_id), section_of(step->panel)}};
  }
  if (const auto* status = std::get_if<PanelStatus>(&event)) {
    return message::Step{
        step_update::SectionStatus{static_cast<PanelState>(status->status), section_of(status->panel)}};
  }
  // Whatever is left is read as a SceneEvent; std::get throws std::bad_variant_access if the event
  // holds anything else.
  return scene_message(std::get<SceneEvent>(event));
}

void post_to_window(const UiPoster& poster, UiMessage message) {
  // A fresh ack channel is made for each message: its sender travels in the envelope and its
  // receiver stays here to be waited on.
  AckChannel channel = make_ack_channel();
  // When the poster does not take the envelope, no acknowledgement can come, so there is no wait.
  if (!poster(UiEnvelope{std::move(channel.sender), std::move(message)})) return;
  // The result of the wait is ignored, so a slow or vanished window delays the caller by at most
  // POST_WAIT.
  channel.receiver.wait_until(std::chrono::steady_clock::now() + POST_WAIT);
}

// For example, 89.9 s is 1.498 min and rounds to 1, while 29 s is 0.483 min and rounds to 0.
std::uint32_t question_minutes(double estimate_s) {
  const double minutes = std::round(estimate_s / 60.0);
  // The negated comparison also sends NaN here, since every comparison with NaN is false.
  if (!(minutes > 0)) return 0;
  // Clamping before the cast matters because converting an out-of-range double to uint32 is
  // undefined.
  if (minutes >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(minutes);
}

WindowReporter::WindowReporter(UiPoster sender, AnswerReceiver answers)
    : sender_(std::move(sender)), answers_(std::move(answers)) {}

void WindowReporter::report(const ProgressEvent& event) {
  if (std::optional<UiMessage> message = to_ui_message(event)) post_to_window(sender_, std::move(*message));
}

// The envelope carries no ack sender, the poster's result is dropped, and the caller never waits.
void WindowReporter::report_nowait(const ProgressEvent& event) {
  if (std::optional<UiMessage> message = to_ui_message(event)) sender_(UiEnvelope{std::nullopt, std::move(*message)});
}

// Returns GRAPHICS_NO_ANSWER only when the lock is poisoned; otherwise it returns the user's
// choice, or GRAPHICS_GO_ON once the countdown runs out.
uint8_t WindowReporter::ask_graphics(double seconds, Dauer countdown) {
  auto guard = answers_lock_.lock();
  if (guard.poisoned()) return GRAPHICS_NO_ANSWER;
  // Answers to an earlier question, or a second Start, must not answer this one.
  const auto now = std::chrono::steady_clock::now();
  // receive_until(now) does not wait, so the loop drains queued answers until a receive yields
  // something other than a UiAnswer.
  while (std::holds_alternative<UiAnswer>(answers_.receive_until(now))) {
  }
  // The countdown is cut to whole seconds for the dialog text, so 30.7 s shows as 30, and it is
  // kept within the uint32 range.
  const auto countdown_s = std::chrono::duration_cast<std::chrono::seconds>(countdown).count();
  post_to_window(sender_, message::AskGraphics{question_minutes(seconds),
                                               static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                                   countdown_s, 0, std::numeric_limits<std::uint32_t>::max()))});
  // The deadline starts after the post, which may itself have waited up to POST_WAIT.
  const auto deadline = std::chrono::steady_clock::now() + countdown;
  while (true) {
    // Anything other than a UiAnswer ends the wait and falls through to the withdrawal.
    auto received = answers_.receive_until(deadline);
    if (const auto* answer = std::get_if<UiAnswer>(&received)) {
      if (const auto* question = std::get_if<QuestionAnswer>(answer)) {
        return question->proceed ? GRAPHICS_GO_ON : GRAPHICS_SKIP;
      }
      continue;  // a Start answer here means nothing
    }
    // With no answer by the deadline, the dialog is taken down and the run carries on as if
    // Continue were chosen.
    post_to_window(sender_, message::WithdrawQuestion{});
    return GRAPHICS_GO_ON;
  }
}

}  // namespace quorvalen::ui
