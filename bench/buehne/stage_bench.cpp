// Prints the stage's build time (the first build translates every shader; a second build on
// the same device gets the translated modules and pipelines from the library's cache, so it
// shows the build outside shader translation) and the processor time of recording one frame
// (world uniform, car poses, stage frame and final pass) with the allocations it makes: once
// for frames without timestamps and once for timed frames as the measuring loop records them
// (the stage's pair written, resolved and copied to the read-back buffer, the two slots in
// turn). The machine's load average is printed beside the figures.
//
// The figures are the recording thread's own; the software device draws on threads of its own,
// so pin the program's thread to one core and the driver's threads to others, for example
//   taskset -c 3-5 quorvalen-stage-bench & taskset -a -p -c 4,5 $! && taskset -p -c 3 $!
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../bildzeiten.h"
#include "../messuhr.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

int main() {
  auto instance = make_scene_instance();
  if (!instance) {
    std::fprintf(stderr, "%s\n", instance.fehler().c_str());
    return 1;
  }
  auto adapters = gpu::list_vulkan_adapters(**instance);
  if (adapters.empty()) {
    std::fprintf(stderr, "no Vulkan adapter\n");
    return 1;
  }
  auto geraet = request_scene_device(*instance, adapters[0].adapter.get());
  auto welt = build_world_assets();
  if (!geraet || !welt) {
    std::fprintf(stderr, "%s\n", !geraet ? geraet.fehler().c_str() : welt.fehler().c_str());
    return 1;
  }
  const SzenenGeraet& g = **geraet;
  std::printf("adapter\t%s\n", adapters[0].facts.name.c_str());

  using Uhr = std::chrono::steady_clock;
  const auto bauen = [&] {
    const auto anfang = Uhr::now();
    Buehne b = build_stage(g, *welt);
    g.device->wait_idle();
    return std::pair{std::move(b), std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count()};
  };
  auto [erste, erste_ms] = bauen();
  auto [buehne, zweite_ms] = bauen();
  std::printf("stage build, shaders translated\t%.1f ms\n", erste_ms);
  std::printf("stage build, translated shaders cached (target < 2000 ms)\t%.1f ms\n", zweite_ms);

  const gpu::Texture ausgabe = make_texture(g.device->get(), "ausgabe", 640, 360, WGPUTextureFormat_RGBA8Unorm,
                                            WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(ausgabe);
  std::array<Vec3, RAEDER> naben;
  for (std::size_t k = 0; k < RAEDER; ++k) naben[k] = welt->car.teile[1 + k].drehpunkt;
  Aufnahme aufnahme;
  // clang-format off
  aufnahme.wetter = Wetter{48, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f},
                           {0.2f, 0.2f, 0.2f}, {0.6f, 0.7f, 0.85f}, 0.0005f, 0.3f, 0, 0.62f};
  // clang-format on
  aufnahme.schatten_halbe_groesse = 22;
  // Enough frames that the 95th percentile does not stand on one or two of them.
  const auto messen = [&](ZeitstempelStand* zeitstempel) {
    BildZeiten zeiten;
    for (int i = 0; i < 85; ++i) {
      const float t = 1.5f + i / 60.0f;
      aufnahme.kamera = {{17 * t - 30, 1.5f, 6}, {17 * t - 34, 0.6f, -1}, 45};
      aufnahme.kamera_vorher = aufnahme.kamera;
      aufnahme.zeit = t;
      if (zeitstempel != nullptr) zeitstempel->current = i % 2;
      const auto bild = [&] {
        fill_world_uniform(buehne, aufnahme);
        const auto teile = car_part_poses(buehne.wagen.radradien, finish_car_pose(naben, buehne.wagen.radradien[0], t));
        wgpu().wgpuQueueWriteBuffer(buehne.queue, buehne.wagen.teile.get(), 0, teile.data(), sizeof(teile));
        Bildziel ziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, 640, 360, g, buehne, zeitstempel};
        encode_stage_frame(ziel, 0, BuehnenBild{});
        encode_final_pass(ziel, 0);
      };
      // The first frames of each round are not counted: the first creates the final pass pipeline.
      if (i < 5) bild();
      else zeiten.measure(bild);
      g.device->wait_idle();  // not counted: the GPU's work, not the recording
    }
    return zeiten;
  };
  std::printf("load average before\t%s\n", load_average().c_str());
  std::printf("record one frame (targets: median <= 0.3 ms, p95 <= 1.5 ms, no allocations of our own)\t%s\n",
              BildZeiten::HEADER);
  std::printf("without timestamps\t%s\n", messen(nullptr).row().c_str());
  if (g.timestamps) {
    ZeitstempelStand zeitstempel = make_timestamp_state(g);
    std::printf("timed, as in the measuring loop\t%s\n", messen(&zeitstempel).row().c_str());
  } else {
    std::printf("timed, as in the measuring loop\tnot measured: the device offers no timestamp queries\n");
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
