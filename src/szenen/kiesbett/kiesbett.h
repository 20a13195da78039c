// The gravel-bed scene: the car slides off the track into the gravel trap and throws up the
// stones. It measures the processor: the stones are computed by the gravel physics on a thread
// of its own, ahead of the display; the picture replays the physics steps it receives, blended
// towards the next one, and everything drawn is unmeasured.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plattform/webgpu/gpu.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/physik/physik_faden.h"
#include "szenen/physik/physik_lauf.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct TrackLayout;
struct WagenModell;
struct WorldAssets;

// Which of the two stone buffers holds which physics step, and what a frame writes into them.
struct KornPuffer {
  std::array<std::optional<std::uint64_t>, 2> schritt;  // the step a buffer holds, none: the start
  std::size_t satz = 0;                                 // the bind group whose first buffer is current
};

// One upload into a buffer.
struct KornSchreiben {
  std::size_t puffer = 0;
  std::uint64_t schritt = 0;
};

// The writes that bring the current step into one buffer and the next into the other, and the
// buffers' new contents (buffers that hold a step already are not written again).
std::array<std::optional<KornSchreiben>, 2> plan_stone_uploads(KornPuffer& puffer, std::optional<std::uint64_t> jetzt,
                                                               std::optional<std::uint64_t> naechster);

// The blend towards the next step: only when it follows the current step directly.
float step_blend(float t, std::optional<std::uint64_t> jetzt, std::optional<std::uint64_t> naechster);

class Kiesbett : public PhysikSzene {
 public:
  // The world outlives the scene (the runner holds it for the whole run).
  Kiesbett(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  float physics_time_ready() override;
  void advance_physics_to(float t) override;
  std::optional<float> physics_rate() override;
  std::uint64_t states_uploaded() const override { return hochgeladen_; }
  std::string describe() const override;

  const SlidePath& slide_path() const { return pfad_; }
  std::uint64_t moving_stones() const { return bewegt_; }
  std::uint64_t resting_stones() const { return ruhend_; }
  // The physics step the last frame showed, null before the first one arrived.
  const KiesBild* shown() const { return aktuell_ ? &*aktuell_ : nullptr; }

 private:
  float take_steps(WGPUQueue queue, float t);

  const TrackLayout& strecke_;
  const WagenModell& wagen_;
  SlidePath pfad_;
  std::uint64_t bewegt_ = 0;
  std::uint64_t ruhend_ = 0;
  std::string beschreibung_;
  std::array<gpu::Buffer, 2> koerner_;
  std::array<gpu::BindGroup, 2> saetze_;
  KornPuffer puffer_;
  std::uint64_t hochgeladen_ = 0;
  gpu::Buffer stein_ecken_;
  gpu::Buffer stein_indizes_;
  gpu::RenderPipeline kies_;
  gpu::RenderPipeline kies_schatten_;
  QualmSatz qualm_;
  QualmSatz staub_;
  std::optional<KiesBild> aktuell_;
  std::optional<KiesBild> naechstes_;
  // Last: the physics thread is stopped and joined before the GPU objects go.
  std::unique_ptr<PhysikLauf<Korn>> lauf_;
};

}  // namespace quorvalen
