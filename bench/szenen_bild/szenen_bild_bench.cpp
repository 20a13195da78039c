// Prints, per scene the program has, built at full settings as the runners build it:
//  - the processor time of recording one frame (world uniform, car records, stage passes, the
//    scene's passes, final pass), read from the thread's CPU clock, which stops while the
//    thread waits; the wait for the device after each frame is not counted. Targets: a median
//    of at most 1 ms, like the scene runner's own work, a 95th percentile of at most 1.5 ms;
//  - the allocations a frame makes (target: none once the scene runs);
//  - the frame time on the device: from the start of the recording to the device being idle,
//    drawn onto a 640 x 360 output (for reference; on the software device this is the figure
//    of the processor that stands in for a graphics card).
//
//   quorvalen-szenen-bild-bench [frames] [scene]   (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software
//   device exists). A scene name measures that scene alone, so that on the software device, where a
//   frame takes seconds, several scenes can be measured at once in processes of their own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../bildzeiten.h"
#include "../messuhr.h"
#include "../szenen_start.h"
#include "bench/statistics.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/register/szenen_register.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

int main(int argc, char** argv) {
  const int bilder = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string_view nur = argc > 2 ? argv[2] : "";
  if (!nur.empty() && (find_scene(nur) == nullptr || find_scene(nur)->physik)) {
    std::fprintf(stderr, "usage: quorvalen-szenen-bild-bench [frames] [scene drawn on the GPU alone]\n");
    return 2;
  }
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  const gpu::Texture ausgabe = make_texture(g.device->get(), "ausgabe", 640, 360, WGPUTextureFormat_RGBA8Unorm,
                                            WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(ausgabe);
  g.device->wait_idle();
  std::printf("adapter\t%s\nload average before\t%s\nframes per scene\t%d (after one warm-up frame)\n",
              bank->karte.c_str(), load_average().c_str(), bilder);
  std::printf("targets: median <= 1.0 ms, p95 <= 1.5 ms, no allocations\n");
  std::printf("scene\twork\t%s\tframe ms at 640x360, median\n", BildZeiten::HEADER);

  using Uhr = std::chrono::steady_clock;
  for (const SzenenEintrag* row : gpu_scenes()) {
    const char* name = row->info.name.data();  // the catalogue's names are literals
    if (!nur.empty() && find_scene(nur) != &row->info) continue;
    std::unique_ptr<Szene> szene = row->bauen(g, buehne, bank->welt, Einstellung{});
    g.device->wait_idle();
    const Bildziel ziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, 640, 360, g, buehne, nullptr};
    BildZeiten prozessor;
    std::vector<double> bild;
    for (int i = 0; i <= bilder; ++i) {
      // Frames from the measuring window, 1.0 to 4.0 s, 1/60 s apart from the second on, as the
      // runner draws them; the warm-up frame makes the final pass's pipeline.
      const float t = i == 0 ? 1.0f : 1.0f + static_cast<float>(i - 1) / 60.0f;
      const auto anfang = Uhr::now();
      if (i == 0) szene->record_frame(ziel, t);
      else prozessor.measure([&] { szene->record_frame(ziel, t); });
      g.device->wait_idle();
      if (i > 0) bild.push_back(std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count());
    }
    std::printf("%s\t%s\t%s\t%.0f\n", name, szene->describe().c_str(), prozessor.row().c_str(), median(bild));
    if (auto fehler = take_gpu_error(g)) std::printf("%s\tGPU error: %s\n", name, fehler->c_str());
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
