#include "ui/ablauf/model_preload.h"

#include <future>
#include <system_error>
#include <thread>

#include "plattform/poisonable_mutex.h"
#include "plattform/thread.h"
#include "szenen/lauf/wagen_vorrat.h"

namespace quorvalen::ui {
namespace {

// Letting go of it lets its thread run on by itself.
struct PreloadThread {
  PreloadThread(std::thread t, std::future<void> d) : thread(std::move(t)), done(std::move(d)) {}
  PreloadThread(PreloadThread&&) = default;
  PreloadThread& operator=(PreloadThread&&) = delete;
  ~PreloadThread() {
    if (thread.joinable()) thread.detach();
  }

  std::thread thread;
  std::future<void> done;
};

PoisonableMutex MODEL_PRELOAD_LOCK;
std::optional<PreloadThread> MODEL_PRELOAD_THREAD;

}  // namespace

void start_model_preload() {
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread thread;
  try {
    thread = start_thread("szenen-vorrat", [finished] {
      preload_car_model();
      finished->set_value();
    });
  } catch (const std::system_error&) {
    return;
  }
  PreloadThread started(std::move(thread), std::move(done));
  auto guard = MODEL_PRELOAD_LOCK.lock();
  if (guard.poisoned()) return;  // `started` lets its thread go
  MODEL_PRELOAD_THREAD.reset();
  MODEL_PRELOAD_THREAD.emplace(std::move(started));
}

void wait_for_model_preload(std::optional<std::chrono::milliseconds> limit) {
  std::optional<PreloadThread> preload;
  {
    auto guard = MODEL_PRELOAD_LOCK.lock();
    if (guard.poisoned()) return;
    if (!MODEL_PRELOAD_THREAD) return;
    preload.emplace(std::move(*MODEL_PRELOAD_THREAD));
    MODEL_PRELOAD_THREAD.reset();
  }
  // A thread ended by a fatal error never fulfils its promise; the broken promise ends the wait.
  if (!limit || preload->done.wait_for(*limit) == std::future_status::ready) preload->thread.join();
}

}  // namespace quorvalen::ui
