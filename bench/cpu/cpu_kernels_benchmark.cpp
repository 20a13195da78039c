// Google Benchmark timings of the CPU kernels' inner steps, one batch per iteration.
// Not a test: run by hand to see what a change costs.
#include <benchmark/benchmark.h>

#include "bench/cpu/aes_lanes.h"
#include "bench/cpu/branch_walk.h"
#include "bench/cpu/chase_chain.h"
#include "bench/cpu/compress.h"
#include "bench/cpu/compress_input.h"
#include "bench/cpu/cpu_features.h"
#include "bench/cpu/fma_chains.h"
#include "bench/cpu/int_scalar_chain.h"
#include "bench/cpu/stream_pass.h"

namespace quorvalen {
namespace {

// Each iteration feeds the previous result back into splitmix_chain, so the calls form one
// dependent chain; items are counted as INT_SCALAR_STEPS per iteration.
void splitmix(benchmark::State& state) {
  uint64_t x = 1;
  for (auto _ : state) benchmark::DoNotOptimize(x = splitmix_chain(x));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * INT_SCALAR_STEPS));
}
BENCHMARK(splitmix);

void branch(benchmark::State& state) {
  auto data = make_branch_data();
  uint64_t hash = 1, position = 0;
  for (auto _ : state) {
    // The window starts over at 0 whenever the next one would run past the data, so each call gets
    // exactly BRANCH_WINDOW_BYTES bytes that lie inside the buffer.
    if (position + BRANCH_WINDOW_BYTES > BRANCH_DATA_BYTES) position = 0;
    benchmark::DoNotOptimize(hash = branch_walk(hash, {data.get() + position, BRANCH_WINDOW_BYTES}));
    position += BRANCH_WINDOW_BYTES;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BRANCH_WINDOW_BYTES));
}
BENCHMARK(branch);

// CHAINS is the chain function and LANES the floats per vector; the flops counter is iterations ×
// 2 × 8 × FMA_STEPS × LANES, and kIsRate reports it per second.
template <float (*CHAINS)(float), int LANES>
void fma(benchmark::State& state) {
  float x = 1.0f;
  for (auto _ : state) benchmark::DoNotOptimize(x = CHAINS(x));
  state.counters["flops"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 * 8 * FMA_STEPS * LANES,
                                               benchmark::Counter::kIsRate);
}
// The SSE2 variant runs with 4 lanes and has no feature check.
BENCHMARK(fma<mul_add_chains_sse2, 4>)->Name("fma_sse2");

void fma_avx2(benchmark::State& state) {
  // SkipWithError returns before the timing loop starts, so a machine without the feature reports
  // an error row instead of figures.
  if (!has_avx2_fma()) return state.SkipWithError("no AVX2/FMA");
  fma<fma_chains_avx2, 8>(state);
}
BENCHMARK(fma_avx2);

void fma_avx512(benchmark::State& state) {
  if (!has_avx512f()) return state.SkipWithError("no AVX-512F");
  fma<fma_chains_avx512, 16>(state);
}
BENCHMARK(fma_avx512);

void aes(benchmark::State& state) {
  if (!has_aes()) return state.SkipWithError("no AES");
  AesBlock key{}, block{};
  for (auto _ : state) benchmark::DoNotOptimize(block = aes_lanes(key, block));
  // Each iteration counts AES_LANES × AES_ROUNDS_PER_LANE blocks of 16 bytes, the AES block size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * AES_LANES * AES_ROUNDS_PER_LANE * 16));
}
BENCHMARK(aes);

void deflate6(benchmark::State& state) {
  KernBox kern = new_compress_kernel();
  // One kernel run per iteration, counted as one full COMPRESS_INPUT_BYTES input.
  for (auto _ : state) benchmark::DoNotOptimize(kern->run(Dauer::zero(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COMPRESS_INPUT_BYTES));
}
BENCHMARK(deflate6)->Unit(benchmark::kMillisecond);

void stream(benchmark::State& state) {
  // n is 16,777,216 doubles, so each of the three arrays takes 128 MiB; ClobberMemory keeps the
  // pass's stores from being dropped.
  const uint64_t n = 128ULL * 1024 * 1024 / 8;
  std::vector<double> a(n, 1.0), b(n, 2.0), c(n, 0.0);
  for (auto _ : state) {
    stream_pass(a.data(), b.data(), c.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * STREAM_BYTES_PER_ELEMENT));
}
BENCHMARK(stream)->Unit(benchmark::kMillisecond);

void chase(benchmark::State& state) {
  // The chain spans 256 MiB, and line carries over between iterations, so each step continues
  // where the last one stopped.
  auto chain = build_chase_chain(256ULL * 1024 * 1024);
  uint64_t line = 0;
  for (auto _ : state) benchmark::DoNotOptimize(line = chase_pointers(*chain, line));
  // Reads per second; 1e9 divided by it is the latency in nanoseconds.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CHAIN_READS_PER_STEP));
}
BENCHMARK(chase);

}  // namespace
}  // namespace quorvalen

BENCHMARK_MAIN();
