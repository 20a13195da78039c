/*
 * Tests of the software scene device: the slot that keeps a GPU error message and the loss flag,
 * the adapter's description line, the pipeline helpers and the timestamp readback of real passes.
 * Each test takes a device from the fixture, provokes a condition through raw wgpu calls and then
 * reads the result through take_gpu_error or read_pass_times. take_gpu_error empties the message,
 * so each expectation depends on how many times it was called before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plattform/webgpu/bau.h"
#include "software_device.h"
#include "szenen/geraet/szenen_adapter.h"
#include "szenen/geraet/szenen_pipeline.h"
#include "szenen/geraet/zeitmessung.h"

namespace quorvalen {
namespace {

using SceneDevice = SoftwareSceneGpu;

// Produces exactly one validation error, with the label "ungueltig", so that tests can find that
// label in the reported message.
void make_invalid_buffer(const SzenenGeraet& g) {
  // MapRead may only go with CopyDst: a validation error.
  g.device->create_buffer("ungueltig", WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, 64);
}

TEST_F(SceneDevice, ErrorSlotKeepsTheFirstMessageUntilTaken) {
  auto g = device();
  ASSERT_TRUE(g);
  // The software device is expected to offer timestamp queries but no ray queries.
  EXPECT_TRUE(g->timestamps);
  EXPECT_FALSE(g->ray_query);
  EXPECT_EQ(take_gpu_error(*g), std::nullopt);
  make_invalid_buffer(*g);
  // A second validation error: the slot must still hold the first message, the one that names
  // "ungueltig".
  g->device->create_buffer("zweiter", WGPUBufferUsage_MapWrite | WGPUBufferUsage_Uniform, 64);
  std::optional<std::string> first = take_gpu_error(*g);
  ASSERT_TRUE(first.has_value());
  // rfind with start position 0 only matches at index 0, so this checks that the message begins
  // with the prefix.
  EXPECT_EQ(first->rfind("GPU-Fehler: ", 0), 0u) << *first;
  EXPECT_NE(first->find("ungueltig"), std::string::npos) << *first;
  EXPECT_EQ(take_gpu_error(*g), std::nullopt);  // taken
}

TEST_F(SceneDevice, DeviceDestroyedBehindTheOwnersBackIsLost) {
  auto g = device();
  ASSERT_TRUE(g);
  // The device is destroyed by a raw call, not through its owner, so this must count as a loss
  // with the reason "Destroyed".
  wgpu().wgpuDeviceDestroy(g->device->get());
  EXPECT_TRUE(g->errors->verloren.load());
  EXPECT_EQ(take_gpu_error(*g), "Geraetverlust (Destroyed) Device was destroyed.");
  EXPECT_EQ(take_gpu_error(*g), "Geraetverlust");  // the flag stays
}

TEST_F(SceneDevice, ErrorBeforeTheLossStaysUnprefixed) {
  auto g = device();
  ASSERT_TRUE(g);
  make_invalid_buffer(*g);
  // The validation error is already in the slot when the loss is forced.
  wgpu().wgpuDeviceForceLoss(g->device->get(), WGPUDeviceLostReason_Unknown, gpu::view("kuenstlich ausgeloest"));
  // The test waits for the queue to be idle before it reads the flag, because it expects the loss
  // to be recorded by then.
  g->device->wait_idle();
  EXPECT_TRUE(g->errors->verloren.load());
  std::optional<std::string> text = take_gpu_error(*g);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("ungueltig"), std::string::npos) << *text;
  // Text recorded before the loss is handed back without the "GPU-Fehler" prefix.
  EXPECT_EQ(text->find("GPU-Fehler"), std::string::npos) << *text;
}

TEST_F(SceneDevice, OwnersDestructionIsNoLoss) {
  auto g = device();
  ASSERT_TRUE(g);
  // The copy of the shared_ptr keeps the error state alive after the device is reset, so it can
  // still be inspected.
  std::shared_ptr<GpuFehlerStand> errors = g->errors;
  g->device.reset();
  EXPECT_FALSE(errors->verloren.load());
  EXPECT_FALSE(errors->text.has_value());
}

TEST_F(SceneDevice, AdapterDescription) {
  const std::string line = describe_scene_adapter(1, adapters_[0].adapter.get());
  EXPECT_EQ(line.rfind("KARTE 1  " + adapters_[0].facts.name + "  [Cpu, Vulkan]  TIMESTAMP_QUERY=ja ", 0), 0u) << line;
  const size_t driver = line.find(" TREIBER=\"");
  ASSERT_NE(driver, std::string::npos) << line;
  EXPECT_EQ(line.back(), '"');
  // driver + 10 skips the ten characters of ` TREIBER="`, so the next quote found must be the
  // closing one at the end. A quote inside the driver text would fail the test.
  EXPECT_EQ(line.find('"', driver + 10), line.size() - 1) << line;
}

// The vertices (-1,-1), (3,-1) and (-1,3) form one triangle that covers the whole clip square.
// fs_leer is a fragment stage without an output for the depth-only pipeline, and funken writes
// through the storage binding at group 2.
constexpr const char* TIMED_SHADER = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let p = array(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
  return vec4f(p[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(1.0, 0.5, 0.0, 1.0); }
@fragment fn fs_leer() {}
@group(2) @binding(0) var<storage, read_write> zahlen: array<u32>;
@compute @workgroup_size(1) fn funken() { zahlen[0] = 7u; }
)";

TEST_F(SceneDevice, PipelineHelpersAndTimestampsOfARealPass) {
  auto g = device();
  ASSERT_TRUE(g);
  const WGPUDevice d = g->device->get();
  gpu::ShaderModule module = g->device->create_wgsl_module("probe", TIMED_SHADER);
  WGPUBindGroupLayoutDescriptor empty{};
  // An empty layout, used for both layout slots of the context and for the draw pipelines.
  gpu::BindGroupLayout leer(wgpu().wgpuDeviceCreateBindGroupLayout(d, &empty));
  WGPUBindGroupLayoutEntry storage{};
  storage.binding = 0;
  storage.visibility = WGPUShaderStage_Compute;
  storage.buffer.type = WGPUBufferBindingType_Storage;
  WGPUBindGroupLayoutDescriptor with_storage{};
  with_storage.entryCount = 1;
  with_storage.entries = &storage;
  // Matches the shader's @group(2) @binding(0) storage array; only funken uses it.
  gpu::BindGroupLayout group2(wgpu().wgpuDeviceCreateBindGroupLayout(d, &with_storage));
  const SzenenPipelineKontext kontext{d, leer.get(), leer.get(), module.get()};

  gpu::ComputePipeline funken = create_gpu_object(kontext, "funken", group2.get());
  WGPUColorTargetState colour{};
  colour.format = WGPUTextureFormat_RGBA8Unorm;
  colour.writeMask = WGPUColorWriteMask_All;
  gpu::RenderPipeline draw = create_render_object(kontext, "zeichnen", leer.get(), "vs", "fs", colour, std::nullopt);
  // A shadow-like pipeline: depth only, a fragment stage with no colour target.
  WGPUDepthStencilState depth{};
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = WGPUOptionalBool_True;
  depth.depthCompare = WGPUCompareFunction_Greater;
  gpu::RenderPipeline no_target =
      create_render_object(kontext, "ohne ziel", leer.get(), "vs", "fs_leer", std::nullopt, depth);
  EXPECT_TRUE(funken && draw && no_target);
  // Any validation error from the three helpers must surface here, before the pass is recorded.
  ASSERT_EQ(take_gpu_error(*g), std::nullopt);

  WGPUTextureDescriptor texture{};
  texture.usage = WGPUTextureUsage_RenderAttachment;
  texture.dimension = WGPUTextureDimension_2D;
  texture.size = {64, 64, 1};
  texture.format = WGPUTextureFormat_RGBA8Unorm;
  texture.mipLevelCount = 1;
  texture.sampleCount = 1;
  gpu::Texture picture(wgpu().wgpuDeviceCreateTexture(d, &texture));
  gpu::TextureView view(wgpu().wgpuTextureCreateView(picture.get(), nullptr));

  ZeitstempelStand stand = make_timestamp_state(*g);
  // The pass writes into slot 1, the one marked current.
  stand.current = 1;
  gpu::CommandEncoder encoder = g->device->create_encoder();
  WGPUPassTimestampWrites writes{};
  writes.querySet = stand.slots[1].queries.get();
  writes.beginningOfPassWriteIndex = 0;
  writes.endOfPassWriteIndex = 1;
  WGPURenderPassColorAttachment attachment{};
  attachment.view = view.get();
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.loadOp = WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor pass{};
  pass.colorAttachmentCount = 1;
  pass.colorAttachments = &attachment;
  pass.timestampWrites = &writes;
  gpu::RenderPass render(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
  wgpu().wgpuRenderPassEncoderSetPipeline(render.get(), draw.get());
  // Three vertices and one instance draw the full-screen triangle.
  wgpu().wgpuRenderPassEncoderDraw(render.get(), 3, 1, 0, 0);
  wgpu().wgpuRenderPassEncoderEnd(render.get());
  // Resolves the two queries, begin and end, into the resolve buffer.
  wgpu().wgpuCommandEncoderResolveQuerySet(encoder.get(), stand.slots[1].queries.get(), 0, 2,
                                           stand.slots[1].resolve.get(), 0);
  // 16 bytes is two queries at 8 bytes each.
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), stand.slots[1].resolve.get(), 0,
                                              stand.slots[1].readback.get(), 0, 16);
  g->device->submit(gpu::finish(encoder));
  const Abgabe abgabe = mark_submission(*g);

  // The result has one entry per requested pair: 2 here, 1 and 0 in the calls below. Only pair 0
  // was written.
  std::vector<std::optional<double>> times = read_pass_times(stand, *g, 2, 1, abgabe);
  ASSERT_EQ(times.size(), 2u);
  ASSERT_TRUE(times[0].has_value());
  EXPECT_GT(*times[0], 0.0);
  EXPECT_FALSE(times[1].has_value());  // pair 1 was never written
  EXPECT_EQ(read_pass_times(stand, *g, 1, 0, std::nullopt), std::vector<std::optional<double>>{std::nullopt});
  EXPECT_TRUE(read_pass_times(stand, *g, 0, 0, std::nullopt).empty());
  EXPECT_EQ(take_gpu_error(*g), std::nullopt);
  // wait_gpu_timed returns a duration, which must not be negative.
  EXPECT_GE(wait_gpu_timed(*g).count(), 0);
}

// Four passes that only clear a picture take a few microseconds each: their times must come
// back as measured, not rounded to a coarse step (every time a whole multiple of 65.536 us, and
// the shortest ones none at all).
TEST_F(SceneDevice, TimestampsKeepTheirFullResolution) {
  auto g = device();
  ASSERT_TRUE(g);
  ASSERT_TRUE(g->timestamps);
  const gpu::Texture picture =
      make_texture(g->device->get(), "bild", 256, 256, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView view = default_view(picture);
  ZeitstempelStand stand = make_timestamp_state(*g);
  const ZeitstempelPlatz& platz = stand.slots[0];
  // Each pass k uses queries 2k and 2k+1, so the set holds TIMESTAMP_QUERIES / 2 passes.
  constexpr std::uint32_t PAARE = TIMESTAMP_QUERIES / 2;
  gpu::CommandEncoder encoder = g->device->create_encoder();
  for (std::uint32_t k = 0; k < PAARE; ++k) {
    const WGPUPassTimestampWrites writes{nullptr, platz.queries.get(), 2 * k, 2 * k + 1};
    const WGPURenderPassColorAttachment attachment = cleared_attachment(view.get(), {0, 0, 1, 1});
    WGPURenderPassDescriptor pass{};
    pass.colorAttachmentCount = 1;
    pass.colorAttachments = &attachment;
    pass.timestampWrites = &writes;
    gpu::RenderPass render(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
    wgpu().wgpuRenderPassEncoderEnd(render.get());
  }
  wgpu().wgpuCommandEncoderResolveQuerySet(encoder.get(), platz.queries.get(), 0, 2 * PAARE, platz.resolve.get(), 0);
  // 8 bytes per query and two per pass, so 16 bytes per pass.
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), platz.resolve.get(), 0, platz.readback.get(), 0,
                                              16 * PAARE);
  g->device->submit(gpu::finish(encoder));

  const std::vector<std::optional<double>> times = read_pass_times(stand, *g, PAARE, 0, mark_submission(*g));
  ASSERT_EQ(times.size(), PAARE);
  int nicht_gerundet = 0;
  for (const std::optional<double>& ms : times) {
    ASSERT_TRUE(ms.has_value()) << "a pass came back without a time";
    // Milliseconds times 1e6 gives nanoseconds. For example, 0.065536 ms becomes 65536 ns, whose
    // remainder is 0, so that pass counts as rounded.
    if (std::llround(*ms * 1e6) % 65536 != 0) ++nicht_gerundet;
  }
  // It is enough for one pass to show a time that is not on the 65.536 us grid.
  EXPECT_GT(nicht_gerundet, 0) << "every pass time is a whole multiple of 65.536 us";
  EXPECT_EQ(take_gpu_error(*g), std::nullopt);
}

}  // namespace
}  // namespace quorvalen
