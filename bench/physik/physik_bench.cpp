// Figures of the particle physics (not a test): the gravel and fluid stocks at full size run as
// the physics scenes run them (40 warm-up frames and 389 frames of gravel; 359 fluid ticks) on a
// pool placed on the first N processors of the worker plan, for N = 1, 2, 4, ... and all; then
// the radix sort and the grid build alone, on the world every scene shares. Each stock runs in a
// child process of its own, so its peak memory is its own. The figures mean something only on an idle machine: the load
// average is printed before and after.
//
//   quorvalen-physik-bench [kies] [sieger] [bausteine] [--threads 1,2,8] [--frames N]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../messuhr.h"
#include "bench/statistics.h"
#include "szenen/physik/plan.h"
#include "szenen/sieger/choreografie.h"
#include "szenen_physik/physik_fixtures.h"
#include "util/elapsed.h"

using namespace quorvalen;
using Clock = std::chrono::steady_clock;

namespace {

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
uint64_t status_kib(const char* key) {
  // Scans status lines for one starting with key, which callers pass with its colon. The number is
  // parsed from just past that colon: strtoull skips the padding and stops at the unit, so "VmRSS:
  // 51200 kB" gives 51200. If no line matches, or the file cannot be opened, the result is 0.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key) + 1, nullptr, 10);
  }
  return 0;
}

// Counts capacity rather than size, so storage a vector has reserved but not filled is part of the
// figure.
template <class T>
uint64_t bytes_of(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

// Sums the heap arrays of a grid, including its sort scratch, so the state figure covers every
// buffer the grid holds.
uint64_t grid_bytes(const Gitter& g) {
  return bytes_of(g.keys) + bytes_of(g.values) + bytes_of(g.cell_codes) + bytes_of(g.sorted_codes) + bytes_of(g.slots) +
         bytes_of(g.scratch.keys) + bytes_of(g.scratch.values) + bytes_of(g.scratch.histograms) +
         bytes_of(g.scratch.totals);
}

// Bytes the passes of one step stream per particle, each array counted once per pass that reads
// or writes it (neighbour reads are cache hits and not counted):
// gravel: integration 64, sort 3 × 20, cell ranges 24, contacts 56, velocities 64;
// the spin pass of a frame 80.
constexpr uint64_t GRAVEL_STEP_BYTES = 64 + 60 + 24 + 56 + 64;
// One gravel step streams 64 + 60 + 24 + 56 + 64 = 268 bytes per particle. run_gravel counts two
// steps and one spin pass per frame, so a frame streams 2 × 268 + 80 = 616 bytes per particle.
constexpr uint64_t GRAVEL_SPIN_BYTES = 80;
// fluid: prediction 136, sort 60, cell ranges 80 (the droplet's record gives its cell code),
// density 140, relaxation 92, velocities 144.
constexpr uint64_t FLUID_TICK_BYTES = 136 + 60 + 80 + 140 + 92 + 144;

// Figures for one stock, filled in the child process and sent to the parent as one text line. The
// field order written in in_child must match the order read back there.
struct StockFigures {
  double fps = 0;
  double seconds = 0;
  uint64_t frames = 0;
  double bytes_per_frame = 0;
  uint64_t state_bytes = 0;
  uint64_t record_bytes = 0;
  uint64_t peak_kib = 0;  // the child's peak resident set above its start
  // Both start at 1, so a stock whose pool reports no counts still prints as perfectly balanced.
  double balance_low = 1, balance_high = 1;
  double sleeps_per_frame = 0;
  std::string bound;
  uint64_t checksum = 0;
};

std::string bound_of(const Arbeiter& pool) {
  return !pool.pinned() ? "none" : (pool.pinned_softly() ? "soft" : "hard");
}

// Must run after out.frames is set and right after the timed loop. The time is floored at 1e-9 s
// so fps stays finite. Balance and sleeps come from the pool's statistics since its last
// clear_statistics.
void finish(StockFigures& out, const Arbeiter& pool, Clock::time_point start) {
  out.seconds = std::max(seconds_since(start), 1e-9);
  out.fps = static_cast<double>(out.frames) / out.seconds;
  const std::vector<uint64_t> counts = pool.item_counts();
  const PoolBalance b = pool_balance(counts);
  out.balance_low = b.low;
  out.balance_high = b.high;
  out.sleeps_per_frame =
      static_cast<double>(pool.worker_sleeps() + pool.caller_sleeps()) / static_cast<double>(out.frames);
  out.bound = bound_of(pool);
}

StockFigures run_gravel(uint64_t threads, uint64_t frames) {
  StockFigures out;
  const WorkerPlan plan = plan_pool_workers();
  Kies k = fixture::gravel_bed(1.0f);
  auto pool = start_pool(threads, plan);
  // Warm-up frames take negative indices, from -GRAVEL_WARMUP_FRAMES up to -1, with the last
  // argument false. Measured frames then start at index 0 with true.
  for (int64_t f = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); f < 0; ++f) step_gravel_frame(k, *pool, f, false);
  // The roll is reset and the statistics cleared after the warm-up, so item counts and sleeps
  // cover only the measured frames.
  reset_gravel_roll(k);
  pool->clear_statistics();
  out.frames = frames;
  const Clock::time_point start = Clock::now();
  for (uint64_t f = 0; f < frames; ++f) step_gravel_frame(k, *pool, static_cast<int64_t>(f), true);
  finish(out, *pool, start);
  const uint64_t n = k.positions.size();
  // With 100,000 particles this gives 100,000 × 616 = 61.6 MB per frame.
  out.bytes_per_frame = static_cast<double>(n * (2 * GRAVEL_STEP_BYTES + GRAVEL_SPIN_BYTES));
  out.record_bytes = n * 2 * sizeof(Vec4);
  out.state_bytes = bytes_of(k.positions) + bytes_of(k.velocities) + bytes_of(k.predicted) + bytes_of(k.solved) +
                    bytes_of(k.drawn) + bytes_of(k.rotations) + grid_bytes(k.grid) +
                    k.path.samples.capacity() * sizeof(SlideSample);
  out.checksum = gravel_checksum(k);
  return out;
}

