// Sequential storage kernels: eight unbuffered readers sharing one block counter, and one
// unbuffered write-through writer.
#include <chrono>
#include <thread>

#include "bench/storage/aligned_buffer.h"
#include "bench/storage/file_handle.h"
#include "bench/storage/io_workers.h"
#include "bench/storage/measure_window.h"
#include "bench/storage/storage_kern.h"
#include "bench/storage/storage_kernels.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

// The number of descriptors opened and of reader threads started per run; it is also reported as
// threads.
constexpr std::uint64_t SEQ_READERS = 8;
// Compared with rejected_, a total kept over the kernel's whole life: once it passes 64, any
// further failed write ends the current write_until at once.
constexpr std::uint64_t WRITE_FAILURE_LIMIT = 64;
constexpr std::uint64_t WRITE_PATTERN_SEED = 0x2545F4914F6CDD1D;
class SeqReadKern final : public StorageKern {
 public:
  SeqReadKern(std::vector<FileHandle> handles, std::uint64_t file_size)
      : handles_(std::move(handles)), file_size_(file_size) {}

  std::string_view name() const override { return "ssd_seq"; }
  std::string_view unit() const override { return "bytes_s"; }

  // blocks is the number of whole MiB blocks, at least 1. A 2.5 MiB file gives 2, so no reader
  // starts at a block past the last full one.
  std::vector<double> run(Dauer dauer, uint64_t segments) override {
    const std::uint64_t blocks = std::max<std::uint64_t>(file_size_ / MIB, 1);
    const MeasureWindow window = plan_measure_window(dauer, segments);
    // A fresh counter per run makes every repetition start again at block 0.
    std::atomic<std::uint64_t> counter{0};
    std::vector<ReaderResult> results(handles_.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      ReaderJob job;
      job.block_length = MIB;
      job.buckets = window.segments;
      job.index = i;
      job.bucket_width_s = window.segment_s;
      job.source = BlockSource{&counter, blocks};
      job.fd = handles_[i].fd();
      job.deadline = window.end;
      job.base = window.measure_start;
      // Each thread writes only its own element of results, and all threads are joined before the
      // results are summed.
      workers.push_back(start_thread("ssd-leser", [job, &results, i] { results[i] = run_block_reader(job); }));
    }
    for (std::thread& worker : workers) worker.join();
    std::vector<double> accumulators(window.segments, 0.0);
    for (const ReaderResult& r : results) {
      for (std::size_t s = 0; s < r.buckets.size() && s < accumulators.size(); ++s) accumulators[s] += r.buckets[s];
      read_total_ += r.bytes;
      rejected_ += r.failed;
    }
    // Buckets hold shares of 1 MiB blocks, so scaling by MIB gives bytes per second. read_total_
    // takes the bytes actually returned.
    return per_second(accumulators, window.segment_s, static_cast<double>(MIB));
  }

  CoreParams params() const override {
    CoreParams p;
    p.working_set_kb = file_size_ / 1024;
    p.threads = SEQ_READERS;
    p.read_mb = read_total_ / MIB;
    p.variant = storage_variant("no_buffering", file_size_);
    return p;
  }
  uint64_t rejected_accesses() const override { return rejected_; }
  uint64_t warmup_repeats() const override { return 1; }

 private:
  std::vector<FileHandle> handles_;
  std::uint64_t file_size_;
  std::uint64_t read_total_ = 0;
  std::uint64_t rejected_ = 0;
};

class SeqWriteKern final : public StorageKern {
 public:
  SeqWriteKern(AlignedBuffer buffer, FileHandle handle, std::uint64_t file_size)
      : buffer_(std::move(buffer)), handle_(std::move(handle)), file_size_(file_size) {}

  std::string_view name() const override { return "ssd_seq"; }
  std::string_view unit() const override { return "bytes_s"; }

