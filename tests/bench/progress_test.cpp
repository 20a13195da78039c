/*
 * Tests the process-wide progress sink slot. install_progress_sink swaps the sink and hands back
 * the previous one. emit_progress and ask_graphics_through_sink reach whichever sink is installed.
 * After a sink fails fatally on another thread, the slot still accepts new sinks but drops every
 * event and question.
 */
#include "bench/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plattform/fatal.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

struct Seen {
  std::vector<std::string> waited;
};

// Turns each event into a short text, so the order of received events can be compared as strings.
std::string describe(const ProgressEvent& event) {
  if (auto* s = std::get_if<StepStarted>(&event))
    return "step " + std::to_string(s->panel) + " " + std::string(s->step_id);
  if (auto* p = std::get_if<StepsPlanned>(&event)) return "planned " + std::to_string(p->count);
  return "other";
}

class RecordingSink : public ProgressSink {
 public:
  explicit RecordingSink(Seen* seen, bool fail = false) : seen_(seen), fail_(fail) {}
  void report(const ProgressEvent& event) override {
    // With fail set, every waited event ends in fatal_error, which the death test uses to poison
    // the slot.
    if (fail_) fatal_error("Anzeige kaputt");
    seen_->waited.push_back(describe(event));
  }
  // Always declines, so a routed question returns GRAPHICS_SKIP rather than no answer.
  uint8_t ask_graphics(double, Dauer) override { return GRAPHICS_SKIP; }
  void report_nowait(const ProgressEvent&) override {}

 private:
  Seen* seen_;
  bool fail_;
};

TEST(Progress, WithoutSinkEverythingIsDropped) {
  install_progress_sink(nullptr);
  emit_progress(StepStarted{PANEL_PROCESSOR, "vorlauf"});
  // With no sink the question has no answer at all, not a default one.
  EXPECT_FALSE(ask_graphics_through_sink(600.0, std::chrono::seconds(30)).has_value());
}

TEST(Progress, InstalledSinkGetsEventsAndIsHandedBack) {
  Seen seen;
  // With the slot empty, the first install hands back no previous sink.
  EXPECT_EQ(install_progress_sink(std::make_unique<RecordingSink>(&seen)), nullptr);
  emit_progress(StepStarted{PANEL_MEMORY, "cpu_mem_bw_1t"});
  emit_progress(StepsPlanned{PANEL_PROCESSOR, 9});
  EXPECT_EQ(ask_graphics_through_sink(600.0, std::chrono::seconds(30)), GRAPHICS_SKIP);
  // PANEL_MEMORY prints as 1, and the events arrive in the order they were emitted.
  EXPECT_EQ(seen.waited, (std::vector<std::string>{"step 1 cpu_mem_bw_1t", "planned 9"}));
  // Emptying the slot hands back the recording sink and leaves no sink behind for later tests.
  EXPECT_NE(install_progress_sink(nullptr), nullptr);
}

// The child exits 0 only when three things hold: the replacing install returned the failed sink,
// the new sink saw no event, and the question got no answer.
TEST(ProgressDeathTest, PoisonedSlotDropsEventsButStillInstalls) {
  // In a child process: the poisoned slot is process-wide state.
  EXPECT_EXIT(
      {
        set_fatal_hook([](const FatalInfo&) {});
        Seen seen;
        install_progress_sink(std::make_unique<RecordingSink>(&seen, true));
        std::thread t([] { run_thread_body([] { emit_progress(StepStarted{PANEL_PROCESSOR, "x"}); }); });
        t.join();
        Seen later;
        bool replaced = install_progress_sink(std::make_unique<RecordingSink>(&later)) != nullptr;
        emit_progress(StepStarted{PANEL_PROCESSOR, "y"});
        bool asked = ask_graphics_through_sink(600.0, std::chrono::seconds(30)).has_value();
        std::exit(replaced && later.waited.empty() && !asked ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvalen
