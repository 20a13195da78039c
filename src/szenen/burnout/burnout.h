// The burnout scene: the car stands at the start line under a gantry of five lights, spinning
// its rear wheels in thick tyre smoke; when the lights go out it launches along +x and the
// smoke hangs in low evening light. Its measured pass "rauch" blends soft faces over each
// other into the stage's 16-bit picture: fill rate.
#pragma once

#include "plattform/webgpu/gpu.h"
#include "szenen/burnout/burnout_ablauf.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct WorldAssets;

class Burnout : public Szene {
 public:
  Burnout(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  std::string describe() const override;

  const BurnoutAblauf& ablauf() const { return ablauf_; }

 private:
  BurnoutAblauf ablauf_;
  gpu::RenderPipeline pipeline_;  // "rauch"
  gpu::Buffer werte_;             // "rauch"
  gpu::BindGroup gruppe_;         // "rauch"
};

}  // namespace quorvalen
