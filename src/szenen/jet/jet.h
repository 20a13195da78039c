// The jet scene: a night flyover with fireworks. Two measured passes: "rauch", rays through the
// smoke and haze computed from noise (the arithmetic units), and "funken", firework sparks whose
// trails are added into an integer picture with atomic additions. The jet, the smoke composite,
// the afterburner, the flares, the track and the sky are unmeasured.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/jet/fackeln.h"
#include "szenen/szene.h"

namespace quorvalen {

inline constexpr float JET_SCHRITTE = 32;    // steps per ray of "rauch" at the nominal load
inline constexpr float JET_FUNKEN = 600000;  // sparks of "funken" at the nominal load

// Workgroups of 64 sparks as (x, y): counts above 65,535 workgroups come as rows of 65,535.
std::array<std::uint32_t, 2> spark_workgroups(std::uint32_t funken);

class Jet : public Szene {
 public:
  Jet(const SzenenGeraet& geraet, const Buehne& buehne, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  std::string describe() const override;

  std::uint32_t steps() const { return schritte_; }
  std::uint32_t sparks() const { return funken_zahl_; }

 private:
  void record_composite_flares_and_flames(const Bildziel& ziel) const;
  void record_spark_image(const Bildziel& ziel) const;

  std::uint32_t schritte_;
  std::uint32_t funken_zahl_;
  std::array<Fackel, FACKELN> fackeln_;

  gpu::Buffer feuerwerk_;       // "feuerwerk": the effects' uniform
  gpu::Buffer fackeln_puffer_;  // "fackeln"
  gpu::Buffer sammeln_;         // "funken sammeln": 2560 x 1440 x 3 u32
  gpu::Texture volumen_bild_;   // "volumen": light and transmittance per ray
  gpu::TextureView volumen_sicht_;

  GeraetTeil netz_;
  gpu::ComputePipeline volumen_;
  gpu::BindGroup volumen_gruppe_;
  gpu::RenderPipeline zusammen_;
  gpu::BindGroup zusammen_gruppe_;
  gpu::ComputePipeline funken_;
  gpu::BindGroup funken_gruppe_;
  gpu::RenderPipeline funken_bild_;
  gpu::BindGroup funken_bild_gruppe_;
  gpu::RenderPipeline flamme_;
  gpu::BindGroup flamme_gruppe_;
  gpu::RenderPipeline fackel_rauch_;
  gpu::RenderPipeline fackel_kopf_;
  gpu::BindGroup fackel_gruppe_;
};

}  // namespace quorvalen
