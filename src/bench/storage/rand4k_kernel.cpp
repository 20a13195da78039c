// Random 4 KiB reads at queue depth 1 or 32: one thread keeps the depth in flight through the
// overlapped queue; when io_uring is refused, `depth` threads read one request at a time.
#include <thread>

#include "bench/storage/file_handle.h"
#include "bench/storage/io_workers.h"
#include "bench/storage/storage_kern.h"
#include "bench/storage/storage_kernels.h"
#include "bench/storage/ueberlappend.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

constexpr std::uint64_t RAND_SEED = 0x853C49E6748FEA9B;
// Spaces the seeds of the thread-mode workers apart. The low bit is forced to 1 afterwards,
// because xorshift64 maps 0 to 0 and would then read block 0 forever.
constexpr std::uint64_t WORKER_SEED_STEP = 0x9E3779B97F4A7C15;
// run_overlapped stops once more than this many errors have built up in one run, that is at the
// 65th.
constexpr std::uint64_t QUEUE_ERROR_LIMIT = 64;

struct RunTally {
  std::vector<double> accumulators;
  std::uint64_t completed = 0;
  std::uint64_t errors = 0;
};

class Rand4kKern final : public StorageKern {
 public:
  Rand4kKern(std::vector<FileHandle> handles, std::unique_ptr<OverlappedQueue> queue, std::uint64_t file_size,
             std::uint64_t depth)
      : handles_(std::move(handles)), queue_(std::move(queue)), file_size_(file_size), depth_(depth) {}

  std::string_view name() const override { return "ssd_rand4k"; }
  std::string_view unit() const override { return "iops"; }

  // Every repetition starts from seed_ and then advances it by one xorshift64 step, so each
  // repetition reads a different offset sequence.
  std::vector<double> run(Dauer dauer, uint64_t segments) override {
    const std::uint64_t x0 = seed_;
    const MeasureWindow window = plan_measure_window(dauer, segments);
    RunTally tally = queue_ ? run_overlapped(x0, window) : run_threads(x0, window);
    // Bytes are counted as completed requests times 4 KiB, not as bytes returned.
    read_total_ += tally.completed * RANDOM_BLOCK;
    rejected_ += tally.errors;
    seed_ = xorshift64(x0);
    return per_second(tally.accumulators, window.segment_s, 1.0);
  }

  CoreParams params() const override {
    CoreParams p;
    p.working_set_kb = file_size_ / 1024;
    // threads reports the queue depth in both modes.
    p.threads = static_cast<std::uint32_t>(depth_);
    p.read_mb = read_total_ / MIB;
    p.variant = storage_variant(queue_ ? "no_buffering+overlapped" : "no_buffering+threads", file_size_);
    return p;
  }
  uint64_t rejected_accesses() const override { return rejected_; }
  std::optional<QueueStats> queue_stats() const override {
    if (!queue_) return std::nullopt;
    return queue_->stats();
  }

 private:
  // There is always at least one block, so the modulo never divides by zero for a file under 4
  // KiB.
  std::uint64_t blocks() const { return std::max<std::uint64_t>(file_size_ / RANDOM_BLOCK, 1); }

  RunTally run_threads(std::uint64_t x0, const MeasureWindow& window) {
    // Each thread writes only its own preallocated element of results, and all threads are joined
    // before the tally reads them.
    std::vector<ReaderResult> results(handles_.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      ReaderJob job;
      job.block_length = RANDOM_BLOCK;
      job.buckets = window.segments;
      // Worker i starts at x0 + i × step with the low bit forced to 1; for example, worker 0 gets
      // x0 | 1.
      job.seed = (x0 + i * WORKER_SEED_STEP) | 1;
      job.index = i;
      job.bucket_width_s = window.segment_s;
      job.source.blocks = blocks();
      job.fd = handles_[i].fd();
      job.deadline = window.end;
      job.base = window.measure_start;
      workers.push_back(start_thread("ssd-leser", [job, &results, i] { results[i] = run_random_reader(job); }));
    }
    for (std::thread& worker : workers) worker.join();
    RunTally tally;
    tally.accumulators.assign(window.segments, 0.0);
    for (const ReaderResult& r : results) {
      // Buckets are summed index by index up to the shorter length, so a worker that returned no
      // buckets adds only its counts.
      for (std::size_t s = 0; s < r.buckets.size() && s < tally.accumulators.size(); ++s) {
        tally.accumulators[s] += r.buckets[s];
      }
      tally.completed += r.completed;
      tally.errors += r.failed;
    }
    return tally;
  }

