// Prints, per scene pass, the processor time the scene runner's thread spends per frame of the
// measuring loop outside its waits for the GPU: the scene's recording (world uniform, car
// poses, stage frame, its passes, the final pass) and the runner's own work (submission marks,
// timestamp read-back, statistics). The thread's CPU clock stops while it waits, so the wait
// for the card is not counted. Target: at most 1 ms per frame, so that a card drawing 500
// frames per second is still measured by its own speed.
//
// Every scene the program has is measured as the runner builds it, at full settings. A scene
// the program does not have yet is stood in for by its frame shell: the stage frame with the
// real car and track, one empty timed pass per measured pass, and the final pass. The warm-up
// and the first frame are not drawn (their time only decides whether the runner keeps a scene,
// and a software device takes seconds for a full scene), and the first loop frame is not
// counted; the clock runs from the second loop frame to the scene's end.
//
//   quorvalen-szenen-bench      (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <cstdio>
#include <string>

#include "../messuhr.h"
#include "../szenen_start.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/lauf/szenen_fabrik.h"
#include "szenen/messen/messen.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

namespace {

// The frame shell of a scene the program does not have yet.
class Rahmen : public Szene {
 public:
  Rahmen(const SzenenInfo& info, const WorldAssets& world) : info_(info) {
    for (std::size_t k = 0; k < RAEDER; ++k) naben_[k] = world.car.teile[1 + k].drehpunkt;
    aufnahme_.wetter = Wetter{48, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f},
                              {0.2f, 0.2f, 0.2f}, {0.6f, 0.7f, 0.85f}, 0.0005f, 0.3f, 0, 0.62f};
    aufnahme_.schatten_halbe_groesse = 22;
  }
  const SzenenInfo& szenen_info() const override { return info_; }
  std::string describe() const override { return "Rahmen"; }

  void record_frame(const Bildziel& ziel, float t) override {
    Buehne& buehne = ziel.buehne;
    const float u = 1.5f + t * 0.1f;
    aufnahme_.kamera = {{17 * u - 30, 1.5f, 6}, {17 * u - 34, 0.6f, -1}, 45};
    aufnahme_.kamera_vorher = aufnahme_.kamera;
    aufnahme_.zeit = t;
    fill_world_uniform(buehne, aufnahme_);
    const auto teile = car_part_poses(buehne.wagen.radradien, finish_car_pose(naben_, buehne.wagen.radradien[0], u));
    wgpu().wgpuQueueWriteBuffer(buehne.queue, buehne.wagen.teile.get(), 0, teile.data(), sizeof(teile));
    buehne.extra_raeder.clear();
    const uint32_t n = static_cast<uint32_t>(info_.passes.size());
    encode_stage_frame(ziel, n, BuehnenBild{});
    for (uint32_t k = 0; k < n; ++k) empty_pass(ziel, k);
    encode_final_pass(ziel, n);
  }

 private:
  void empty_pass(const Bildziel& ziel, uint32_t k) {
    const std::string label(info_.passes[k].name);
    WGPUCommandEncoderDescriptor ed{};
    ed.label = gpu::view(label);
    gpu::CommandEncoder encoder(wgpu().wgpuDeviceCreateCommandEncoder(ziel.geraet.device->get(), &ed));
    WGPUPassTimestampWrites writes{};
    if (ziel.zeitstempel) writes.querySet = ziel.zeitstempel->slots[ziel.zeitstempel->current].queries.get();
    writes.beginningOfPassWriteIndex = 2 * k;
    writes.endOfPassWriteIndex = 2 * k + 1;
    WGPUComputePassDescriptor pd{};
    pd.label = gpu::view(label);
    pd.timestampWrites = ziel.zeitstempel ? &writes : nullptr;
    gpu::ComputePass pass(wgpu().wgpuCommandEncoderBeginComputePass(encoder.get(), &pd));
    wgpu().wgpuComputePassEncoderEnd(pass.get());
    pass.reset();
    ziel.geraet.device->submit(gpu::finish(encoder));
  }

