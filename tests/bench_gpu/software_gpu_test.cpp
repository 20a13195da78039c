// Runs the kernels' WGSL on Mesa's software Vulkan device (admitted for tests only).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstring>
#include <sstream>

#include "bench/gpu/adapter_list.h"
#include "bench/gpu/discovery.h"
#include "bench/gpu/gpu_part.h"
#include "bench/gpu/kernel_table.h"
#include "bench/gpu/kernel_work.h"
#include "bench/gpu/link.h"
#include "bench/gpu/scaffolding.h"
#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

class SoftwareGpu : public ::testing::Test {
 protected:
  // The library path comes from the build. The environment variable admits the software device,
  // which discovery otherwise leaves out.
  void SetUp() override {
    set_webgpu_library_path(QUORVALEN_WEBGPU_LIBRARY);
    setenv("QUORVALEN_TEST_SOFTWARE_GPU", "1", 1);
  }
  // Unset here so that later tests in the process see no software card.
  void TearDown() override { unsetenv("QUORVALEN_TEST_SOFTWARE_GPU"); }

  std::vector<LaborKarte> discover(std::vector<std::string>& notes) {
    auto instance = gpu::Instance::create();
    EXPECT_TRUE(instance.ok()) << instance.fehler();
    if (!instance.ok()) return {};
    return discover_gpu_adapters(*instance, BACKEND_VULKAN, false, notes);
  }
};

TEST_F(SoftwareGpu, DiscoveryProbesTheCardAndNamesItsBackend) {
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  // Exactly the software card is found. It is probed, gets a device and suffix number 0, and
  // discovery writes two notes: the backend and the order after probing.
  ASSERT_EQ(cards.size(), 1u);
  const LaborKarte& card = cards[0];
  EXPECT_EQ(card.name.rfind("llvmpipe", 0), 0u) << card.name;
  ASSERT_TRUE(card.probe.has_value());
  EXPECT_GT(*card.probe, 0);
  EXPECT_TRUE(card.device);
  EXPECT_EQ(card.suffix_number, 0u);
  EXPECT_EQ(card.backend, BACKEND_VULKAN);
  EXPECT_GE(card.workgroup_size, 32u);
  EXPECT_EQ(card.description.rfind("Shader-Modell Sm5, Arbeitsgruppe bis ", 0), 0u) << card.description;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "  Backend: vulkan");
  EXPECT_EQ(notes[1].rfind("  Reihenfolge nach Probelauf: llvmpipe", 0), 0u) << notes[1];

  std::ostringstream list;
  run_adapter_list(list);
  // The adapter list prints tab-separated lines, one for the backend and one per card.
  EXPECT_EQ(list.str(), "backend\tvulkan\nkarte\t" + card.name + "\n");
}

TEST_F(SoftwareGpu, WithoutTheTestVariableTheSoftwareCardIsNoCard) {
  unsetenv("QUORVALEN_TEST_SOFTWARE_GPU");
  std::vector<std::string> notes;
  EXPECT_TRUE(discover(notes).empty());
  EXPECT_TRUE(notes.empty());
  std::ostringstream list;
  run_adapter_list(list);
  // With no card, the backend column holds a dash.
  EXPECT_EQ(list.str(), "backend\t-\n");
}

TEST_F(SoftwareGpu, DriverErrorsRaiseTheCardsFlagUntilCleared) {
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  ASSERT_EQ(cards.size(), 1u);
  const LaborKarte& card = cards[0];
  EXPECT_FALSE(card.device_error->load());
  testing::internal::CaptureStderr();
  // The injected validation error sets the card's flag and prints its message to stderr, which is
  // captured so the text can be checked.
  wgpu().wgpuDeviceInjectError(card.device->get(), WGPUErrorType_Validation, gpu::view("kaputt"));
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(card.device_error->load());
  EXPECT_NE(printed.find("  GPU-Fehler: kaputt\n"), std::string::npos) << printed;
  // The flag stays raised until cleared by hand, and an empty copy submission afterwards leaves it
  // down.
  card.device_error->store(false);
  submit_kernel_work(KernelWork(CopyWork{}), card, 0);  // an empty submission is no error
  EXPECT_FALSE(card.device_error->load());
}

