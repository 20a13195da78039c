// The physics worker pool `Arbeiter`: the creating thread is worker 0 and joins every job,
// T − 1 spawned workers are placed on the processors of a worker plan. The only job shape is
// parallel_for over 0..n in chunks. Waits spin for a budget learnt from the thread's own chunk
// durations before they sleep on an address wait, so hundreds of short jobs per second cost
// little. The pool belongs to the thread that started it: only that thread runs jobs, reads the
// statistics and drops the pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace quorvalen {

// One logical processor: group = cpu / 64, number = cpu % 64.
struct WorkerSlot {
  uint16_t group = 0;
  uint32_t number = 0;
  bool operator==(const WorkerSlot&) const = default;
};

// Entry 0 is for the creating thread, entry i for worker i.
using WorkerPlan = std::vector<WorkerSlot>;

// The function a job runs: called with half-open ranges [start, end) from several threads at
// once; must not throw (an escaping exception ends the process).
struct ChunkFunction {
  void* data = nullptr;
  void (*call)(void* data, uint64_t start, uint64_t end) = nullptr;
};

// Smallest and largest per-thread item count, each divided by the mean.
struct PoolBalance {
  double low = 1.0;
  double high = 1.0;
};

struct PoolShared;

// A counter alone on its 64-byte line, so threads that claim chunks do not share lines.
struct alignas(64) PoolSlot {
  std::atomic<uint64_t> value{0};
};

class Arbeiter {
 public:
  // Use start_pool.
  Arbeiter(uint64_t threads, const WorkerPlan& plan, uint64_t full_plan_length);
  Arbeiter(const Arbeiter&) = delete;
  Arbeiter& operator=(const Arbeiter&) = delete;
  // Stops and joins the workers and puts back the creating thread's affinity (drop_pool).
  ~Arbeiter();

  uint64_t threads() const { return threads_; }
  // The creating thread sits on its plan entry.
  bool pinned() const { return pinned_; }
  // Pinned, with each thread allowed on every processor of its group in the plan.
  bool pinned_softly() const { return pinned_softly_; }
  // The pool never raises thread priorities.
  bool priority_raised() const { return false; }

  // Statistics since the last clear; read and cleared only by the owner between jobs.
  std::vector<uint64_t> item_counts() const;
  uint64_t worker_sleeps() const;
  uint64_t caller_sleeps() const;
  void clear_statistics();

  // Runs fn over 0..n and returns when every range is done and no worker still refers to the job.
  void run(uint64_t n, ChunkFunction fn);

 private:
  struct Placement;

  uint64_t threads_;
  bool pinned_ = false;
  bool pinned_softly_ = false;
  std::unique_ptr<PoolSlot[]> cursors_;
  std::unique_ptr<PoolSlot[]> item_counts_;
  std::shared_ptr<PoolShared> shared_;
  std::vector<std::thread> workers_;
  std::unique_ptr<Placement> caller_placement_;
};

// Starts a pool of max(1, threads) threads. With a plan, the creating thread is placed on entry
// 0 and worker i on entry i (workers beyond the plan stay unplaced); the soft mode is used when
// the pool has at least as many threads as this machine's full worker plan, else each thread is
// bound to its one processor. An empty plan starts an unpinned pool. A worker that cannot be
// spawned is a fatal error.
std::unique_ptr<Arbeiter> start_pool(uint64_t threads, const WorkerPlan& plan);
// The same with the length of the machine's full worker plan given (for tests).
std::unique_ptr<Arbeiter> start_pool(uint64_t threads, const WorkerPlan& plan, uint64_t full_plan_length);

// Calls chunk(start, end) over ranges that partition 0..n exactly once.
template <class Chunk>
void parallel_for(Arbeiter& pool, uint64_t n, Chunk&& chunk) {
  using Plain = std::remove_reference_t<Chunk>;
  pool.run(n,
           ChunkFunction{const_cast<void*>(static_cast<const void*>(&chunk)),
                         [](void* data, uint64_t start, uint64_t end) { (*static_cast<Plain*>(data))(start, end); }});
}

// (smallest ÷ mean, largest ÷ mean) of the counts; (1, 1) without threads or items.
PoolBalance pool_balance(std::span<const uint64_t> item_counts);

}  // namespace quorvalen