  RunTally run_overlapped(std::uint64_t x0, const MeasureWindow& window) {
    RunTally tally;
    tally.accumulators.assign(window.segments, 0.0);
    std::uint64_t x = x0 | 1;
    auto next_offset = [&] {
      x = xorshift64(x);
      return (x % blocks()) * RANDOM_BLOCK;
    };
    // All depth slots are filled first, each with its own offset, so the queue runs at full depth
    // from the start.
    for (std::size_t slot = 0; slot < queue_->depth(); ++slot) {
      if (!queue_->submit(slot, next_offset()).ok()) tally.errors += 1;
    }
    while (IoClock::now() < window.end) {
      auto done = queue_->wait_any();  // "kein Auftrag offen" when nothing is pending
      if (!done.ok()) {
        tally.errors += 1;
      } else {
        auto now = IoClock::now();
        if (done->result == static_cast<std::int32_t>(RANDOM_BLOCK)) {
          tally.completed += 1;
          // Each request is credited from its own submission time, so overlapping requests are
          // spread over the buckets they were in flight.
          add_io_to_histogram(tally.accumulators, queue_->slot(done->slot).submitted_at, now, window.measure_start,
                              window.segment_s);
          if (!queue_->submit(done->slot, next_offset()).ok()) tally.errors += 1;
        } else {
          // The slot of a short or failed read is not resubmitted, so each such error lowers the
          // pending count; when none is left, the loop ends.
          tally.errors += 1;  // a short read or the system's error
        }
      }
      if (tally.errors > QUEUE_ERROR_LIMIT || queue_->pending_count() == 0) break;
    }
    // Reached in the same way after the deadline, the error limit or an empty queue.
    queue_->drain();
    return tally;
  }

  std::vector<FileHandle> handles_;
  std::unique_ptr<OverlappedQueue> queue_;
  std::uint64_t file_size_;
  std::uint64_t depth_;
  std::uint64_t seed_ = RAND_SEED;
  std::uint64_t read_total_ = 0;
  std::uint64_t rejected_ = 0;
};

Ergebnis<KernBox> build_rand4k(const TestFile& file, std::uint64_t depth, bool with_queue) {
  std::vector<FileHandle> handles;
  for (std::uint64_t i = 0; i < depth; ++i) {
    // One descriptor per unit of depth is opened in both modes; in thread mode each worker reads
    // through its own.
    QV_WERT(FileHandle handle, open_file(file.open_path(), FileAccess::UnbufferedRead));
    handles.push_back(std::move(handle));
  }
  // A null queue makes run() take the thread path.
  std::unique_ptr<OverlappedQueue> queue = with_queue ? OverlappedQueue::build(file.open_path(), depth) : nullptr;
  return KernBox(std::make_unique<Rand4kKern>(std::move(handles), std::move(queue), file.size, depth));
}

}  // namespace

Ergebnis<KernBox> new_ssd_rand4k_kernel(const TestFile& file, std::uint64_t depth) {
  return build_rand4k(file, depth, true);
}
Ergebnis<KernBox> new_ssd_rand4k_kernel_in_thread_mode(const TestFile& file, std::uint64_t depth) {
  return build_rand4k(file, depth, false);
}
// Both fixed depths use the queue mode.
Ergebnis<KernBox> new_ssd_rand4k_qd1_kernel(const TestFile& file) { return new_ssd_rand4k_kernel(file, 1); }
Ergebnis<KernBox> new_ssd_rand4k_qd32_kernel(const TestFile& file) { return new_ssd_rand4k_kernel(file, 32); }

}  // namespace quorvalen
