// Renders every screen and dialog from its scripted state into a 1920 x 1080 window, one
// thread, warm glyph cache, and prints the time per frame of each. Target: at most 8 ms each.
//   quorvalen-views-bench [frames] [scale]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scripted_states.h"
#include "ui/ansicht/view_frame.h"

using namespace quorvalen;
using namespace quorvalen::ui;

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const float scale = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 1.0f;
  std::printf(
      "every view at 1920x1080, scale %.2f, warm glyph cache, one thread: %d frames each (target: at most 8 ms)\n",
      scale, frames);
  std::printf("%-20s %9s %9s %9s %9s\n", "view", "median", "min", "p95", "max");
  double worst_median = 0;
  for (const ScriptedCase& scripted : scripted_cases()) {
    WindowApp app = new_window_app();
    scripted.script(app);
    Leinwand canvas(1920, 1080);
    draw_view(canvas, app.fonts, app, scale, ControlId::None);  // fills the glyph cache and the scaled logo
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      draw_view(canvas, app.fonts, app, scale, ControlId::None);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    worst_median = std::max(worst_median, median);
    std::printf("%-20s %6.2f ms %6.2f ms %6.2f ms %6.2f ms\n", scripted.name.c_str(), median, times.front(),
                times[times.size() * 95 / 100], times.back());
  }
  std::printf("slowest median: %.2f ms\n", worst_median);
  return 0;
}
