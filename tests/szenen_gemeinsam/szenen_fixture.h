// A real scene on llvmpipe: the real world (built once per test process), the real stage, and
// an output picture the frames are drawn into and read back from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "szenen/buehne/buehne.h"
#include "szenen/szene.h"
#include "szenen/welt/welt.h"
#include "szenen_buehne/ausgabe_bild.h"
#include "szenen_gpu/software_device.h"

namespace quorvalen {

// Rows of the read-back are a multiple of 256 bytes wide.
inline constexpr std::uint32_t SZENEN_BREITE = 512, SZENEN_HOEHE = 288;

class SceneOnSoftwareGpu : public SoftwareSceneGpu {
 public:
  // The real world, built on first use.
  static const WorldAssets& world();

 protected:
  void SetUp() override;

  // Settings of a small load: the measured pass scaled down by `anteil`.
  static Einstellung reduced(float anteil);

  Bildziel frame_target(ZeitstempelStand* zeitstempel = nullptr);

  // The scene's frame at t, read back.
  std::vector<std::uint8_t> render(Szene& szene, float t);

  // Only the stage's passes and the final pass: `vorbereiten` writes the car and the world
  // uniform, `n` is the scene's measured pass count.
  std::vector<std::uint8_t> render_stage(const std::function<void(Buehne&)>& vorbereiten, std::uint32_t n,
                                         bool wagen = true);

  // Whether the scene's picture shows the car where the stage draws it: of the pixels where the
  // stage's picture with the car and without it differ clearly, the share at which the scene's
  // picture is nearer to the one with the car. Fails when the car covers fewer than 200 pixels.
  double car_shown(const std::vector<std::uint8_t>& szene, const std::function<void(Buehne&)>& vorbereiten);

  std::optional<std::string> gpu_error();

  std::pair<std::uint32_t, std::uint32_t> at(const Kamera& kamera, Vec3 p) const {
    return project(kamera, p, SZENEN_BREITE, SZENEN_HOEHE);
  }

  void keep(const std::vector<std::uint8_t>& bild, const std::string& name) const {
    save_picture(bild, name, SZENEN_BREITE, SZENEN_HOEHE);
  }

  std::shared_ptr<SzenenGeraet> geraet_;
  std::unique_ptr<Buehne> buehne_;
  Ausgabe ausgabe_;
};

// The largest channel difference of two pictures at a pixel.
int difference_at(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                  std::pair<std::uint32_t, std::uint32_t> at, std::uint32_t breite = SZENEN_BREITE,
                  std::uint32_t hoehe = SZENEN_HOEHE);

// How many pixels of the rectangle [x0, x1) x [y0, y1) differ by more than `schwelle`.
int changed_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t x0,
                   std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, int schwelle);

}  // namespace quorvalen
