// The measurement of one GPU scene: build it, one warm-up frame and one timed first frame,
// then frames as fast as the card allows for the scene's duration, each timed on the
// processor's clock and each measured pass with GPU timestamps; only frames whose scene time
// lies in the measuring window count.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <variant>

#include "szenen/anzeige/anzeiger.h"
#include "szenen/ergebnis/ausgang.h"
#include "szenen/ergebnis/fortschritt.h"
#include "szenen/ergebnis/messung.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/szene.h"

namespace quorvalen {

struct WorldAssets;

// Builds the named scene on the device and stage; null when this program has no such scene.
using SzenenBau =
    std::function<std::unique_ptr<Szene>(std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                         const WorldAssets& assets, const Einstellung& einstellung)>;

// Seconds of the phases of a complete measurement.
struct Phasenzeiten {
  double vorbereitung = 0;  // the build
  double aufwaermen = 0;    // the warm-up frame
  double erstes_bild = 0;   // the timed first frame
  double messung = 0;       // first measured frame to the end of the last
  double ausklang = 0;      // the rest of the loop after the last measured frame
};

struct GemesseneSzene {
  SzenenMessung messung;
  Phasenzeiten zeiten;
};

using Messausgang = std::variant<GemesseneSzene, SzenenAusgang>;

struct MessAuftrag {
  const SzenenInfo& info;
  const SzenenGeraet& geraet;
  Buehne& buehne;
  const WorldAssets& assets;
  Einstellung einstellung;
  const SzenenBau& bau;
  Anzeiger* anzeiger = nullptr;    // the window's presenter, when the scene is shown
  SzenenMelder* melder = nullptr;  // where the frame rate goes while the scene is shown
};

// The scene object lives only inside the call. A failure thrown by the scene passes through.
// With a presenter the frames go to the window (at most 60 a second inside the measuring
// window) and the frame rate to the melder.
Messausgang measure_scene(const MessAuftrag& auftrag);

// The off-screen picture a scene is drawn into when no window shows it.
inline constexpr uint32_t OFFSCREEN_WIDTH = 1280;
inline constexpr uint32_t OFFSCREEN_HEIGHT = 720;

}  // namespace quorvalen
