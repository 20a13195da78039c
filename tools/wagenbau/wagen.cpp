/*
 * Builds the car file's bytes: the body from the first measure entry, a wheel from each of the
 * next four, then a brake calliper at each of those four pivots, in that order. The logo is
 * painted into the livery and wing textures, and everything is packed with the car's materials and
 * anchors.
 */
#include "wagenbau/wagen.h"

#include <algorithm>

#include "wagenbau/aufbau.h"
#include "wagenbau/datei.h"
#include "wagenbau/rad.h"

namespace quorvalen::wagenbau {

namespace {

// The pivot's x sign picks the side and positive z marks a front wheel; the outer and inner tyre
// extents are both taken as distances from the axle centre, mirrored for the -x side.
Radmass wheel_measures(const Teilmass& m) {
  const float seite = m.drehpunkt.x >= 0 ? 1.0f : -1.0f;
  const bool front = m.drehpunkt.z > 0;
  Radmass r;
  r.seite = seite;
  r.reifenradius = m.kasten_max.y;
  r.felgenbreite = front ? 0.1624f : 0.1751f;
  r.felgenradius = 0.2383f;
  r.reifen_aussen = seite > 0 ? m.kasten_max.x : -m.kasten_min.x;
  r.reifen_innen = seite > 0 ? -m.kasten_min.x : m.kasten_max.x;
  r.ecken = m.ecken;
  // Three indices per triangle.
  r.dreiecke = m.indizes / 3;
  return r;
}

Teilmass box_of(const Netz& netz, Vec3 drehpunkt) {
  Teilmass m;
  m.drehpunkt = drehpunkt;
  // Needs a non-empty mesh, since the box starts at the first vertex.
  m.kasten_min = m.kasten_max = netz.ecken.front().ort;
  for (const Ecke& e : netz.ecken) {
    m.kasten_min = {std::min(m.kasten_min.x, e.ort.x), std::min(m.kasten_min.y, e.ort.y),
                    std::min(m.kasten_min.z, e.ort.z)};
    m.kasten_max = {std::max(m.kasten_max.x, e.ort.x), std::max(m.kasten_max.y, e.ort.y),
                    std::max(m.kasten_max.z, e.ort.z)};
  }
  return m;
}

}  // namespace

Ergebnis<std::vector<std::uint8_t>> build_car_file(const PngBild& logo) {
  const auto& measures = body_and_wheel_measures();
  std::vector<Bauteil> teile;
  QV_WERT(Netz body, build_body(measures[0]));
  teile.push_back({measures[0], std::move(body)});
  for (int w = 1; w <= 4; ++w) {
    QV_WERT(Netz wheel, build_wheel(wheel_measures(measures[w])));
    teile.push_back({measures[w], std::move(wheel)});
  }
  for (int w = 1; w <= 4; ++w) {
    Netz calliper = build_calliper(measures[w].drehpunkt.x >= 0 ? 1.0f : -1.0f);
    // Each calliper keeps its wheel's pivot but gets its own bounding box.
    teile.push_back({box_of(calliper, measures[w].drehpunkt), std::move(calliper)});
  }
  QV_WERT(Palettenbild lack, paint_livery(logo));
  QV_WERT(Palettenbild fluegel, paint_wing(logo));
  const std::vector<std::uint8_t> body_bytes =
      pack_body(teile, car_materials(), car_anchors(), {std::move(lack), std::move(fluegel)});
  return pack_file(body_bytes);
}

}  // namespace quorvalen::wagenbau