  std::vector<double> run(Dauer dauer, uint64_t segments) override {
    // The lead-in is written but not measured, although its bytes still count in written_total_.
    write_until(IoClock::now() + storage_lead_in(dauer));
    const std::uint64_t n = std::max<std::uint64_t>(segments, 1);
    Dauer measured = std::max(dauer - storage_lead_in(dauer), Dauer::zero());
    Dauer segment = measured / static_cast<std::int64_t>(n);
    std::vector<double> values;
    // Unlike the readers, each segment is timed with its own clock. The rate is bytes divided by
    // the real elapsed time, which can run past the segment because the last write ends after the
    // deadline; for example, 300 MiB in 1.02 s gives about 294 MiB/s.
    for (std::uint64_t i = 0; i < n; ++i) {
      auto start = IoClock::now();
      double bytes = write_until(start + segment);
      double elapsed = std::chrono::duration<double>(IoClock::now() - start).count();
      values.push_back(elapsed > 0 ? bytes / elapsed : 0.0);
    }
    return values;
  }

  CoreParams params() const override {
    CoreParams p;
    p.working_set_kb = file_size_ / 1024;
    p.threads = 1;
    // written_mb covers the lead-in and measured writes of every run so far.
    p.written_mb = written_total_ / MIB;
    p.variant = storage_variant("no_buffering+fua", file_size_);
    return p;
  }
  std::optional<Dauer> dauer_max() const override { return std::chrono::milliseconds(350); }
  uint64_t rejected_accesses() const override { return rejected_; }

 private:
  // One 1 MiB write after the other until the deadline; wraps when less than 1 MiB is left.
  double write_until(IoClock::time_point deadline) {
    std::uint64_t sum = 0;
    while (IoClock::now() < deadline) {
      // position_ persists between calls and runs, so writing continues where the previous call
      // stopped. With a 10 MiB file and position 9.5 MiB, the next write starts at 0.
      if (file_size_ < position_ + MIB) position_ = 0;
      TransferResult written = write_at(handle_.fd(), buffer_.data(), MIB, position_);
      // A failure or a zero-byte write also restarts at offset 0.
      if (!written.ok() || written.bytes == 0) {
        rejected_ += 1;
        position_ = 0;
        if (rejected_ > WRITE_FAILURE_LIMIT) break;
      } else {
        position_ += static_cast<std::uint64_t>(written.bytes);
        sum += static_cast<std::uint64_t>(written.bytes);
      }
    }
    written_total_ += sum;
    return static_cast<double>(sum);
  }

  AlignedBuffer buffer_;
  FileHandle handle_;
  std::uint64_t file_size_;
  std::uint64_t position_ = 0;
  std::uint64_t written_total_ = 0;
  std::uint64_t rejected_ = 0;
};

}  // namespace

Ergebnis<KernBox> new_ssd_seq_read_kernel(const TestFile& file) {
  std::vector<FileHandle> handles;
  for (std::uint64_t i = 0; i < SEQ_READERS; ++i) {
    QV_WERT(FileHandle handle, open_file(file.open_path(), FileAccess::UnbufferedRead));
    handles.push_back(std::move(handle));
  }
  return KernBox(std::make_unique<SeqReadKern>(std::move(handles), file.size));
}

Ergebnis<KernBox> new_ssd_seq_write_kernel(const TestFile& file) {
  AlignedBuffer buffer = AlignedBuffer::allocate(MIB);
  if (buffer.empty()) return fehler("der Schreibpuffer liess sich nicht anlegen");
  std::uint64_t state = WRITE_PATTERN_SEED;
  // The buffer is filled with xorshift64 bytes from a fixed seed, so every run writes the same
  // pattern and the data is not a block of equal bytes.
  for (std::size_t i = 0; i < MIB; ++i) {
    state = xorshift64(state);
    buffer.data()[i] = static_cast<std::uint8_t>(state & 0xFF);
  }
  // Opened with O_DIRECT and O_DSYNC, so a write returns only once its data has gone past the page
  // cache to storage; the variant names this no_buffering+fua.
  QV_WERT(FileHandle handle, open_file(file.open_path(), FileAccess::UnbufferedWriteThrough));
  return KernBox(std::make_unique<SeqWriteKern>(std::move(buffer), std::move(handle), file.size));
}

}  // namespace quorvalen
