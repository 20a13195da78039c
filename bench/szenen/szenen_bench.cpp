// Prints, per scene pass, the processor time the scene runner's thread spends per frame of the
// measuring loop outside its waits for the GPU: the scene's recording (world uniform, car
// poses, stage frame, its passes, the final pass) and the runner's own work (submission marks,
// timestamp read-back, statistics). The thread's CPU clock stops while it waits, so the wait
// for the card is not counted. Target: at most 1 ms per frame, so that a card drawing 500
// frames per second is still measured by its own speed.
//
// Every scene is measured as the runner builds it, at full settings. The warm-up
// and the first frame are not drawn (their time only decides whether the runner keeps a scene,
// and a software device takes seconds for a full scene), and the first loop frame is not
// counted; the clock runs from the second loop frame to the scene's end.
//
//   quorvalen-szenen-bench      (QUORVALEN_TEST_SOFTWARE_GPU=1 where only the software device exists)
#include <cstdio>
#include <string>

#include "../bildzeiten.h"
#include "../messuhr.h"
#include "../szenen_start.h"
#include "szenen/buehne/buehne.h"
#include "szenen/messen/messen.h"
#include "szenen/register/szenen_register.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

namespace {

struct Uhrwerk {
  uint64_t calls = 0;
  double loop_start_ms = 0;
  double loop_ms = 0;  // the runner's thread from the second loop frame to the scene's end
  BildZeiten szene;    // of that, each frame inside record_frame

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
    if (uhr_.calls == 4) uhr_.loop_start_ms = thread_cpu_ms();
    if (uhr_.calls >= 4) uhr_.szene.measure([&] { inner_->record_frame(ziel, t); });
    else inner_->record_frame(ziel, t);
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
  std::printf("scene\tpass\tloop frames\trunner cpu ms/frame (target <= 1.0)\tof it in record_frame: %s\n",
              BildZeiten::HEADER);

  for (const SzenenEintrag* row : gpu_scenes()) {
    const SzenenInfo& info = row->info;
    const char* name = info.name.data();  // the catalogue's names are literals
    if (info.passes[0].name == "raytracing" && !g.ray_query) {
      std::printf("%s	-	-	not measured: the card offers no ray queries\n", name);
      continue;
    }
    Uhrwerk uhr;
    const SzenenBau bau = [&](std::string_view n, const SzenenGeraet& d, Buehne& b, const WorldAssets& w,
                              const Einstellung& e) -> std::unique_ptr<Szene> {
      return std::make_unique<Stoppuhr>(build_scene(n, d, b, w, e), uhr);
    };
    const Messausgang outcome = measure_scene(MessAuftrag{info, g, buehne, bank->welt, Einstellung{}, bau});
    const uint64_t frames = uhr.counted_frames();
    if (frames == 0) {
      const auto* why = std::get_if<SzenenAusgang>(&outcome);
      std::printf("%s\t-\t-\ttoo few frames%s%s\n", name, why ? ": " : "", why ? fmt_scene_outcome(*why).c_str() : "");
      continue;
    }
    for (size_t k = 0; k < info.passes.size(); ++k)
      std::printf("%s\t%s\t%llu\t%.3f\t%s\n", name, std::string(*find_scene_pass(info, k)).c_str(),
                  static_cast<unsigned long long>(frames), uhr.loop_ms / frames, uhr.szene.row().c_str());
  }
  std::printf("load average after\t%s\n", load_average().c_str());
  return 0;
}
