// The handshake of a scene shown in the window, with the window's side played by a thread:
// the scene's start goes out, the window places its child window and answers, and only that
// answer is the window the presenter is given; the presenter of the scene before presents
// nothing once the next title is up. And the route of the scene events to the window's
// receiver, which the window withdraws before its receiver goes.
#include "szenen/lauf/szenen_sitzung.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/progress.h"
#include "plattform/address_wait.h"
#include "szenen_gpu/scene_events.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<SzenenFenster> child_window() { return std::make_shared<SzenenFenster>(nullptr, 7, 320, 180); }

TEST(SceneSession, TheAnswerIsTheWindowPlacedForTheSceneNotAnEarlierOne) {
  SzenenSitzung session(true, 10s);
  session.publish_window(child_window());  // the child window of an earlier scene
  const std::shared_ptr<SzenenFenster> placed = child_window();
  std::thread window;
  const std::shared_ptr<SzenenFenster> answer = session.scene_starts([&] {
    // The window takes the start later, on its own thread, and answers then.
    window = std::thread([&] {
      std::this_thread::sleep_for(50ms);
      session.publish_window(placed);
      session.answer_scene_start();
    });
  });
  window.join();
  EXPECT_EQ(answer, placed);
  EXPECT_EQ(session.window(), placed);
}

TEST(SceneSession, AWindowWithoutAChildWindowAnswersNoneAtOnce) {
  SzenenSitzung session(true, 10s);
  session.publish_window(child_window());
  const auto begun = std::chrono::steady_clock::now();
  const std::shared_ptr<SzenenFenster> answer = session.scene_starts([&] {
    session.publish_window(nullptr);  // a dialog is open, say: no child window now
    session.answer_scene_start();
  });
  EXPECT_EQ(answer, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 5s);
}

TEST(SceneSession, AWindowThatDoesNotAnswerCostsTheWaitAndGivesWhatItPublished) {
  SzenenSitzung session(true, 100ms);
  const std::shared_ptr<SzenenFenster> published = child_window();
  session.publish_window(published);
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(session.scene_starts([] {}), published);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 100ms);
}

TEST(SceneSession, WithoutAnAnsweringWindowThePublishedOneIsTheAnswerAtOnce) {
  SzenenSitzung session;  // a test's scene window, or none
  EXPECT_EQ(session.scene_starts([] {}), nullptr);
  const std::shared_ptr<SzenenFenster> published = child_window();
  session.publish_window(published);
  bool announced = false;
  EXPECT_EQ(session.scene_starts([&] { announced = true; }), published);
  EXPECT_TRUE(announced);
}

// The real presenter loop with a present step that only notes the frame, taking a while as a
// window does; the announcement notes what had been presented when the title went up.
TEST(SceneSession, NoFrameOfTheSceneBeforeIsPresentedOnceTheNextTitleIsUp) {
  AnzeigerZustand slot;
  std::mutex lock;
  std::vector<const BildKopie*> presented;
  std::atomic<bool> presenting{false};
  std::thread presenter([&] {
    run_presenter_loop(
        slot, 1000,
        [&](const BildKopie& frame) {
          presenting = true;
          std::this_thread::sleep_for(50ms);
          std::lock_guard guard(lock);
          presented.push_back(&frame);
          return Darstellung::gezeigt;
        },
        [&] {
          std::lock_guard guard(lock);
          presented.push_back(nullptr);  // the scene area's colour
          return Darstellung::gezeigt;
        });
  });
  const auto drawn = [&] {
    std::lock_guard guard(lock);
    return presented;
  };

  const auto on_screen = std::make_shared<const BildKopie>();
  const auto waiting = std::make_shared<const BildKopie>();
  hand_frame_to_presenter(slot, on_screen);
  while (!presenting) std::this_thread::sleep_for(1ms);
  hand_frame_to_presenter(slot, waiting);  // the scene's last frame, not yet taken

  SzenenSitzung session;
  std::vector<const BildKopie*> at_title;
  session.scene_starts([&] { at_title = drawn(); }, &slot);
  const auto next_scene = std::make_shared<const BildKopie>();
  hand_frame_to_presenter(slot, next_scene);
  while (drawn().size() < 3) std::this_thread::sleep_for(1ms);

  {
    auto guard = slot.lock.lock();
    slot.stopp = true;
    slot.weckwort.fetch_add(1);
  }
  wake_by_address_all(slot.weckwort);
  presenter.join();
  // The frame being presented finished before the title and the colour followed it through the
  // same presenter; the waiting one never came; the blank is not counted as a frame.
  EXPECT_EQ(at_title, (std::vector<const BildKopie*>{on_screen.get(), nullptr}));
  EXPECT_EQ(drawn(), (std::vector<const BildKopie*>{on_screen.get(), nullptr, next_scene.get()}));
  EXPECT_EQ(presented_count(slot), 2u);
}