// Runs without warm-up. The live droplet count can change from tick to tick, so streamed bytes are
// averaged over droplet-ticks rather than taken from the final count.
StockFigures run_fluid(uint64_t threads, uint64_t ticks) {
  StockFigures out;
  const WorkerPlan plan = plan_pool_workers();
  Fluessigkeit f = podium_fluid_state(fixture::world(), 1.0f);
  auto pool = start_pool(threads, plan);
  pool->clear_statistics();
  out.frames = ticks;
  uint64_t droplet_ticks = 0;
  const Clock::time_point start = Clock::now();
  for (uint64_t i = 0; i < ticks; ++i) {
    step_fluid(f, *pool);
    droplet_ticks += f.alive;
  }
  finish(out, *pool, start);
  // For example, 359 ticks totalling 35,900,000 droplet-ticks give 100,000 × 652 = 65.2 MB per
  // tick.
  out.bytes_per_frame = static_cast<double>(droplet_ticks) * FLUID_TICK_BYTES / static_cast<double>(ticks);
  out.record_bytes = bytes_of(f.droplets);
  out.state_bytes = bytes_of(f.droplets) + bytes_of(f.relaxed) + grid_bytes(f.grid) + bytes_of(f.car.heights) +
                    bytes_of(f.spray_pattern);
  out.checksum = fluid_checksum(f);
  return out;
}

// Runs one stock in a child process and reads its figures back through a pipe.
StockFigures in_child(const std::function<StockFigures()>& run) {
  int fds[2];
  // A failed pipe ends the whole benchmark with status 1.
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The resident set is sampled before the run, so memory inherited from the parent at fork,
    // such as the shared world, is subtracted from the peak.
    const uint64_t before = status_kib("VmRSS:");
    StockFigures f = run();
    const uint64_t peak = status_kib("VmHWM:");
    // The difference is clamped at zero, because VmHWM can equal the starting resident set.
    f.peak_kib = peak > before ? peak - before : 0;
    std::ostringstream text;
    // Seventeen significant digits let each double be parsed back to the same value.
    text.precision(17);
    text << f.fps << ' ' << f.seconds << ' ' << f.frames << ' ' << f.bytes_per_frame << ' ' << f.state_bytes << ' '
         << f.record_bytes << ' ' << f.peak_kib << ' ' << f.balance_low << ' ' << f.balance_high << ' '
         << f.sleeps_per_frame << ' ' << f.bound << ' ' << f.checksum << '\n';
    const std::string s = text.str();
    ssize_t written = write(fds[1], s.data(), s.size());
    // _exit skips stdio flushing, so output the parent had buffered before the fork is not written
    // a second time by the child.
    _exit(written == static_cast<ssize_t>(s.size()) ? 0 : 1);
  }
  // The parent closes its own write end. Otherwise read would never see end of file once the child
  // exits.
  close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  // The child's exit status is not inspected. Fields missing from the text keep their default
  // values.
  waitpid(pid, &status, 0);
  StockFigures f;
  std::istringstream in(text);
  in >> f.fps >> f.seconds >> f.frames >> f.bytes_per_frame >> f.state_bytes >> f.record_bytes >> f.peak_kib >>
      f.balance_low >> f.balance_high >> f.sleeps_per_frame >> f.bound >> f.checksum;
  return f;
}

