// Prints the gravel-bed scene's figures at full settings (every stone, the physics on the whole
// worker plan): how many frames per second the display draws at 640 x 360 while the physics
// thread computes ahead, against the physics' own steps per second; and the processor time the
// display thread spends per frame outside its waits for the GPU (target: at most 1 ms). That
// time is the thread's CPU clock, which stops while the thread waits; the physics runs on its
// own thread and is not in it. The display plays the scene in real time, never ahead of the
// physics, as the window does.
//
//   quorvalen-kiesbett-bench      (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <chrono>
#include <cstdio>
#include <thread>

#include "../messuhr.h"
#include "../szenen_start.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/kiesbett/kiesbett.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

int main() {
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  constexpr std::uint32_t BREITE = 640, HOEHE = 360;
  const gpu::Texture bild = make_texture(g.device->get(), "bild", BREITE, HOEHE, WGPUTextureFormat_RGBA8Unorm,
                                         WGPUTextureUsage_RenderAttachment);
  const gpu::TextureView sicht = default_view(bild);
  std::printf("adapter\t%s\nload average before\t%s\n", bank->karte.c_str(), load_average().c_str());

  Kiesbett szene(g, buehne, bank->welt, Einstellung{});
  std::printf("scene\t%s\n", szene.describe().c_str());
  using Uhr = std::chrono::steady_clock;
  // Like the window: wait until the physics has its first steps, then play in real time.
  while (szene.physics_time_ready() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const Uhr::time_point start = Uhr::now();
  double gehalten = 0;  // scene seconds the display waited for the physics
  std::uint64_t bilder = 0;
  double cpu_ms = 0;
  float t = 0;
  while (t < szene.szenen_info().dauer) {
    const float wand = std::chrono::duration<float>(Uhr::now() - start).count() - static_cast<float>(gehalten);
    const float bereit = szene.physics_time_ready();
    t = std::min(wand, bereit);
    if (bereit < wand) gehalten += wand - bereit;
    szene.advance_physics_to(t);
    const double vorher = thread_cpu_ms();
    szene.record_frame(Bildziel{sicht.get(), WGPUTextureFormat_RGBA8Unorm, BREITE, HOEHE, g, buehne, nullptr}, t);
    // The first frame also makes the final pass's pipeline for the picture's format.
    if (bilder > 0) cpu_ms += thread_cpu_ms() - vorher;
    g.device->wait_idle();
    ++bilder;
  }
  const double lauf_s = std::chrono::duration<double>(Uhr::now() - start).count();
  const std::optional<float> physik = szene.physics_rate();
  std::printf("display frames\t%llu in %.2f s: %.2f frames/s at %ux%u\n", static_cast<unsigned long long>(bilder),
              lauf_s, static_cast<double>(bilder) / lauf_s, BREITE, HOEHE);
  std::printf("physics rate\t%.2f steps/s (the scene needs 60)\n", physik ? static_cast<double>(*physik) : 0.0);
  std::printf("display held for the physics\t%.2f s\n", gehalten);
  std::printf("display cpu ms/frame outside GPU waits (target <= 1.0)\t%.3f\n", cpu_ms / static_cast<double>(bilder - 1));
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