// Data larger than any address space: the library cannot allocate its mapping.
TEST_F(SoftwareGpu, AKernelWhoseDataCannotBeAllocatedFailsWithTheReason) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers end the process on an allocation this large instead of failing it";
#endif
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  ASSERT_EQ(cards.size(), 1u);
  const LaborKarte& card = cards[0];
  testing::internal::CaptureStderr();
  // 2^62 bytes of data cannot be allocated, and the error names the buffer "daten". The captured
  // stderr is discarded so library messages stay out of the test output.
  auto kernel = build_compute_kernel(*card.device, card.workgroup_size, kernel_text("shaders/gpu_mem_linear.wgsl"), 1,
                                     UniformP{}, uint64_t{1} << 62);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(kernel.ok());
  EXPECT_NE(kernel.fehler().find("\"daten\""), std::string::npos) << kernel.fehler();
}

TEST_F(SoftwareGpu, AGpuKernelReportsOneRatePerSegment) {
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  ASSERT_EQ(cards.size(), 1u);
  const LaborKarte& card = cards[0];
  auto kernel = GPU_KERNELS[0].factory(card, GPU_KERNELS[0]);
  ASSERT_TRUE(kernel.ok()) << kernel.fehler();
  Kern& k = **kernel;
  EXPECT_EQ(k.name(), "gpu_fp32");
  EXPECT_EQ(k.unit(), "flops_s");
  // mad_max and range_max are fixed per kernel, 0.08 and 0.2 for fp32.
  EXPECT_EQ(k.mad_max(), 0.08);
  EXPECT_EQ(k.range_max(), 0.2);
  CoreParams params = k.params();
  ASSERT_TRUE(params.variant.has_value());
  EXPECT_EQ(params.variant->rfind("fma8x", 0), 0u);
  EXPECT_TRUE(params.variant->ends_with("@vulkan"));
  // The reported thread count is the workgroup size times the workgroup count, capped at 1024
  // groups. With 256 threads and at least 1024 groups that is 262144.
  EXPECT_EQ(params.threads, card.workgroup_size * std::min(card.limits.maxComputeWorkgroupsPerDimension, 1024u));
  // Zero segments asks for one value over the whole time, while three segments yield three rates.
  std::vector<double> whole = k.run(std::chrono::milliseconds(60), 0);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_GT(whole[0], 0);
  std::vector<double> segments = k.run(std::chrono::milliseconds(60), 3);
  ASSERT_EQ(segments.size(), 3u);
  for (double v : segments) EXPECT_GT(v, 0);
}

TEST_F(SoftwareGpu, RasterFillsTheWholeRowWithTheShadersColour) {
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  ASSERT_EQ(cards.size(), 1u);
  auto kernel = build_raster_kernel(*cards[0].device, cards[0].workgroup_size, 1);
  ASSERT_TRUE(kernel.ok()) << kernel.fehler();
  EXPECT_EQ(kernel->variant, "1920x1080_1tri");
  // 1920 x 1080 = 2073600 pixels per pass.
  EXPECT_EQ(kernel->pixels_per_pass, 2073600.0);
  KernelWork work = std::move(*kernel);
  // check_kernel_output fails before any drawing, and also after a submission with zero passes,
  // which only clears the target.
  EXPECT_FALSE(check_kernel_output(work, cards[0])) << "nothing drawn yet";
  submit_kernel_work(work, cards[0], 0);  // the clearing pass alone
  EXPECT_FALSE(check_kernel_output(work, cards[0])) << "only cleared";
  submit_kernel_work(work, cards[0], 1);
  auto row = read_target_row(std::get<RasterKernel>(work), *cards[0].device);
  ASSERT_TRUE(row.has_value());
  size_t drawn = 0;
  // Each pixel is four bytes, and a pixel counts as drawn when any colour channel is non-zero; all
  // 1920 pixels of the row must be drawn.
  for (size_t at = 0; at < row->size(); at += 4)
    drawn += ((*row)[at] != 0 || (*row)[at + 1] != 0 || (*row)[at + 2] != 0);
  EXPECT_EQ(drawn, 1920u);
  // Pixel (0, 0): c = fract(v / 1000) + 0.25 with v about 1.50035.
  EXPECT_NEAR((*row)[0], 64, 1);
  EXPECT_NEAR((*row)[1], 191, 1);
  EXPECT_NEAR((*row)[2], 128, 1);
  EXPECT_EQ((*row)[3], 255);
  EXPECT_TRUE(check_kernel_output(work, cards[0]));
}

