// Mip chains in linear light, and the sRGB texture that carries them on the GPU.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "plattform/webgpu/gpu.h"
#include "szenen/wagen/textur.h"

namespace quorvalen {
namespace {

std::vector<std::uint8_t> grey_pixels(std::initializer_list<std::uint8_t> values) {
  std::vector<std::uint8_t> p;
  for (const std::uint8_t v : values) p.insert(p.end(), {v, v, v, v});
  return p;
}

TEST(MipLevel, AveragesInLinearLight) {
  const auto table = srgb_decoding_table();
  // Black and white average to 0.5 in linear light: sRGB 188, not 128. Alpha averages plainly.
  const MipBild half = downsample_mip_level(2, 2, grey_pixels({0, 0, 255, 255}), table);
  ASSERT_EQ(half.breite, 1u);
  EXPECT_EQ(half.pixel, (std::vector<std::uint8_t>{188, 188, 188, 128}));
  // 3 x 3 halves to 1 x 1 from the four top-left pixels.
  const MipBild odd = downsample_mip_level(3, 3, grey_pixels({10, 10, 99, 10, 10, 99, 99, 99, 99}), table);
  EXPECT_EQ(odd.pixel, grey_pixels({10}));
  // 1 x 1 stays 1 x 1, its pixel used four times.
  EXPECT_EQ(downsample_mip_level(1, 1, grey_pixels({77}), table).pixel, grey_pixels({77}));
  // 512 x 256 has ten levels; the height stays 1 once it got there.
  MipBild level{512, 256, std::vector<std::uint8_t>(512 * 256 * 4, 50)};
  int levels = 1;
  while (level.breite > 1) {
    level = downsample_mip_level(level.breite, level.hoehe, level.pixel, table);
    ++levels;
  }
  EXPECT_EQ(levels, 10);
  EXPECT_EQ(level.hoehe, 1u);
}

TEST(MipTexture, UploadsEveryLevelOfTheShrunkPicture) {
  set_webgpu_library_path(QUORVALEN_WEBGPU_LIBRARY);
  setenv("QUORVALEN_TEST_SOFTWARE_GPU", "1", 1);
  auto instance = gpu::Instance::create();
  ASSERT_TRUE(instance.ok()) << instance.fehler();
  auto adapters = gpu::list_vulkan_adapters(**instance);
  ASSERT_FALSE(adapters.empty());
  gpu::Device::Request request;
  request.label = "textur-test";
  auto device = gpu::Device::create(*instance, adapters.front().adapter.get(), std::move(request));
  ASSERT_TRUE(device.ok()) << device.fehler();

  // A 4096 x 4096 gradient kept at 2048: twelve levels; the last level must equal the
  // processor's own chain.
  std::vector<std::uint8_t> picture(4096u * 4096 * 4);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<std::uint8_t>((i / 4) % 4096 / 16 + (i % 4) * 40);
  (*device)->push_error_scope(WGPUErrorFilter_Validation);
  gpu::Texture texture =
      create_srgb_mip_texture((*device)->get(), (*device)->queue(), 4096, 4096, picture, 2048, "lack");
  EXPECT_EQ(wgpu().wgpuTextureGetWidth(texture.get()), 2048u);
  EXPECT_EQ(wgpu().wgpuTextureGetMipLevelCount(texture.get()), 12u);
  EXPECT_EQ(wgpu().wgpuTextureGetFormat(texture.get()), WGPUTextureFormat_RGBA8UnormSrgb);

  // The texture is for sampling only, so a compute pass loads the last level's texel.
  const gpu::Device& d = **device;
  gpu::ShaderModule module = d.create_wgsl_module("textur-probe", R"(
@group(0) @binding(0) var bild: texture_2d<f32>;
@group(0) @binding(1) var<storage, read_write> aus: vec4f;
@compute @workgroup_size(1) fn lies() { aus = textureLoad(bild, vec2i(0, 0), 11); })");
  gpu::ComputePipeline pipeline = d.create_compute_pipeline("textur-probe", module, "lies");
  gpu::Buffer out = d.create_buffer("textur-aus", WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc, 16);
  gpu::Buffer read = d.create_buffer("textur-lesen", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, 16);
  gpu::TextureView view(wgpu().wgpuTextureCreateView(texture.get(), nullptr));
  gpu::BindGroupLayout layout(wgpu().wgpuComputePipelineGetBindGroupLayout(pipeline.get(), 0));
  WGPUBindGroupEntry entries[2] = {};
  entries[0].binding = 0;
  entries[0].textureView = view.get();
  entries[1].binding = 1;
  entries[1].buffer = out.get();
  entries[1].size = 16;
  WGPUBindGroupDescriptor group_descriptor{};
  group_descriptor.layout = layout.get();
  group_descriptor.entryCount = 2;
  group_descriptor.entries = entries;
  gpu::BindGroup group(wgpu().wgpuDeviceCreateBindGroup(d.get(), &group_descriptor));
  gpu::CommandEncoder encoder = d.create_encoder();
  WGPUComputePassDescriptor pass_descriptor{};
  gpu::ComputePass pass(wgpu().wgpuCommandEncoderBeginComputePass(encoder.get(), &pass_descriptor));
  wgpu().wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
  wgpu().wgpuComputePassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  wgpu().wgpuComputePassEncoderDispatchWorkgroups(pass.get(), 1, 1, 1);
  wgpu().wgpuComputePassEncoderEnd(pass.get());
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), out.get(), 0, read.get(), 0, 16);
  d.submit(gpu::finish(encoder));
  const auto bytes = d.read_mapped(read.get(), 0, 16);
  const auto error = d.pop_error_scope();
  EXPECT_FALSE(error.has_value()) << *error;
  ASSERT_TRUE(bytes.has_value());
  float loaded[4];
  std::memcpy(loaded, bytes->data(), 16);

  const auto table = srgb_decoding_table();
  MipBild chain{4096, 4096, picture};
  while (chain.breite > 1) chain = downsample_mip_level(chain.breite, chain.hoehe, chain.pixel, table);
  // The sampler side decodes sRGB colour to linear light; alpha is stored linear.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(loaded[c], table[chain.pixel[c]], 1e-3f) << c;
  EXPECT_NEAR(loaded[3], chain.pixel[3] / 255.0f, 1e-3f);
  unsetenv("QUORVALEN_TEST_SOFTWARE_GPU");
}

}  // namespace
}  // namespace quorvalen
