/*
 * Checks the GPU kernels' helpers and refusals without touching a device. It covers placeholder
 * filling and variant naming for kernel text, the repeating fill pattern, buffer sizes derived
 * from a card's limits, and the factories' refusals on a LaborKarte whose limits rule a kernel
 * out. Each refusal is compared as its full text, so changing a message means changing its test.
 */
#include <gtest/gtest.h>

#include "bench/gpu/compute_kernels.h"
#include "bench/gpu/kernel_table.h"
#include "bench/gpu/link.h"
#include "bench/gpu/raster.h"
#include "bench/gpu/scaffolding.h"

namespace quorvalen {
namespace {

constexpr uint64_t MIB = 1024 * 1024;

TEST(KernelText, PlaceholdersAndVariantNames) {
  // fill_workgroup_size replaces every placeholder, as the two in the second case show. It leaves
  // other text alone and passes zero through unchanged.
  EXPECT_EQ(fill_workgroup_size("no placeholder", 64), "no placeholder");
  EXPECT_EQ(fill_workgroup_size("@workgroup_size({WORKGROUP}) {WORKGROUP}u", 256), "@workgroup_size(256) 256u");
  EXPECT_EQ(fill_workgroup_size("{WORKGROUP}", 0), "0");
  EXPECT_EQ(variant_with_backend("fma8x4096", BACKEND_DX12), "fma8x4096@dx12");
  EXPECT_EQ(variant_with_backend(std::nullopt, BACKEND_VULKAN), "vulkan");
  // The pattern repeats every 1024 indices: index 1023 gives 1023 * 0.25 + 1.0 = 256.75, and index
  // 1024 starts over at 1.0.
  EXPECT_EQ(daten_pattern(0), 1.0f);
  EXPECT_EQ(daten_pattern(1023), 256.75f);
  EXPECT_EQ(daten_pattern(1024), 1.0f);  // a daten buffer of 4100 bytes ends on 1.0 again
  for (const char* shader : {"shaders/gpu_fp32.wgsl", "shaders/gpu_mem_linear.wgsl", "shaders/gpu_mem_scattered.wgsl",
                             "shaders/gpu_atomic.wgsl", "shaders/gpu_q4.wgsl", "shaders/gpu_raster.wgsl"})
    EXPECT_FALSE(kernel_text(shader).empty()) << shader;
}

TEST(KernelSizes, MemoryAndLinkBuffersFollowTheCardsLimits) {
  auto limits = [](uint64_t bound) {
    WGPULimits l{};
    l.maxStorageBufferBindingSize = bound;
    l.maxBufferSize = bound;
    return l;
  };
  // A bound of 300 MiB yields 256 MiB and 100 MiB yields 64 MiB, so the size steps down below the
  // bound rather than taking all of it. 64 MiB is the smallest size accepted.
  EXPECT_EQ(memory_kernel_data_size(limits(300 * MIB)).wert_oder(0), 256 * MIB);
  EXPECT_EQ(memory_kernel_data_size(limits(100 * MIB)).wert_oder(0), 64 * MIB);
  auto small = memory_kernel_data_size(limits(60 * MIB));
  ASSERT_FALSE(small.ok());
  EXPECT_EQ(small.fehler(),
            "die Karte bindet hoechstens 60 MB an einen Speicherpuffer; unter 64 MB waere gemessen, "
            "wie schnell ihr Cache ist, und nicht ihr Speicher");

  // Link copies are capped at 64 MiB and otherwise take the bound itself, rounded down to whole
  // words. Below 8 MB the size is refused.
  EXPECT_EQ(link_copy_size(limits(256 * MIB)).wert_oder(0), 64 * MIB);
  EXPECT_EQ(link_copy_size(limits(40 * MIB)).wert_oder(0), 40 * MIB);
  EXPECT_EQ(link_copy_size(limits(40 * MIB + 3)).wert_oder(0), 40 * MIB);  // whole words only
  auto tiny = link_copy_size(limits(7 * MIB));
  ASSERT_FALSE(tiny.ok());
  EXPECT_EQ(tiny.fehler(),
            "die Karte nimmt hoechstens 7 MB in einen Puffer; unter 8 MB waere gemessen, wie schnell "
            "der Treiber einen Kopierbefehl absetzt, nicht die Anbindung");
}

// A card whose limits rule a kernel out; no device is needed to refuse.
TEST(KernelFactories, RefuseCardsThatCannotRunThem) {
  LaborKarte card;
  card.workgroup_size = 256;
  card.limits.maxStorageBuffersPerShaderStage = 1;
  card.limits.maxTextureDimension2D = 1919;
  card.limits.maxColorAttachments = 8;
  card.limits.maxBufferSize = 256 * MIB;
  card.limits.maxStorageBufferBindingSize = 128 * MIB;
  // Indices 1, 3 and 5 are the memory, q4 and raster rows. The buffer limits set above are ample,
  // so for the first two only the storage-buffer count fails.
  const GpuKernelRow& mem = GPU_KERNELS[1];
  const GpuKernelRow& q4 = GPU_KERNELS[3];
  const GpuKernelRow& raster = GPU_KERNELS[5];
  EXPECT_EQ(mem.factory(card, mem).fehler(), "der Kern braucht 2 Speicherpuffer je Stufe, die Karte bietet 1");
  EXPECT_EQ(q4.factory(card, q4).fehler(), "der Kern braucht 2 Speicherpuffer je Stufe, die Karte bietet 1");
  EXPECT_EQ(raster.factory(card, raster).fehler(),
            "die Karte nimmt Texturen bis 1919 Pixel Kantenlaenge an, das Ziel ist 1920 breit");
  // Lifting the texture limit lets the raster factory get past the width check to the
  // colour-target check, so each message is tested with one fault at a time.
  card.limits.maxTextureDimension2D = 16384;
  card.limits.maxColorAttachments = 0;
  EXPECT_EQ(raster.factory(card, raster).fehler(), "die Karte meldet kein Farbziel fuer einen Zeichendurchgang");
  card.capability_flags = 0;
  EXPECT_EQ(GPU_KERNELS[0].factory(card, GPU_KERNELS[0]).fehler(), "die Karte meldet keine Rechen-Shader");
}

}  // namespace
}  // namespace quorvalen
