/*
 * Keeps the one process-wide progress sink in a lazily created slot guarded by a poisonable mutex.
 * Each call here holds that lock, so a sink whose report waits also holds back installing and
 * other emitters; install swaps the sink even on a poisoned lock.
 */
#include "bench/progress.h"

#include <utility>

#include "plattform/poisonable_mutex.h"

namespace quorvalen {
namespace {

struct SinkSlot {
  PoisonableMutex lock;
  std::unique_ptr<ProgressSink> sink;
};

SinkSlot& slot() {
  static SinkSlot the_slot;
  return the_slot;
}

}  // namespace

std::unique_ptr<ProgressSink> install_progress_sink(std::unique_ptr<ProgressSink> sink) {
  auto guard = slot().lock.lock();
  std::swap(slot().sink, sink);
  return sink;
}

void emit_progress(const ProgressEvent& event) {
  auto guard = slot().lock.lock();
  if (guard.poisoned() || !slot().sink) return;
  slot().sink->report(event);
}

std::optional<uint8_t> ask_graphics_through_sink(double seconds, Dauer countdown) {
  auto guard = slot().lock.lock();
  if (guard.poisoned() || !slot().sink) return std::nullopt;
  return slot().sink->ask_graphics(seconds, countdown);
}

}  // namespace quorvalen
