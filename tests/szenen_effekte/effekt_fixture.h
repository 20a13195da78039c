// The probe stage on llvmpipe with one fixed frame (the probe car on the asphalt strip, seen
// from the side and above): an effect is drawn between the stage passes and the final pass,
// and the output picture is read back.
#pragma once

#include <functional>
#include <vector>

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen_buehne/ausgabe_bild.h"
#include "szenen_buehne/buehne_fixture.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {

class EffectOnStage : public StageOnSoftwareGpu {
 protected:
  void SetUp() override {
    StageOnSoftwareGpu::SetUp();
    buehne_ = std::make_unique<Buehne>(build());
    ausgabe_ = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm, SZENEN_BREITE, SZENEN_HOEHE);
  }

  static Kamera camera() { return {{6, 2, 5}, {0, 0.7f, -1}, 50}; }
  // Where a world point lands in the output picture.
  static std::pair<std::uint32_t, std::uint32_t> at(Vec3 p) {
    return project(camera(), p, SZENEN_BREITE, SZENEN_HOEHE);
  }
  static void keep(const std::vector<std::uint8_t>& bild, const std::string& name) {
    save_picture(bild, name, SZENEN_BREITE, SZENEN_HOEHE);
  }

  // The car stands at x = 0, z = -1, facing +x.
  Bildziel frame_target() {
    return Bildziel{
        ausgabe_.sicht.get(), WGPUTextureFormat_RGBA8Unorm, SZENEN_BREITE, SZENEN_HOEHE, *geraet_, *buehne_, nullptr};
  }

  void draw_stage() {
    Aufnahme a;
    // clang-format off
    a.wetter = Wetter{40, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f}, {0.2f, 0.2f, 0.2f},
                      {0.6f, 0.7f, 0.85f}, 0.0005f, 0, 0, 0.62f};
    // clang-format on
    a.kamera = camera();
    a.kamera_vorher = a.kamera;
    a.zeit = 2;
    a.schatten_mitte = {0, 0, -1};
    a.schatten_halbe_groesse = 12;
    fill_world_uniform(*buehne_, a);
    const std::array<Vec3, RAEDER> naben{
        {{0.95f, 0.33f, 1.5f}, {-0.95f, 0.33f, 1.5f}, {0.95f, 0.35f, -1.4f}, {-0.95f, 0.35f, -1.4f}}};
    const WagenZustand wagen = finish_car_pose(naben, 0.33f, 2);
    write_car_frame(*buehne_, wagen, wagen, Lichter{{1, 1, 1, 0}, {0, 1, 0, 0}});
    encode_stage_frame(frame_target(), 0, BuehnenBild{});
  }

  // The stage frame, the effect, the final pass; the output's RGBA8 rows.
  std::vector<std::uint8_t> render(const std::function<void()>& effekt = {}) {
    draw_stage();
    if (effekt) effekt();
    encode_final_pass(frame_target(), 0);
    return read_output(*geraet_->device, ausgabe_);
  }

  std::unique_ptr<Buehne> buehne_;
  Ausgabe ausgabe_;
};

}  // namespace quorvalen
