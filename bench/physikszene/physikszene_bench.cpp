// Shows a physics scene (kiesbett or sieger) as the window would, into a 640 x 360 picture, and
// prints:
// - the processor time the showing thread spends per frame outside its waits for the GPU (its
//   CPU clock stops while it waits, and the physics runs on the scene's own thread, so neither
//   is counted): targets a median of at most 1 ms per frame and a 95th percentile of at most
//   1.5 ms, and the allocations a frame makes (target: none);
// - the same split by how many new physics states the frame wrote to the GPU: on the software
//   device the display is slower than the physics and nearly every frame writes new states,
//   while a display faster than the physics writes one in a frame now and then;
// - the frames shown per second of wall time against the physics steps per second, and how long
//   the display waited for the physics.
// Each frame is waited for, like a presented frame. The display plays the scene in real time,
// never ahead of the physics: the scene time is the wall time less the time held.
//
//   quorvalen-physikszene-bench kiesbett|sieger [share 0.05..1, default 1] [seconds, default 20]
//   (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "../bildzeiten.h"
#include "../messuhr.h"
#include "../szenen_start.h"
#include "bench/statistics.h"
#include "plattform/webgpu/bau.h"
#include "szenen/register/szenen_register.h"
#include "util/elapsed.h"

using namespace quorvalen;

int main(int argc, char** argv) {
  const SzenenInfo* info = argc > 1 ? find_scene(argv[1]) : nullptr;
  if (!info || !info->physik) {
    std::fprintf(stderr, "usage: quorvalen-physikszene-bench kiesbett|sieger [share] [seconds]\n");
    return 2;
  }
  const float anteil = argc > 2 ? std::clamp(std::strtof(argv[2], nullptr), 0.05f, 1.0f) : 1.0f;
  const double sekunden = argc > 3 ? std::max(1.0, std::strtod(argv[3], nullptr)) : 20.0;
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  constexpr std::uint32_t BREITE = 640, HOEHE = 360;
  const gpu::Texture bild = make_texture(g.device->get(), "bild", BREITE, HOEHE, WGPUTextureFormat_RGBA8Unorm,
                                         WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(bild);
  Einstellung einstellung;
  einstellung.last = anteil;
  std::unique_ptr<Szene> gebaut = scene_built_for(info->name).bauen(g, buehne, bank->welt, einstellung);
  auto* szene = dynamic_cast<PhysikSzene*>(gebaut.get());
  if (!szene) return 1;
  g.device->wait_idle();
  std::printf("adapter\t%s\nload average before\t%s\nscene\t%s\nshare\t%.3f\n", bank->karte.c_str(),
              load_average().c_str(), szene->describe().c_str(), static_cast<double>(anteil));

  using Uhr = std::chrono::steady_clock;
  // Like the window: wait until the physics has its first steps, then play in real time.
  while (szene->physics_time_ready() < 0) {
    szene->advance_physics_to(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const float dauer = info->dauer;
  const Uhr::time_point start = Uhr::now();
  double gehalten = 0;  // scene seconds the display waited for the physics
  BildZeiten prozessor;
  std::vector<std::uint64_t> neue_zustaende;  // per measured frame
  std::uint64_t frames = 0;
  float t = 0;
  while (t < dauer) {
    const double wand_s = seconds_since(start);
    if (wand_s > sekunden) break;
    const float wand = static_cast<float>(wand_s - gehalten);
    const float bereit = szene->physics_time_ready();
    t = std::min({wand, bereit, dauer});
    if (bereit < wand) gehalten += wand - bereit;
    szene->advance_physics_to(t);
    const Bildziel ziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, BREITE, HOEHE, g, buehne, nullptr};
    // The first frame also makes the final pass's pipeline for the picture's format.
    if (frames == 0) szene->record_frame(ziel, t);
    else {
      const std::uint64_t vorher = szene->states_uploaded();
      prozessor.measure([&] { szene->record_frame(ziel, t); });
      neue_zustaende.push_back(szene->states_uploaded() - vorher);
    }
    g.device->wait_idle();
    ++frames;
  }
  const double lauf_s = seconds_since(start);
  const std::optional<float> physik = szene->physics_rate();
  std::printf("display frames\t%llu in %.2f s: %.2f frames/s at %ux%u\nscene time shown s\t%.2f\n",
              static_cast<unsigned long long>(frames), lauf_s, static_cast<double>(frames) / lauf_s, BREITE, HOEHE,
              static_cast<double>(t));
  std::printf("physics rate\t%.2f steps/s (the scene needs 60)\n", physik ? static_cast<double>(*physik) : 0.0);
  std::printf("display held for the physics\t%.2f s\n", gehalten);
  std::printf("showing thread outside GPU waits (targets: median <= 1.0, p95 <= 1.5, no allocations)\t%s\n\t%s\n",
              BildZeiten::HEADER, prozessor.row().c_str());
  std::map<std::uint64_t, std::vector<double>> nach_zustaenden;
  for (std::size_t i = 0; i < neue_zustaende.size(); ++i)
    nach_zustaenden[neue_zustaende[i]].push_back(prozessor.ms()[i]);
  std::printf("by new physics states written in the frame\tframes\tcpu ms/frame median\tp95\n");
  for (const auto& [zustaende, ms] : nach_zustaenden) {
    std::printf("\t%llu\t%zu\t%.3f\t%.3f\n", static_cast<unsigned long long>(zustaende), ms.size(), median(ms),
                quantile(ms, 0.95));
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