// Runs each thread count in its own child and prints one row per count. Efficiency is fps / (n ×
// one-thread fps): 50 frames/s on one thread and 160 on four give 160 / (4 × 50) = 0.80. main puts
// 1 first, so the baseline is known before any other row.
void stock_table(const char* name, const std::vector<uint64_t>& thread_counts, uint64_t physical_cores,
                 const std::function<StockFigures(uint64_t)>& run) {
  std::printf("\n%s\n", name);
  std::printf("%7s %10s %9s %10s %6s %13s %12s %11s %11s %16s\n", "threads", "frames/s", "s", "efficiency", "bound",
              "balance", "sleeps/frame", "MB/frame", "peak MB", "checksum");
  double rate_one = 0;
  std::string checksum_one;
  for (size_t row = 0; row < thread_counts.size(); ++row) {
    const uint64_t n = thread_counts[row];
    const StockFigures f = in_child([&] { return run(n); });
    if (n == 1) rate_one = f.fps;
    const double efficiency = rate_one > 0 ? f.fps / (static_cast<double>(n) * rate_one) : 0.0;
    // Sixteen hex digits plus the terminating NUL.
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(f.checksum));
    // The first row's checksum, from the one-thread run, is the reference that later rows are
    // compared against.
    if (checksum_one.empty()) checksum_one = checksum;
    std::printf("%7llu %10.2f %9.3f %10.3f %6s %6.3f-%6.3f %12.2f %11.1f %11.1f %16s%s%s\n",
                static_cast<unsigned long long>(n), f.fps, f.seconds, efficiency, f.bound.c_str(), f.balance_low,
                f.balance_high, f.sleeps_per_frame, f.bytes_per_frame / 1e6, static_cast<double>(f.peak_kib) / 1024.0,
                checksum, checksum == checksum_one ? "" : "  CHECKSUM DIFFERS",
                n == physical_cores && rate_one > 0
                    ? (efficiency >= 0.70 ? "  [target 0.70: met]" : "  [target 0.70: missed]")
                    : "");
    std::fflush(stdout);
    // The memory summary is printed once, from the last row's figures. Peak KiB × 1024 / 1e6 gives
    // MB.
    if (row + 1 == thread_counts.size()) {
      std::printf("state %.1f MB, particle records %.1f MB: %.2f x (peak resident %.1f MB: %.2f x)\n",
                  static_cast<double>(f.state_bytes) / 1e6, static_cast<double>(f.record_bytes) / 1e6,
                  static_cast<double>(f.state_bytes) / static_cast<double>(f.record_bytes),
                  static_cast<double>(f.peak_kib) * 1024.0 / 1e6,
                  static_cast<double>(f.peak_kib) * 1024.0 / static_cast<double>(f.record_bytes));
    }
  }
}

// Each repeat is timed as a whole, including any setup inside run, and the median of the repeats
// is returned.
template <class Run>
double median_seconds(int repeats, Run run) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point start = Clock::now();
    run();
    times.push_back(seconds_since(start));
  }
  return median(times);
}

// The keys of a droplet block like the fluid's: 93³ droplets 8 mm apart, as the key pass hashes them.
std::vector<Vec3> droplet_block() {
  std::vector<Vec3> points;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
  // The index walks x fastest, then y, then z. 93 × 93 = 8,649 points per layer, so 800,000 points
  // fill 92 whole layers plus part of a 93rd (93³ would be 804,357). The fixed seed 5 gives
  // identical jitter of ±2 mm on every run.
  for (uint32_t i = 0; i < 800'000; ++i) {
    points.push_back({68.0f + 0.008f * static_cast<float>(i % 93) + jitter(random),
                      8.0f + 0.008f * static_cast<float>(i / 93 % 93) + jitter(random),
                      22.0f + 0.008f * static_cast<float>(i / (93 * 93)) + jitter(random)});
  }
  return points;
}

