// The CPU kernels through the Kern interface: what they report and that they really measure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/branch.h"
#include "bench/cpu/compress.h"
#include "bench/cpu/compress_input.h"
#include "bench/cpu/cpu_features.h"
#include "bench/cpu/cpu_kernels.h"
#include "bench/cpu/crypto.h"
#include "bench/cpu/fp_simd.h"
#include "bench/cpu/int_scalar.h"
#include "bench/cpu/memory_bandwidth.h"
#include "bench/cpu/memory_latency.h"
#include "fixture_topology.h"

namespace quorvalen {
namespace {

using std::chrono::milliseconds;

// Features hidden for one test only.
class HiddenFeatures {
 public:
  // Hides the features for one scope; the destructor shows every feature again, even when a loop
  // iteration ends early through `continue`.
  explicit HiddenFeatures(uint32_t hidden) { hide_cpu_features_for_test(hidden); }
  ~HiddenFeatures() { hide_cpu_features_for_test(0); }
};

// No L3 known: the memory kernels take their minimum sizes.
const CpuTopology SMALL{fixture_group("alle", {0x1, 0x2})};

TEST(CpuKernels, TableOrderAndWhatEachReports) {
  struct Expected {
    std::string_view unit;
    std::optional<std::string> variant;
    std::optional<uint64_t> working_set_kb;
    bool higher_is_better;
    std::optional<double> mad_max;
  };
  const std::vector<Expected> expected{
      {"ops_s", "splitmix64", std::nullopt, true, std::nullopt},
      {"flops_s", std::nullopt, std::nullopt, true, std::nullopt},  // variant by width, below
      {"ops_s", "dispatch8", 8192, true, std::nullopt},
      {"bytes_s", "aes128-ni", std::nullopt, true, std::nullopt},
      {"bytes_s", "deflate6", 1024, true, std::nullopt},
      {"bytes_s", "stream4", 131072 * 3, true, 0.08},
      {"ns", "pointer-chase", 262144, false, 0.08},
  };
  const std::vector<std::string_view> names{"cpu_int_scalar", "cpu_fp_simd", "cpu_branch", "cpu_crypto",
                                            "cpu_compress",   "cpu_mem_bw",  "cpu_mem_lat"};
  // Rows are checked by index, so `expected[i]` and `names[i]` must follow the table's order.
  ASSERT_EQ(CPU_KERNELS.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const CpuKernelRow& row = CPU_KERNELS[i];
    EXPECT_EQ(row.name, names[i]);
    // The name is checked even for crypto, but its kernel is built only where AES exists.
    if (row.name == "cpu_crypto" && !has_aes()) continue;
    KernBox kern = row.single_thread(SMALL);
    ASSERT_TRUE(kern) << row.name;
    EXPECT_EQ(kern->name(), row.name);
    EXPECT_EQ(kern->unit(), expected[i].unit);
    CoreParams p = kern->params();
    EXPECT_EQ(p.threads, 1u);
    if (expected[i].variant) {
      EXPECT_EQ(p.variant, expected[i].variant) << row.name;
    }
    EXPECT_EQ(p.working_set_kb, expected[i].working_set_kb) << row.name;
    EXPECT_EQ(kern->higher_is_better(), expected[i].higher_is_better);
    EXPECT_EQ(kern->mad_max(), expected[i].mad_max);
    // A range limit of 0.12 exists exactly for the kernels with a MAD limit, the two memory
    // kernels.
    EXPECT_EQ(kern->range_max(), expected[i].mad_max ? std::optional<double>(0.12) : std::nullopt);
    // One second over 10 segments gives 0.1 s per segment; with no segments there is no segment
    // length.
    EXPECT_EQ(kern->segment_s(std::chrono::seconds(1), 10), 0.1);
    EXPECT_EQ(kern->segment_s(std::chrono::seconds(1), 0), std::nullopt);
  }
}

TEST(CpuKernels, EveryKernelMeasuresSomething) {
  for (const CpuKernelRow& row : CPU_KERNELS) {
    KernBox kern = row.single_thread(SMALL);
    if (!kern) continue;  // crypto without AES
    // Two segments of 20 ms should give two positive values from every buildable kernel.
    std::vector<double> values = kern->run(milliseconds(20), 2);
    ASSERT_EQ(values.size(), 2u) << row.name;
    for (double v : values) EXPECT_GT(v, 0) << row.name;
  }
}

TEST(FpSimd, WidthFollowsTheProcessorFeatures) {
  struct Case {
    uint32_t hidden;
    std::string variant;
    uint32_t bits;
  };
  // Hiding AVX-512F and FMA drops to SSE2 even though AVX2 is present, because the 256-bit variant
  // needs both AVX2 and FMA.
  for (const Case& c : std::vector<Case>{
           {CPU_FEATURE_AVX512F | CPU_FEATURE_AVX2 | CPU_FEATURE_FMA, "sse2", 128},
           {CPU_FEATURE_AVX512F | CPU_FEATURE_FMA, "sse2", 128},  // AVX2 without FMA
           {CPU_FEATURE_AVX512F, "avx2fma", 256},
           {0, "avx512f", 512},
       }) {
    HiddenFeatures hide(c.hidden);
    // A width the processor really lacks cannot be tested, so that case is skipped.
    if (c.variant == "avx512f" && !has_avx512f()) continue;
    if (c.variant == "avx2fma" && !has_avx2_fma()) continue;
    KernBox kern = new_fp_simd_kernel();
    EXPECT_EQ(kern->params().variant, c.variant);
    EXPECT_EQ(kern->params().simd_bits, c.bits);
    // Every width really runs here, whatever the processor offers beyond it.
    auto& fp = static_cast<FpSimdKern&>(*kern);
    kern->run(milliseconds(5), 1);
    // After a run the start value is lanes × 8 accumulators × 0.5, e.g. 128 / 32 × 8 × 0.5 = 16.
    EXPECT_FLOAT_EQ(fp.start(), static_cast<float>(c.bits / 32 * 8) * 0.5f);
  }
}

TEST(Crypto, NoKernelWithoutAesSingleOrMultiThread) {
  HiddenFeatures hide(CPU_FEATURE_AES);
  EXPECT_EQ(new_crypto_kernel(), nullptr);
  // The multi-thread row refuses as well, even with a valid two-thread plan.
  ThreadPlan plan = plan_thread_placement(2, SMALL);
  EXPECT_EQ(cpu_kernel_row("cpu_crypto").multi_thread(plan), nullptr);
}

TEST(Crypto, BlockCarriesOverBetweenRuns) {
  if (!has_aes()) GTEST_SKIP() << "no AES instructions";
  AesBlock key{};
  AesBlock block;
  block.fill(0x5A);
  CryptoKern kern(key, block);
  // A zero duration runs exactly one batch per segment.
  kern.run(Dauer::zero(), 1);
  EXPECT_EQ(kern.block(), aes_lanes(key, block));
  kern.run(Dauer::zero(), 1);
  // The second run continues from the first run's output block instead of the starting block.
  EXPECT_EQ(kern.block(), aes_lanes(key, aes_lanes(key, block)));
}

TEST(Branch, WindowWrapsAtTheEndOfTheData) {
  KernBox kern = new_branch_kernel();
  auto& branch = static_cast<BranchKern&>(*kern);
  // 8388608 - 8372224 = 16384 bytes, one window. After it the position sits at the data's end; the
  // next run wraps to the start and ends after one window.
  branch.set_position(8372224);  // the last whole window
  // A zero duration runs exactly one batch per segment.
  branch.run(Dauer::zero(), 1);
  EXPECT_EQ(branch.position(), 8388608u);
  branch.run(Dauer::zero(), 1);
  EXPECT_EQ(branch.position(), 16384u);
}

TEST(IntScalar, ZeroDurationRunsNoBatch) {
  IntScalarKern kern(7);
  // With zero duration the kernel returns three zero values, one per segment.
  EXPECT_EQ(kern.run(Dauer::zero(), 3), std::vector<double>(3, 0.0));
}

TEST(BatchSegments, SegmentRules) {
  int batches = 0;
  auto one = [&] {
    ++batches;
    return 1.0;
  };
  // No segments: one value over the whole duration.
  EXPECT_EQ(run_batch_segments(milliseconds(5), 0, one).size(), 1u);
  // A zero duration still runs one batch per segment.
  batches = 0;
  EXPECT_EQ(run_batch_segments(Dauer::zero(), 4, one).size(), 4u);
  EXPECT_EQ(batches, 4);
  // A batch longer than its segment ends the segment after that one batch.
  batches = 0;
  // 2 ms over 2 segments is 1 ms each; every 5 ms batch overruns its segment, so exactly two
  // batches run.
  run_batch_segments(milliseconds(2), 2, [&] {
    ++batches;
    std::this_thread::sleep_for(milliseconds(5));
    return 1.0;
  });
  EXPECT_EQ(batches, 2);
}

TEST(Compress, OutputIsRawDeflateOfTheInput) {
  KernBox kern = new_compress_kernel();
  ASSERT_TRUE(kern);
  std::vector<double> values = kern->run(Dauer::zero(), 1);
  auto& compress = static_cast<CompressKern&>(*kern);
  ASSERT_GT(compress.last_output_bytes(), 0u);
  EXPECT_LT(compress.last_output_bytes(), COMPRESS_INPUT_BYTES);
  // One byte more than the input, so output beyond the input size would show in `total_out`
  // instead of stopping the inflate.
  std::vector<uint8_t> restored(COMPRESS_INPUT_BYTES + 1);
  z_stream inflater{};
  // Window bits of -15 select raw deflate with no zlib header or checksum.
  ASSERT_EQ(inflateInit2(&inflater, -15), Z_OK);
  inflater.next_in = const_cast<uint8_t*>(compress.output());
  inflater.avail_in = static_cast<uInt>(compress.last_output_bytes());
  inflater.next_out = restored.data();
  inflater.avail_out = static_cast<uInt>(restored.size());
  EXPECT_EQ(inflate(&inflater, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(inflater.total_out, COMPRESS_INPUT_BYTES);
  inflateEnd(&inflater);
  EXPECT_EQ(std::memcmp(restored.data(), make_compress_input().get(), COMPRESS_INPUT_BYTES), 0);
}

TEST(MemoryKernels, LatencyWalksOnFromRunToRun) {
  KernBox lat = new_mem_lat_kernel(SMALL);
  ASSERT_TRUE(lat);
  auto& chase = static_cast<MemLatKern&>(*lat);
  // Each run walks on from where the previous one stopped, so the position moves after every run.
  lat->run(Dauer::zero(), 1);
  uint64_t after_one = chase.position();
  EXPECT_NE(after_one, 0u);
  lat->run(Dauer::zero(), 1);
  EXPECT_NE(chase.position(), after_one);
}

}  // namespace
}  // namespace quorvalen
