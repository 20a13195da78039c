// What a chicane frame shows, worked out on the processor: the car played back from the
// recorded drive, the camera beside the track whose zoom follows the car, the light, and the
// tyre-smoke clouds born where the rear wheels slide and where a wheel lands again.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/physik/fahrwerk.h"

namespace quorvalen {

struct TrackLayout;
struct WagenModell;

inline constexpr std::size_t SCHIKANE_WOELKCHEN = 1024;  // clouds the smoke keeps at most
inline constexpr float SCHIKANE_RUNDEN = 4;              // rounds of the chain at the nominal load

// The clouds in the order the drive makes them, at most `hoechstens`. Their birth times are
// times of the recorded drive (simulated time), so the smoke slows down with the slow motion.
std::vector<Woelkchen> chicane_smoke_clouds(const SuspensionTable& fahrt, const std::array<Vec3, RAEDER>& drehpunkte,
                                            std::size_t hoechstens);

class SchikaneAblauf {
 public:
  SchikaneAblauf(std::shared_ptr<const SuspensionTable> fahrt, const WagenModell& wagen, const TrackLayout& strecke);

  WagenZustand car(float t) const;
  Kamera camera(float u) const;
  Aufnahme frame_settings(float t) const;
  // The time of the recorded drive at scene time t: the clock the smoke runs on.
  float smoke_time(float t) const;
  // Horizontal distance from the camera to where the car was a frame ago.
  float focus_distance(float t) const;
  Vec3 camera_point() const { return kamera_; }
  const std::array<Vec3, RAEDER>& wheel_pivots() const { return drehpunkte_; }
  const SuspensionTable& drive() const { return *fahrt_; }

 private:
  std::shared_ptr<const SuspensionTable> fahrt_;
  std::array<Vec3, RAEDER> drehpunkte_;
  Vec3 kamera_;  // the fixed eye beside the chicane
};

}  // namespace quorvalen
