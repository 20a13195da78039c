// A small real scene for the runner's tests: the stage's frame (track, probe car and sky; the
// control pair), one render pass per measured pass of its catalogue row over the stage's
// picture, each timed, and the final pass onto the frame target, which resolves the frame's
// timestamps. A fault can be planted at a chosen frame.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/stop_flag.h"
#include "plattform/fatal.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/szene.h"

namespace quorvalen {

enum class Stoerung {
  Keine,
  OhneDurchgangszeit,   // the measured passes write no timestamps
  LangsamesErstesBild,  // the timed first frame takes longer than a second
  KurzeSzene,           // ends before the measuring window
  Validierungsfehler,
  GeraetZerstoert,  // destroys the device under the runner
  Ausnahme,
  FatalerFehler,
  Anhalten,  // the user presses Stop
};

constexpr const char* TEST_SHADER = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let p = array(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
  return vec4f(p[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(0.9, 0.4, 0.1, 0.02); }
)";

// The probe car of the stage tests at the finish drive.
inline const std::array<Vec3, RAEDER> TEST_WHEEL_PIVOTS{
    {{0.95f, 0.33f, 1.5f}, {-0.95f, 0.33f, 1.5f}, {0.95f, 0.35f, -1.4f}, {-0.95f, 0.35f, -1.4f}}};

class TestSzene : public Szene {
 public:
  // The fault comes in the first loop frame after the warm-up and the first frame.
  static constexpr int FAULT_FRAME = 3;

  // Each measured pass blends `layers` triangles over a corner of the stage's picture (a
  // software device would take seconds for the whole picture). Without the stage frame a frame
  // costs the software device little, so the first-frame limit holds on a busy machine.
  TestSzene(const SzenenInfo& row, float duration, Stoerung fault, const SzenenGeraet& geraet, const Buehne& buehne,
            uint32_t layers = 4, bool stage_frame = true)
      : info_(row), fault_(fault), layers_(layers), stage_frame_(stage_frame) {
    info_.dauer = fault == Stoerung::KurzeSzene ? 0.9f : duration;
    module_ = geraet.device->create_wgsl_module("testszene", TEST_SHADER);
    WGPUBlendState blend{};
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha};
    blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
    WGPUColorTargetState target{};
    target.format = FARBE_FORMAT;
    target.blend = &blend;
    target.writeMask = WGPUColorWriteMask_All;
    const SzenenPipelineKontext kontext{geraet.device->get(), buehne.welt_layout.get(), buehne.leer_layout.get(),
                                        module_.get()};
    pipeline_ = create_render_object(kontext, "testszene", buehne.leer_layout.get(), "vs", "fs", target, std::nullopt);
  }

  const SzenenInfo& szenen_info() const override { return info_; }

  void record_frame(const Bildziel& ziel, float t) override {
    ++frame_;
    if (frame_ == 2 && fault_ == Stoerung::LangsamesErstesBild)
      std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    if (frame_ == FAULT_FRAME) plant_fault(ziel.geraet);
    Buehne& buehne = ziel.buehne;
    fill_world_uniform(buehne, frame_at(t));
    const auto teile = car_part_poses(buehne.wagen.radradien, finish_car_pose(TEST_WHEEL_PIVOTS, 0.33f, 1.5f + t));
    wgpu().wgpuQueueWriteBuffer(buehne.queue, buehne.wagen.teile.get(), 0, teile.data(), sizeof(teile));
    buehne.extra_raeder.clear();

    const uint32_t n = static_cast<uint32_t>(info_.passes.size());
    if (stage_frame_) encode_stage_frame(ziel, n, BuehnenBild{});
    for (uint32_t k = 0; k < n; ++k) {
      WGPUQuerySet queries = ziel.zeitstempel && fault_ != Stoerung::OhneDurchgangszeit
                                 ? ziel.zeitstempel->slots[ziel.zeitstempel->current].queries.get()
                                 : nullptr;
      measured_pass(ziel, std::string(info_.passes[k].name), queries, 2 * k);
    }
    encode_final_pass(ziel, n);
  }

  std::string describe() const override { return "test: " + std::to_string(layers_) + " Schichten"; }

 private:
  static Aufnahme frame_at(float t) {
    Aufnahme a;
    // clang-format off
    a.wetter = Wetter{40, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f}, {0.2f, 0.2f, 0.2f},
                      {0.6f, 0.7f, 0.85f}, 0.0005f, 0, 0, 0.62f};
    // clang-format on
    a.kamera = {{6, 2, 5}, {0, 0.7f, -1}, 50};
    a.kamera_vorher = a.kamera;
    a.zeit = t;
    a.schatten_mitte = {0, 0, -1};
    a.schatten_halbe_groesse = 12;
    return a;
  }

  // One encoder, labelled like the pass, blending over a corner of the stage's picture.
  void measured_pass(const Bildziel& ziel, const std::string& label, WGPUQuerySet queries, uint32_t first) {
    const SzenenGeraet& geraet = ziel.geraet;
    WGPUCommandEncoderDescriptor encoder_label{};
    encoder_label.label = gpu::view(label);
    gpu::CommandEncoder encoder(wgpu().wgpuDeviceCreateCommandEncoder(geraet.device->get(), &encoder_label));
    WGPUPassTimestampWrites writes{};
    writes.querySet = queries;
    writes.beginningOfPassWriteIndex = first;
    writes.endOfPassWriteIndex = first + 1;
    WGPURenderPassColorAttachment attachment{};
    attachment.view = ziel.buehne.farbe_sicht.get();
    attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.loadOp = WGPULoadOp_Load;
    attachment.storeOp = WGPUStoreOp_Store;
    WGPURenderPassDescriptor pass{};
    pass.label = gpu::view(label);
    pass.colorAttachmentCount = 1;
    pass.colorAttachments = &attachment;
    pass.timestampWrites = queries ? &writes : nullptr;
    gpu::RenderPass render(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass));
    wgpu().wgpuRenderPassEncoderSetScissorRect(render.get(), 0, 0, 256, 144);
    wgpu().wgpuRenderPassEncoderSetPipeline(render.get(), pipeline_.get());
    wgpu().wgpuRenderPassEncoderSetBindGroup(render.get(), 0, ziel.buehne.welt_gruppe.get(), 0, nullptr);
    wgpu().wgpuRenderPassEncoderSetBindGroup(render.get(), 1, ziel.buehne.leer_gruppe.get(), 0, nullptr);
    wgpu().wgpuRenderPassEncoderSetBindGroup(render.get(), 2, ziel.buehne.leer_gruppe.get(), 0, nullptr);
    wgpu().wgpuRenderPassEncoderDraw(render.get(), 3, layers_, 0, 0);
    wgpu().wgpuRenderPassEncoderEnd(render.get());
    render.reset();
    geraet.device->submit(gpu::finish(encoder));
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
  bool stage_frame_;
  int frame_ = 0;
  gpu::ShaderModule module_;
  gpu::RenderPipeline pipeline_;
};

}  // namespace quorvalen
