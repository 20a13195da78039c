// Shows the podium scene as the window would, into a 640 x 360 picture, and prints:
// - the processor time the showing thread spends per frame (its CPU clock stops while it waits
//   for the GPU, and the fluid runs on the scene's own physics thread, so neither is counted):
//   target at most 1 ms per frame;
// - the frames shown per second of wall time against the physics ticks per second.
// Each frame is waited for, like a presented frame; the scene time follows the wall clock but
// never runs ahead of the physics.
//
//   quorvalen-sieger-bench [share 0.05..1, default 1] [seconds, default 20]
//   (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../messuhr.h"
#include "../szenen_start.h"
#include "bench/statistics.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/sieger/sieger.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

namespace {

constexpr std::uint32_t BREITE = 640, HOEHE = 360;

}  // namespace

int main(int argc, char** argv) {
  const float anteil = argc > 1 ? std::clamp(std::strtof(argv[1], nullptr), 0.05f, 1.0f) : 1.0f;
  const double sekunden = argc > 2 ? std::max(1.0, std::strtod(argv[2], nullptr)) : 20.0;
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  const gpu::Texture ausgabe = make_texture(g.device->get(), "ausgabe", BREITE, HOEHE, WGPUTextureFormat_RGBA8Unorm,
                                            WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(ausgabe);
  Einstellung einstellung;
  einstellung.last = anteil;
  Sieger szene(g, buehne, bank->welt, einstellung);
  g.device->wait_idle();
  std::printf("adapter\t%s\nload average before\t%s\nscene\t%s\nshare\t%.3f\n", bank->karte.c_str(),
              load_average().c_str(), szene.describe().c_str(), static_cast<double>(anteil));

  const float dauer = szene.szenen_info().dauer;
  std::vector<double> mit_upload, ohne_upload;  // frames that wrote a new fluid state, and the others
  const auto start = std::chrono::steady_clock::now();
  double gezeigt_s = 0;
  std::uint64_t bilder = 0;
  for (;;) {
    const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wand > sekunden) break;
    szene.advance_physics_to(static_cast<float>(wand));
    const float t = std::min({static_cast<float>(wand), std::max(szene.physics_time_ready(), 0.0f), dauer});
    const Bildziel ziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, BREITE, HOEHE, g, buehne, nullptr};
    const std::uint64_t uploads = szene.droplet_uploads();
    const double vorher = thread_cpu_ms();
    szene.record_frame(ziel, t);
    const double nachher = thread_cpu_ms();
    g.device->wait_idle();
    // The first frame makes the final pass's pipeline.
    if (bilder > 0) (szene.droplet_uploads() != uploads ? mit_upload : ohne_upload).push_back(nachher - vorher);
    ++bilder;
    gezeigt_s = t;
    if (t >= dauer) break;
  }
  const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> alle = mit_upload;
  alle.insert(alle.end(), ohne_upload.begin(), ohne_upload.end());
  double summe = 0;
  for (double ms : alle) summe += ms;
  const std::optional<float> physik = szene.physics_rate();
  std::printf("frames\t%llu\nwall s\t%.2f\nscene time shown s\t%.2f\n", static_cast<unsigned long long>(bilder), wand,
              gezeigt_s);
  std::printf("showing thread cpu ms/frame (target <= 1.0)\tmean %.3f\tmedian %.3f\n",
              alle.empty() ? 0.0 : summe / static_cast<double>(alle.size()), median(alle));
  std::printf("  frames with a new fluid state (%zu)\tmedian %.3f\n  frames without (%zu)\tmedian %.3f\n",
              mit_upload.size(), median(mit_upload), ohne_upload.size(), median(ohne_upload));
  std::printf("display frames/s\t%.2f\nphysics ticks/s\t%.2f\n", static_cast<double>(bilder) / wand,
              physik ? static_cast<double>(*physik) : 0.0);
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
