// Window mode's two speed figures, from the real program on a private X server:
//   start to the Ready screen (target: under 1 s plus the card-list helper's own time), and
//   an input event to the redrawn frame (target: under 20 ms).
// Usage: quorvalen-window-bench [starts] [clicks per start]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "screens.h"
#include "szenen_anzeige/xvfb_server.h"
#include "window_program.h"
#include "x_client.h"

namespace {

using namespace quorvalen;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  // Sorts in place and takes index floor(q × (n − 1)); with 40 values, q = 0.95 gives index 37. An
  // empty list gives 0.
  double at(double q) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  }
};

std::map<std::string, std::string> environment_for(const std::string& display, const fs::path& home,
                                                   bool software_gpu) {
  // One directory serves as LOCALAPPDATA, HOME and TMPDIR, so each run's files land there.
  std::map<std::string, std::string> env = {
      {"DISPLAY", display}, {"LOCALAPPDATA", home.string()}, {"HOME", home.string()}, {"TMPDIR", home.string()}};
  if (software_gpu) env["QUORVALEN_TEST_SOFTWARE_GPU"] = "1";
  return env;
}

// The helper's own time: the program started with --karten-liste alone, to its end.
double helper_ms(const std::map<std::string, std::string>& env) {
  std::vector<std::string> texts;
  // The caller's environment comes first, followed by the overrides; envp holds pointers into
  // texts, which stays unchanged after this.
  for (char** e = environ; *e != nullptr; ++e) texts.emplace_back(*e);
  for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::string binary = QUORVALEN_BINARY, option = "--karten-liste";
  char* argv[] = {binary.data(), option.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's standard output goes to /dev/null.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so process creation counts in the time, which runs until
  // waitpid sees the exit.
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  // If the spawn fails, -1 is returned instead of a time.
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  waitpid(pid, nullptr, 0);
  return ms_since(start);
}

void measure(const std::string& display, bool software_gpu, int starts, int clicks) {
  test_support::XClient x(display);
  Figures ready, helper, latency;
  const std::vector<ui::UiMessage> ready_screen = {ui::message::Hardware{ui::HardwareSummary{}}};
  for (int run = 0; run < starts; ++run) {
    // The path depends only on the process id, so every run reuses it; it is removed at the end of
    // each run.
    const fs::path home = fs::temp_directory_path() / ("quorvalen-window-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    const auto env = environment_for(display, home, software_gpu);
    helper.add(helper_ms(env));

    const Clock::time_point start = Clock::now();
    test_support::WindowProgram program({env, {"QUORVALEN_RUNS", "QUORVALEN_TEST_SERVER_BASE"}, false});
    std::optional<std::uint64_t> window;
    std::optional<test_support::ReferenceFrame> expected;
    bool shown = false;
    // Polls every 2 ms for up to 60 s: first find the window, then draw the reference frame at its
    // size, then compare a 50-pixel band at y = 72, full width, against the reference.
    while (!shown && ms_since(start) < 60'000) {
      if (!window) window = x.find_window("Quorvalen");
      if (window && !expected) {
        if (auto box = x.box(*window)) expected = test_support::reference_frame(box->width, box->height, ready_screen);
      }
      if (expected) {
        auto band = x.grab(*window, 0, 72, expected->canvas.width, 50);
        shown = band && band->pixels ==
                            test_support::region(expected->canvas, 0, 72, static_cast<int>(expected->canvas.width), 50);
      }
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Returns without printing any figures for this mode.
    if (!shown) {
      std::printf("no Ready screen within 60 s\n");
      return;
    }
    ready.add(ms_since(start));

    // Each click on the scenes switch redraws the frame with the switch turned over.
    const ui::HitRect* toggle = nullptr;
    // If several rects carry the switch's id, the last one wins.
    for (const ui::HitRect& r : expected->hit_rects)
      if (r.id == ui::ControlId::ToggleScenes) toggle = &r;
    if (toggle == nullptr) {
      std::printf("the Ready screen drew no scenes switch\n");
      return;
    }
    const int sx = static_cast<int>(toggle->x), sy = static_cast<int>(toggle->y);
    const auto sw = static_cast<std::uint32_t>(toggle->w), sh = static_cast<std::uint32_t>(toggle->h);
    // For each click, the switch's region is grabbed before, the click lands at a quarter of its
    // width and half its height, and grabs repeat without sleeping until the pixels differ or 2 s
    // pass; the time is recorded either way.
    for (int c = 0; c < clicks; ++c) {
      const auto before = x.grab(*window, sx, sy, sw, sh);
      x.click(*window, sx + static_cast<int>(sw / 4), sy + static_cast<int>(sh / 2));
      const Clock::time_point sent = Clock::now();
      while (ms_since(sent) < 2000) {
        const auto now = x.grab(*window, sx, sy, sw, sh);
        if (now && before && now->pixels != before->pixels) break;
      }
      latency.add(ms_since(sent));
    }
    // Closes the window, waits up to 10 s for the program to exit, then removes the run's
    // directory.
    x.request_close(*window);
    program.wait_for_exit(std::chrono::seconds(10));
    fs::remove_all(home);
  }
  std::printf("%s\n", software_gpu ? "with the software GPU (QUORVALEN_TEST_SOFTWARE_GPU=1):" : "without a GPU:");
  std::printf("  card-list helper alone      median %7.1f ms   max %7.1f ms\n", helper.at(0.5), helper.at(1.0));
  std::printf("  start to Ready screen       median %7.1f ms   max %7.1f ms\n", ready.at(0.5), ready.at(1.0));
  // This is the difference of the two medians, not a median of per-run differences.
  std::printf("  Ready minus helper          median %7.1f ms   (target < 1000 ms)\n", ready.at(0.5) - helper.at(0.5));
  std::printf(
      "  click to redrawn frame      median %7.2f ms   p95 %7.2f ms   max %7.2f ms   (target < 20 ms, %zu clicks)\n",
      latency.at(0.5), latency.at(0.95), latency.at(1.0), latency.values.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Both arguments are clamped to at least 1; the defaults are 5 starts and 40 clicks.
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int clicks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  // The X server runs at 1920 × 1080 with 24-bit depth; an empty display name means it did not
  // start.
  XvfbServer xvfb("1920x1080x24");
  if (xvfb.display().empty()) {
    std::printf("Xvfb did not start\n");
    return 1;
  }
  // The same server is measured twice, first without a GPU and then with the software GPU.
  measure(xvfb.display(), false, starts, clicks);
  measure(xvfb.display(), true, starts, clicks);
  return 0;
}