void building_blocks(uint64_t all_threads) {
  std::printf("\nradix sort and grid build, 800,000 droplet keys (median of 15)\n");
  const std::vector<Vec3> points = droplet_block();
  std::vector<uint32_t> keys;
  // Keys use a 0.012 cell while points are 0.008 apart, so many neighbouring points share a key,
  // as in the fluid.
  for (const Vec3& p : points) keys.push_back(grid_key(cell_of(p, 0.012f)));
  std::vector<uint32_t> indices(keys.size());
  std::iota(indices.begin(), indices.end(), 0);

  // The baseline builds the (key, index) pairs inside the timed call, just as the radix runs copy
  // their inputs.
  const double stable = median_seconds(15, [&] {
    std::vector<std::pair<uint32_t, uint32_t>> pairs(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) pairs[i] = {keys[i], indices[i]};
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  });
  std::printf("%-34s %9.3f ms\n", "std::stable_sort", stable * 1e3);
  const WorkerPlan plan = plan_pool_workers();
  for (uint64_t n : {uint64_t{1}, all_threads}) {
    auto pool = start_pool(n, plan);
    SortScratch scratch;
    const double radix = median_seconds(15, [&] {
      // Fresh copies each repeat mean every sort starts from the same unsorted input. The scratch
      // object lives outside the lambda and is reused across repeats.
      std::vector<uint32_t> k = keys, v = indices;
      radix_sort_keys(scratch, *pool, k, v);
    });
    char label[64];
    std::snprintf(label, sizeof label, "radix_sort_keys, %llu threads", static_cast<unsigned long long>(n));
    // The 4× target is judged only on the all-threads row. If all_threads is 1, both rows use one
    // thread and the second carries the verdict.
    std::printf("%-34s %9.3f ms  %5.2f x std::stable_sort%s\n", label, radix * 1e3, stable / radix,
                n == all_threads ? (stable / radix >= 4.0 ? "  [target 4 x: met]" : "  [target 4 x: missed]") : "");
  }
  // The first pass has n = 1, so single is set before it is used, and that row prints 1.00 ×.
  double single = 0;
  for (uint64_t n : {uint64_t{1}, all_threads}) {
    auto pool = start_pool(n, plan);
    auto grid = std::make_unique<Gitter>();
    grid_resize(*grid, points.size());
    const double build = median_seconds(15, [&] {
      // Each repeat advances step, fills keys in parallel chunks [first, last) via parallel_for,
      // then sorts and builds the cell ranges.
      grid->step += 1;
      parallel_for(*pool, points.size(), [&](uint64_t first, uint64_t last) {
        for (uint64_t i = first; i < last; ++i) grid_key_pass(*grid, i, points[i], 0.012f);
      });
      grid_sort_and_ranges(*grid, *pool);
    });
    if (n == 1) single = build;
    char label[64];
    std::snprintf(label, sizeof label, "grid build, %llu threads", static_cast<unsigned long long>(n));
    std::printf("%-34s %9.3f ms  %5.2f x single-threaded\n", label, build * 1e3, single / build);
  }
}

// "1,2,8" gives {1, 2, 8}. An item that is not a number parses as 0.
std::vector<uint64_t> parse_list(const std::string& text) {
  std::vector<uint64_t> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::strtoull(item.c_str(), nullptr, 10));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parts;
  std::vector<uint64_t> thread_counts;
  uint64_t frames = 0;
  // --threads and --frames each consume the next argument. Any other word is taken as a part name,
  // but only "kies", "sieger" and "bausteine" select anything.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      thread_counts = parse_list(argv[++i]);
    } else if (arg == "--frames" && i + 1 < argc) {
      frames = std::strtoull(argv[++i], nullptr, 10);
    } else {
      parts.push_back(arg);
    }
  }
  if (parts.empty()) parts = {"kies", "sieger", "bausteine"};
  auto wanted = [&](const char* part) { return std::find(parts.begin(), parts.end(), part) != parts.end(); };

  const std::vector<PlanClass> classes = plan_physics_threads();
  uint64_t physical_cores = 0;
  // Each class adds at most as many cores as it has processors, so a class listing 4 cores but 2
  // processors adds 2.
  for (const PlanClass& c : classes) physical_cores += std::min<uint64_t>(c.cores, c.processors.size());
  const uint64_t all = flatten_plan(classes).size();
  if (thread_counts.empty()) {
    // Doubling up to the processor count, then the count itself: 12 processors give 1, 2, 4, 8,
    // 12, and 1 processor gives just 1.
    for (uint64_t n = 1; n < all; n *= 2) thread_counts.push_back(n);
    thread_counts.push_back(all);
  }
  // One thread is forced to the front because efficiency and the checksum reference come from the
  // first row. "--threads 2,1" becomes 1, 2, 1.
  if (thread_counts.front() != 1) thread_counts.insert(thread_counts.begin(), 1);
  fixture::world();  // built here, so the stocks' children start with it and count only themselves
  std::printf("worker plan: %llu processors, %llu physical cores; load average before: %s\n",
              static_cast<unsigned long long>(all), static_cast<unsigned long long>(physical_cores),
              load_average().c_str());

  if (wanted("kies")) {
    // A --frames of 0, or its absence, keeps the scenes' own frame count.
    const uint64_t n = frames != 0 ? frames : GRAVEL_MEASURED_FRAMES;
    stock_table("gravel stock (kiesbett), full size", thread_counts, physical_cores,
                [n](uint64_t threads) { return run_gravel(threads, n); });
  }
  if (wanted("sieger")) {
    const uint64_t n = frames != 0 ? frames : FLUID_MEASURED_TICKS;
    stock_table("fluid stock (sieger), full size", thread_counts, physical_cores,
                [n](uint64_t threads) { return run_fluid(threads, n); });
  }
  if (wanted("bausteine")) building_blocks(all);
  std::printf("\nload average after: %s\n", load_average().c_str());
  return 0;
}
