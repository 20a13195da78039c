// A small real scene for the runner's tests: a stage pass (the control pair), one render pass
// per measured pass of its catalogue row, each timed, and a final pass onto the frame target
// that resolves the frame's timestamps. A fault can be planted at a chosen frame.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/stop_flag.h"
#include "plattform/fatal.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/szene.h"

namespace quorvalen {

enum class Stoerung {
  Keine,
  OhneDurchgangszeit,   // the measured passes write no timestamps
  LangsamesErstesBild,  // the timed first frame takes longer than a second
  KurzeSzene,           // ends before the measuring window
  Validierungsfehler,
  GeraetZerstoert,      // destroys the device under the runner
  Ausnahme,
  FatalerFehler,
  Anhalten,             // the user presses Stop
};

constexpr const char* TEST_SHADER = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let p = array(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
  return vec4f(p[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(0.9, 0.4, 0.1, 0.02); }
)";

class TestSzene : public Szene {
 public:
  // Frames that the fault waits for: warm-up, first frame, then a few loop frames.
  static constexpr int FAULT_FRAME = 5;

  TestSzene(const SzenenInfo& row, float duration, Stoerung fault, const SzenenGeraet& geraet,
            uint32_t layers = 4)
      : info_(row), fault_(fault), layers_(layers) {
    info_.dauer = fault == Stoerung::KurzeSzene ? 0.9f : duration;
    const gpu::Device& device = *geraet.device;
    module_ = device.create_wgsl_module("testszene", TEST_SHADER);
    pipeline_ = make_pipeline(device);
    WGPUTextureDescriptor texture{};
    texture.label = gpu::view("testszene bild");
    texture.usage = WGPUTextureUsage_RenderAttachment;
    texture.dimension = WGPUTextureDimension_2D;
    texture.size = {320, 180, 1};
    texture.format = WGPUTextureFormat_RGBA8Unorm;
    texture.mipLevelCount = 1;
    texture.sampleCount = 1;
    picture_ = gpu::Texture(wgpu().wgpuDeviceCreateTexture(device.get(), &texture));
    picture_view_ = gpu::TextureView(wgpu().wgpuTextureCreateView(picture_.get(), nullptr));
  }

  const SzenenInfo& szenen_info() const override { return info_; }

  void record_frame(const Bildziel& ziel, float) override {
    ++frame_;
    if (frame_ == 2 && fault_ == Stoerung::LangsamesErstesBild) std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    if (frame_ == FAULT_FRAME) plant_fault(ziel.geraet);
    const uint32_t n = static_cast<uint32_t>(info_.passes.size());
    WGPUQuerySet queries = ziel.zeitstempel ? ziel.zeitstempel->slots[ziel.zeitstempel->current].queries.get() : nullptr;
    draw(ziel.geraet, "buehne", picture_view_.get(), queries, 2 * n, 1);
    for (uint32_t k = 0; k < n; ++k)
      draw(ziel.geraet, std::string(info_.passes[k].name), picture_view_.get(),
           fault_ == Stoerung::OhneDurchgangszeit ? nullptr : queries, 2 * k, layers_);
    final_pass(ziel, n);
  }

  std::string describe() const override { return "test: " + std::to_string(layers_) + " Schichten"; }

 private:
  gpu::RenderPipeline make_pipeline(const gpu::Device& device) {
    WGPUBlendState blend{};
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha};
    blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
    WGPUColorTargetState target{};
    target.format = WGPUTextureFormat_RGBA8Unorm;
    target.blend = &blend;
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module_.get();
    fragment.entryPoint = gpu::view("fs");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor descriptor{};
    descriptor.label = gpu::view("testszene");
    descriptor.vertex.module = module_.get();
    descriptor.vertex.entryPoint = gpu::view("vs");
    descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    descriptor.multisample.count = 1;
    descriptor.multisample.mask = 0xFFFFFFFFu;
    descriptor.fragment = &fragment;
    return gpu::RenderPipeline(wgpu().wgpuDeviceCreateRenderPipeline(device.get(), &descriptor));
  }

  // One encoder with one render pass of `layers` blended full-picture triangles, timed into
  // queries first and first + 1 when a query set is given; submitted at once.
  void draw(const SzenenGeraet& geraet, const std::string& label, WGPUTextureView view, WGPUQuerySet queries,
            uint32_t first, uint32_t layers) {
    gpu::CommandEncoder encoder = geraet.device->create_encoder();
    WGPUPassTimestampWrites writes{};
    writes.querySet = queries;
    writes.beginningOfPassWriteIndex = first;
    writes.endOfPassWriteIndex = first + 1;
    WGPURenderPassColorAttachment attachment{};
    attachment.view = view;
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = WGPULoadOp_Clear;
    attachment.storeOp = WGPUStoreOp_Store;
    WGPURenderPassDescriptor pass{};
    pass.label = gpu::view(label);
    pass.colorAttachmentCount = 1;
    pass.colorAttachments = &attachment;
    pass.timestampWrites = queries ? &writes : nullptr;
    gpu::RenderPass render(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
    wgpu().wgpuRenderPassEncoderSetPipeline(render.get(), pipeline_.get());
    wgpu().wgpuRenderPassEncoderDraw(render.get(), 3, layers, 0, 0);
    wgpu().wgpuRenderPassEncoderEnd(render.get());
    render.reset();
    geraet.device->submit(gpu::finish(encoder));
  }

  void final_pass(const Bildziel& ziel, uint32_t n) {
    if (ziel.format) draw(ziel.geraet, "abschluss", ziel.ziel, nullptr, 0, 1);
    if (!ziel.zeitstempel) return;
    const ZeitstempelPlatz& slot = ziel.zeitstempel->slots[ziel.zeitstempel->current];
    gpu::CommandEncoder encoder = ziel.geraet.device->create_encoder();
    wgpu().wgpuCommandEncoderResolveQuerySet(encoder.get(), slot.queries.get(), 0, 2 * n + 2, slot.resolve.get(), 0);
    wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), slot.resolve.get(), 0, slot.readback.get(), 0,
                                                (2 * n + 2) * 8);
    ziel.geraet.device->submit(gpu::finish(encoder));
  }

  void plant_fault(const SzenenGeraet& geraet) {
    switch (fault_) {
      case Stoerung::Validierungsfehler:
        geraet.device->create_buffer("kaputt", WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, 64);
        break;
      case Stoerung::GeraetZerstoert: wgpu().wgpuDeviceDestroy(geraet.device->get()); break;
      case Stoerung::Ausnahme: throw std::runtime_error("Testszene wirft");
      case Stoerung::FatalerFehler: fatal_error(std::string("Testszene am Ende"));
      case Stoerung::Anhalten: STOP_REQUESTED.store(true); break;
      default: break;
    }
  }

  SzenenInfo info_;
  Stoerung fault_;
  uint32_t layers_;
  int frame_ = 0;
  gpu::ShaderModule module_;
  gpu::RenderPipeline pipeline_;
  gpu::Texture picture_;
  gpu::TextureView picture_view_;
};

}  // namespace quorvalen
