// Prints what one frame of the jet scene costs at full settings (32 steps per ray, 600,000
// sparks): the processor time of recording it (thread CPU time of record_frame, which does not
// count the waits for the card; target at most 1 ms), the wall time of a frame drawn into a
// 640 x 360 picture until the card is idle, and the card's time of each measured pass and of
// the stage from the frame's timestamps.
//
//   quorvalen-jet-bench [frames]      (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../messuhr.h"
#include "../szenen_start.h"
#include "bench/statistics.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/jet/fackeln.h"
#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/jet.h"
#include "szenen/jet/jet_aufnahme.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

namespace {

struct Reihe {
  std::vector<double> werte;
  double median() const { return quorvalen::median(werte); }
  double max() const { return werte.empty() ? 0 : *std::max_element(werte.begin(), werte.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  const int bilder = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  Jet jet(g, buehne, Einstellung{});
  constexpr std::uint32_t B = 640, H = 360;
  const gpu::Texture ausgabe =
      make_texture(g.device->get(), "ausgabe", B, H, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(ausgabe);
  std::optional<ZeitstempelStand> stand;
  if (g.timestamps) stand = make_timestamp_state(g);
  g.device->wait_idle();
  std::printf("adapter\t%s\n%s\nload average before\t%s\n", bank->karte.c_str(), jet.describe().c_str(),
              load_average().c_str());

  Reihe cpu, wand, rauch, funken, buehnen;
  for (int i = 0; i <= bilder; ++i) {
    const float t = 8.4f * static_cast<float>(i) / static_cast<float>(bilder + 1);
    const Bildziel ziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, B, H, g, buehne, stand ? &*stand : nullptr};
    const auto anfang = std::chrono::steady_clock::now();
    const double cpu_anfang = thread_cpu_ms();
    jet.record_frame(ziel, t);
    const double cpu_ms = thread_cpu_ms() - cpu_anfang;
    g.device->wait_idle();
    const double wand_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
    if (i == 0) continue;  // the first frame makes the final pass's pipeline
    cpu.werte.push_back(cpu_ms);
    wand.werte.push_back(wand_s);
    if (stand) {
      const auto zeiten = read_pass_times(*stand, g, 3, 0, std::nullopt);
      rauch.werte.push_back(zeiten[0].value_or(0));
      funken.werte.push_back(zeiten[1].value_or(0));
      buehnen.werte.push_back(zeiten[2].value_or(0));
    }
  }
  // The part of the recording that is the scene's own arithmetic: lamps, camera, world
  // settings, bursts, trail and flares of a frame.
  const auto fackeln = launch_flares();
  constexpr int RUNDEN = 2000;
  float summe = 0;  // printed, so the loop's results are used
  const double zustand_anfang = thread_cpu_ms();
  for (int i = 0; i < RUNDEN; ++i) {
    const float t = 8.4f * static_cast<float>(i) / RUNDEN;
    const Aufnahme a = jet_frame(t, fackeln);
    const Feuerwerk fw = make_fireworks(t, jet.steps(), jet.sparks());
    const Fackeln fk = make_flares_uniform(t, fackeln);
    summe += a.lampen[0].farbe[0] + fw.spur[0][0] + fk.zeit[0];
  }
  const double zustand_ms = (thread_cpu_ms() - zustand_anfang) / RUNDEN;

  std::printf("frames\t%d\n", bilder);
  std::printf("record_frame cpu ms (target <= 1.0)\tmedian %.3f\tmax %.3f\n", cpu.median(), cpu.max());
  std::printf("of it the frame's state on the processor ms\t%.4f\t(checksum %.0f)\n", zustand_ms, summe);
  std::printf("frame wall s at %ux%u\tmedian %.3f\tmax %.3f\n", B, H, wand.median(), wand.max());
  if (stand) {
    std::printf("gpu ms rauch\tmedian %.1f\n", rauch.median());
    std::printf("gpu ms funken\tmedian %.1f\n", funken.median());
    std::printf("gpu ms stage\tmedian %.1f\n", buehnen.median());
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
