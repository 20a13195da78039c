// The handshake of a scene shown in the window, with the window's side played by a thread:
// the scene's start goes out, the window places its child window and answers, and only that
// answer is the window the presenter is given.
#include "szenen/lauf/szenen_sitzung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace quorvalen
