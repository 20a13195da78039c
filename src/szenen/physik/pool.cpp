#include "szenen/physik/pool.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "plattform/affinity.h"
#include "plattform/fatal.h"
#include "plattform/thread.h"
#include "szenen/physik/plan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

constexpr uint64_t NO_JOB = ~uint64_t{0};
constexpr nanoseconds MIN_SPIN{50'000};
constexpr nanoseconds MAX_SPIN{2'000'000};
constexpr nanoseconds DRAIN_SPIN{50'000};
constexpr int PAUSES_PER_BATCH = 64;

// The mean duration of one chunk in this thread's last job that ran any; sets its spin budget.
thread_local nanoseconds mean_chunk_duration{0};

nanoseconds spin_budget() { return std::clamp(3 * mean_chunk_duration, MIN_SPIN, MAX_SPIN); }

void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Spins in batches of pauses until done() holds or the budget is spent; true when done() holds.
template <class Done>
bool spin_until(nanoseconds budget, Done done) {
  const Clock::time_point end = Clock::now() + budget;
  for (;;) {
    for (int i = 0; i < PAUSES_PER_BATCH; ++i) {
      cpu_pause();
      if (done()) return true;
    }
    if (Clock::now() >= end) return done();
  }
}

}  // namespace

// One wait word with its lock-protected wait loop: waiters test their condition under the lock
// and sleep on the word they read there; wakers bump the word under the same lock. A wake that
// falls between the test and the sleep changes the word, so the sleep returns at once.
struct WaitWord {
  std::atomic<uint32_t> word{0};

  template <class Keep>
  void wait_while(std::mutex& lock, Keep keep_waiting) {
    std::unique_lock guard(lock);
    while (keep_waiting()) {
      uint32_t seen = word.load();
      guard.unlock();
      word.wait(seen);
      guard.lock();
    }
  }

  void wake_all(std::mutex& lock) {
    {
      std::lock_guard guard(lock);
      word.fetch_add(1);
    }
    word.notify_all();
  }
};

struct Job {
  uint64_t threads;
  uint64_t n;
  uint64_t chunk;
  ChunkFunction fn;
  PoolSlot* cursors;
  PoolSlot* item_counts;
};

struct PoolShared {
  alignas(64) std::atomic<uint64_t> generation{0};
  std::atomic<const Job*> job{nullptr};
  std::atomic<uint64_t> active_generation{NO_JOB};
  alignas(64) std::atomic<uint64_t> busy{0};
  alignas(64) std::atomic<uint64_t> remaining{0};
  alignas(64) std::atomic<uint64_t> sleepers{0};
  std::atomic<uint64_t> worker_sleeps{0};
  std::atomic<uint64_t> caller_sleeps{0};
  alignas(64) std::mutex lock;
  WaitWord work;
  WaitWord done;
  std::atomic<bool> stop{false};
  std::atomic<bool> caller_waiting{false};

  void signal_done() {
    if (caller_waiting.load()) done.wake_all(lock);
  }
};

namespace {

// Thread w's share of a job: its own range first, then the others in a fixed rotation.
void run_chunks(PoolShared& shared, const Job& job, uint64_t w) noexcept {
  const Clock::time_point start = Clock::now();
  uint64_t sum = 0;
  uint64_t chunks = 0;
  for (uint64_t k = 0; k < job.threads; ++k) {
    const uint64_t g = (w + k) % job.threads;
    const uint64_t end = (g + 1) * job.n / job.threads;
    std::atomic<uint64_t>& cursor = job.cursors[g].value;
    for (;;) {
      const uint64_t s = cursor.fetch_add(job.chunk);
      if (s >= end) break;
      const uint64_t e = std::min(s + job.chunk, end);
      job.fn.call(job.fn.data, s, e);
      sum += e - s;
      ++chunks;
    }
  }
  if (chunks != 0) mean_chunk_duration = (Clock::now() - start) / chunks;
  if (sum != 0) {
    job.item_counts[w].value.fetch_add(sum);
    if (shared.remaining.fetch_sub(sum) == sum) shared.signal_done();
  }
}

void worker_loop(PoolShared& shared, uint64_t w) {
  uint64_t seen_generation = 0;
  for (;;) {
    auto nothing_new = [&] { return shared.generation.load() == seen_generation && !shared.stop.load(); };
    if (nothing_new() && !spin_until(spin_budget(), [&] { return !nothing_new(); })) {
      shared.worker_sleeps.fetch_add(1);
      shared.sleepers.fetch_add(1);
      shared.work.wait_while(shared.lock, nothing_new);
      shared.sleepers.fetch_sub(1);
    }
    if (shared.stop.load()) return;
    seen_generation = shared.generation.load();
    shared.busy.fetch_add(1);
    if (shared.active_generation.load() == seen_generation) run_chunks(shared, *shared.job.load(), w);
    if (shared.busy.fetch_sub(1) == 1) shared.signal_done();
  }
}

}  // namespace

// Where a thread of the pool sits: a guard that puts its previous affinity back when dropped.
struct Arbeiter::Placement {
  std::optional<AffinityGuard> guard;
};

namespace {

// Places the calling thread on plan entry `slot`; the soft mode allows every processor of the
// slot's group that the plan names. Linux has no ideal processor and no priority boost to
// switch off, so placing ends with the affinity.
std::optional<AffinityGuard> place_thread(const WorkerPlan& plan, const WorkerSlot& slot, bool soft) {
  if (slot.number > 63) return std::nullopt;
  if (!soft) return bind_current_thread(slot.group, slot.number);
  uint64_t mask = 0;
  for (const WorkerSlot& other : plan) {
    if (other.group == slot.group && other.number < 64) mask |= uint64_t{1} << other.number;
  }
  return bind_current_thread_to_set(slot.group, mask);
}

}  // namespace

Arbeiter::Arbeiter(uint64_t threads, const WorkerPlan& plan, uint64_t full_plan_length)
    : threads_(std::max<uint64_t>(threads, 1)),
      cursors_(new PoolSlot[threads_]),
      item_counts_(new PoolSlot[threads_]),
      shared_(std::make_shared<PoolShared>()) {
  const bool soft = !plan.empty() && threads_ >= full_plan_length;
  for (uint64_t w = 1; w < threads_; ++w) {
    std::optional<WorkerSlot> slot;
    if (w < plan.size()) slot = plan[w];
    try {
      workers_.push_back(start_thread("physik-" + std::to_string(w), [shared = shared_, w, slot, plan, soft] {
        const Placement placement{slot ? place_thread(plan, *slot, soft) : std::nullopt};
        worker_loop(*shared, w);
      }));
    } catch (const std::system_error&) {
      shared_->stop.store(true);
      shared_->work.wake_all(shared_->lock);
      for (std::thread& worker : workers_) worker.join();
      workers_.clear();
      fatal_error(std::string("failed to spawn thread"));
    }
  }
  caller_placement_.reset(new Placement{plan.empty() ? std::nullopt : place_thread(plan, plan[0], soft)});
  pinned_ = caller_placement_->guard.has_value();
  pinned_softly_ = pinned_ && soft;
}

Arbeiter::~Arbeiter() {
  shared_->stop.store(true);
  shared_->work.wake_all(shared_->lock);
  for (std::thread& worker : workers_) worker.join();
}

std::vector<uint64_t> Arbeiter::item_counts() const {
  std::vector<uint64_t> counts;
  for (uint64_t w = 0; w < threads_; ++w) counts.push_back(item_counts_[w].value.load());
  return counts;
}

uint64_t Arbeiter::worker_sleeps() const { return shared_->worker_sleeps.load(); }
uint64_t Arbeiter::caller_sleeps() const { return shared_->caller_sleeps.load(); }

void Arbeiter::clear_statistics() {
  for (uint64_t w = 0; w < threads_; ++w) item_counts_[w].value.store(0);
  shared_->worker_sleeps.store(0);
  shared_->caller_sleeps.store(0);
}

void Arbeiter::run(uint64_t n, ChunkFunction fn) {
  if (n == 0) return;
  if (threads_ == 1) {
    fn.call(fn.data, 0, n);
    item_counts_[0].value.fetch_add(n);
    return;
  }
  PoolShared& shared = *shared_;
  const uint64_t t = threads_;
  const Job job{t, n, std::max<uint64_t>(1, (n + 16 * t - 1) / (16 * t)), fn, cursors_.get(), item_counts_.get()};
  for (uint64_t g = 0; g < t; ++g) cursors_[g].value.store(g * n / t);

  shared.job.store(&job);
  shared.remaining.store(n);
  const uint64_t generation = shared.generation.load() + 1;
  shared.active_generation.exchange(generation);
  shared.generation.exchange(generation);
  if (shared.sleepers.load() != 0) shared.work.wake_all(shared.lock);

  run_chunks(shared, job, 0);

  auto wait_for_zero = [&](std::atomic<uint64_t>& counter, nanoseconds budget) {
    if (spin_until(budget, [&] { return counter.load() == 0; })) return;
    shared.caller_sleeps.fetch_add(1);
    shared.caller_waiting.store(true);
    shared.done.wait_while(shared.lock, [&] { return counter.load() != 0; });
    shared.caller_waiting.store(false);
  };
  wait_for_zero(shared.remaining, spin_budget());
  shared.active_generation.store(NO_JOB);
  // A worker that saw this job's generation may still be inside it; the job lives on this stack.
  wait_for_zero(shared.busy, DRAIN_SPIN);
}

std::unique_ptr<Arbeiter> start_pool(uint64_t threads, const WorkerPlan& plan, uint64_t full_plan_length) {
  return std::make_unique<Arbeiter>(threads, plan, full_plan_length);
}

std::unique_ptr<Arbeiter> start_pool(uint64_t threads, const WorkerPlan& plan) {
  const uint64_t full = plan.empty() ? 0 : plan_pool_workers().size();
  return start_pool(threads, plan, full);
}

PoolBalance pool_balance(std::span<const uint64_t> item_counts) {
  uint64_t sum = 0;
  for (uint64_t c : item_counts) sum += c;
  if (item_counts.empty() || sum == 0) return {};
  const double mean = static_cast<double>(sum) / static_cast<double>(item_counts.size());
  const auto [low, high] = std::minmax_element(item_counts.begin(), item_counts.end());
  return {static_cast<double>(*low) / mean, static_cast<double>(*high) / mean};
}

}  // namespace quorvalen