TEST_F(SoftwareGpu, LinkCopyCarriesThePatternAndAnUncopiedTargetFails) {
  std::vector<std::string> notes;
  std::vector<LaborKarte> cards = discover(notes);
  ASSERT_EQ(cards.size(), 1u);
  const gpu::Device& device = *cards[0].device;
  CopyWork work;
  work.size = 65536;
  // The source holds the fill pattern and the target is mappable host memory, so the copy can be
  // read back directly.
  work.source = make_link_buffer(device, work.size, WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst);
  work.target = device.create_buffer("im-hauptspeicher", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, work.size);
  work.target_mappable = true;
  // Before any copy the target lacks the pattern, so the check fails.
  EXPECT_FALSE(check_copy_target(work, cards[0]));
  submit_copy_work(work, cards[0], 1);
  auto bytes = device.read_mapped(work.target.get(), 0, 8192);
  ASSERT_TRUE(bytes.has_value());
  // 8192 bytes hold 2048 floats, two full periods of the pattern; for example, float 1025 is 1 *
  // 0.25 + 1.0 = 1.25.
  for (size_t i = 0; i < 2048; ++i) {
    float value;
    std::memcpy(&value, bytes->data() + 4 * i, 4);
    ASSERT_EQ(value, static_cast<float>(i % 1024) * 0.25f + 1.0f) << i;
  }
  EXPECT_TRUE(check_copy_target(work, cards[0]));
}

TEST_F(SoftwareGpu, GpuPartMeasuresEveryKernelIntoTheRun) {
  // Clears diagnostics left by earlier tests, since dropped link rows land there.
  DIAGNOSTICS.take();
  quorvalen::Run run;
  Gpu entry;
  entry.model_raw = "llvmpipe";
  run.hardware.gpu.push_back(entry);
  Geruest quick;
  quick.wiederholungen = 1;
  // Two segments of 100 ms after a 50 ms warm-up keep the whole part short.
  quick.abschnitte = 2;
  quick.nachmessen = 0;
  quick.dauer = std::chrono::milliseconds(100);
  quick.aufwaermen = std::chrono::milliseconds(50);
  std::vector<std::string> log;
  // run_gpu_part discovers the cards itself, here the software card, and ties it to the "llvmpipe"
  // entry.
  run_gpu_part(run, quick, [&](const std::string& line) { log.push_back(line); });

  std::vector<std::string> cores;
  for (const CoreResult& r : run.results) {
    cores.push_back(r.core);
    EXPECT_GT(r.median, 0) << r.core;
    ASSERT_TRUE(r.params.variant.has_value()) << r.core;
    EXPECT_TRUE(r.params.variant->ends_with("@vulkan")) << r.core << " " << *r.params.variant;
  }
  std::string joined;
  for (const std::string& line : log) joined += line + "\n";
  // Both link directions copy within the same memory here; on a busy machine one may come out
  // more than four times the other, and the link check then drops the larger and says so.
  std::vector<std::string> expected = {"gpu_fp32_fma",   "gpu_mem_linear",  "gpu_mem_scattered", "gpu_q4_matvec",
                                       "gpu_atomic_add", "gpu_raster_fill", "gpu_link_h2d",      "gpu_link_d2h"};
  for (const char* link : {"gpu_link_h2d", "gpu_link_d2h"}) {
    if (joined.find(std::string(link) + " faellt weg: ") != std::string::npos) std::erase(expected, link);
  }
  // At most one link direction may be dropped; losing both fails the test.
  EXPECT_GE(expected.size(), 7u) << joined;
  EXPECT_EQ(cores, expected) << joined;
  EXPECT_EQ(run.system.gpu_backend, "vulkan");
  EXPECT_EQ(run.system.gpu_compiler, "spirv");
  EXPECT_TRUE(run.hardware.gpu[0].measured);
  EXPECT_EQ(run.hardware.gpu[0].suffix, "");
  // No row may be dropped for any other reason, since that would mark the run partial.
  EXPECT_TRUE(std::find(run.flags.begin(), run.flags.end(), "partial") == run.flags.end()) << joined;
}

}  // namespace
}  // namespace quorvalen