// The measuring parts' slot stays for them; scene events pass it by.
TEST(SceneSession, SceneEventsReachTheSessionsReceiverAndNotTheSlotsSink) {
  auto slot_seen = std::make_shared<SeenSceneEvents>();
  install_progress_sink(std::make_unique<SceneEventSink>(slot_seen));
  SzenenSitzung session;
  {
    RecordedSceneEvents events(session.melder);
    session.melder.report_scene_start("Burnout", "llvmpipe", true);
    session.melder.send_scene_progress(1, 58.5f, 60.0f);
    session.melder.send_scene_share(0.25f);
    session.melder.report_scene_end();
    EXPECT_EQ(events.texts(),
              (std::vector<std::string>{"start Burnout|llvmpipe|1", "nowait rates 1", "nowait share 0.25", "end"}));
  }
  install_progress_sink(nullptr);
  EXPECT_TRUE(slot_seen->snapshot().empty());
}

// A receiver whose report holds the scene's thread until the test lets it go, as a window that
// is slow to show a message.
class HeldReceiver : public ProgressSink {
 public:
  void report(const ProgressEvent&) override {
    std::unique_lock guard(lock_);
    ++reports_;
    changed_.notify_all();
    changed_.wait(guard, [this] { return released_; });
  }
  uint8_t ask_graphics(double, Dauer) override { return GRAPHICS_GO_ON; }
  void report_nowait(const ProgressEvent&) override {
    std::lock_guard guard(lock_);
    ++reports_;
  }

  void wait_for_a_report() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return reports_ > 0; });
  }
  void release() {
    std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  int reports() {
    std::lock_guard guard(lock_);
    return reports_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int reports_ = 0;
  bool released_ = false;
};

// The window lets its receiver go right after withdrawing it: a report still in the receiver
// must end first, and nothing may reach it later.
TEST(SceneSession, WithdrawingTheReceiverWaitsForItsReportAndLaterEventsAreDropped) {
  SzenenSitzung session;
  HeldReceiver receiver;
  session.melder.connect(&receiver);
  std::thread scene([&] { session.melder.report_scene_start("Podium", "", true); });
  receiver.wait_for_a_report();
  std::atomic<bool> withdrawn{false};
  std::thread window([&] {
    session.melder.connect(nullptr);
    withdrawn = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(withdrawn.load());
  receiver.release();
  scene.join();
  window.join();
  session.melder.send_scene_share(0.5f);
  session.melder.report_scene_end();
  EXPECT_EQ(receiver.reports(), 1);
}

class FailingReceiver : public ProgressSink {
 public:
  void report(const ProgressEvent&) override { throw std::runtime_error("the window is broken"); }
  uint8_t ask_graphics(double, Dauer) override { return GRAPHICS_GO_ON; }
  void report_nowait(const ProgressEvent&) override {}
};

// As with the measuring parts' slot: once a receiver failed inside a delivery, the scenes
// report nothing more, to whichever receiver.
TEST(SceneSession, AReceiverThatFailedInADeliveryEndsTheReporting) {
  SzenenSitzung session;
  FailingReceiver failing;
  session.melder.connect(&failing);
  EXPECT_THROW(session.melder.report_scene_start("Jet", "llvmpipe", true), std::runtime_error);
  RecordedSceneEvents later(session.melder);
  session.melder.report_scene_end();
  EXPECT_TRUE(later.texts().empty());
}

}  // namespace
}  // namespace quorvalen