  SzenenInfo info_;
  std::array<Vec3, RAEDER> naben_;
  Aufnahme aufnahme_;
};

struct Uhrwerk {
  uint64_t calls = 0;
  double loop_start_ms = 0;
  double loop_ms = 0;   // the runner's thread from the second loop frame to the scene's end
  double scene_ms = 0;  // of that, inside record_frame

  uint64_t counted_frames() const { return calls > 3 ? calls - 3 : 0; }
};

// Passes the loop's frames on and reads the thread's CPU clock around them.
class Stoppuhr : public Szene {
 public:
  Stoppuhr(std::unique_ptr<Szene> inner, Uhrwerk& uhr) : inner_(std::move(inner)), uhr_(uhr) {}
  ~Stoppuhr() override {
    if (uhr_.counted_frames() > 0) uhr_.loop_ms = thread_cpu_ms() - uhr_.loop_start_ms;
  }
  const SzenenInfo& szenen_info() const override { return inner_->szenen_info(); }
  std::string describe() const override { return inner_->describe(); }
  void record_frame(const Bildziel& ziel, float t) override {
    ++uhr_.calls;
    if (uhr_.calls <= 2) return;  // warm-up and first frame
    const double start = thread_cpu_ms();
    if (uhr_.calls == 4) uhr_.loop_start_ms = start;
    inner_->record_frame(ziel, t);
    if (uhr_.calls >= 4) uhr_.scene_ms += thread_cpu_ms() - start;
  }

 private:
  std::unique_ptr<Szene> inner_;
  Uhrwerk& uhr_;
};

}  // namespace

int main() {
  const std::unique_ptr<SzenenStart> bank = start_scene_bench();
  if (!bank) return 1;
  const SzenenGeraet& g = *bank->geraet;
  Buehne& buehne = bank->buehne;
  std::printf("adapter\t%s\nload average before\t%s\n", bank->karte.c_str(), load_average().c_str());
  std::printf("scene\tpass\tbuilt as\tloop frames\trunner cpu ms/frame (target <= 1.0)\tof it in record_frame\n");

  for (const char* name : {"burnout", "boxenstopp", "schikane", "ziel", "jet"}) {
    const SzenenInfo& info = *find_scene(name);
    if (info.passes[0].name == "raytracing" && !g.ray_query) {
      std::printf("%s	-	-	-	not measured: the card offers no ray queries\n", name);
      continue;
    }
    Uhrwerk uhr;
    bool stand_in = false;
    const SzenenBau bau = [&](std::string_view n, const SzenenGeraet& d, Buehne& b, const WorldAssets& w,
                              const Einstellung& e) -> std::unique_ptr<Szene> {
      std::unique_ptr<Szene> scene = build_scene(n, d, b, w, e);
      if (!scene) {
        stand_in = true;
        scene = std::make_unique<Rahmen>(info, w);
      }
      return std::make_unique<Stoppuhr>(std::move(scene), uhr);
    };
    const Messausgang outcome = measure_scene(MessAuftrag{info, g, buehne, bank->welt, Einstellung{}, bau});
    const uint64_t frames = uhr.counted_frames();
    if (frames == 0) {
      const auto* why = std::get_if<SzenenAusgang>(&outcome);
      std::printf("%s\t-\t-\t-\ttoo few frames%s%s\n", name, why ? ": " : "", why ? fmt_scene_outcome(*why).c_str() : "");
      continue;
    }
    for (size_t k = 0; k < info.passes.size(); ++k)
      std::printf("%s\t%s\t%s\t%llu\t%.3f\t%.3f\n", name, std::string(*find_scene_pass(info, k)).c_str(),
                  stand_in ? "frame shell" : "scene", static_cast<unsigned long long>(frames), uhr.loop_ms / frames,
                  uhr.scene_ms / frames);
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
