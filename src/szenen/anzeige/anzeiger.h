// The window presenter: scenes draw unthrottled into frame copies of their own, and the
// presenter thread "szenen-anzeige" carries the newest finished copy onto the scene window's
// surface once per display refresh. A stalled or slow window never blocks the measured frames.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plattform/ergebnis.h"
#include "plattform/poisonable_mutex.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/anzeige/szenen_fenster.h"

namespace quorvalen {

struct SzenenGeraet;

// One frame copy: a 16:9 picture in the surface's format that covers the window, the offset
// of the window inside it, and the copy pass's bind group.
struct BildKopie {
  gpu::Texture bild;  // "bildspeicher"
  gpu::TextureView sicht;
  std::uint32_t breite = 0;
  std::uint32_t hoehe = 0;
  gpu::Buffer versatz;    // "kopie-versatz": x and y offset, 0, 0 as u32
  gpu::BindGroup gruppe;  // "kopie"
};

// The hand-over slot shared by the runner and the presenter thread.
struct AnzeigerZustand {
  PoisonableMutex lock;
  std::shared_ptr<const BildKopie> wartend;  // the newest frame not yet taken
  std::uint64_t fehlschlaege_in_folge = 0;
  std::uint64_t dargestellt = 0;
  bool stopp = false;
  bool fehlgeschlagen = false;  // a present failed; cleared by the runner
  bool haelt_bild = false;      // the thread holds a frame it took
  bool leeren = false;          // the thread is to present the scene area's colour next
  // Bumped by each hand-over and stop (wakes the thread) and by the thread when it has
  // finished with a taken frame (wakes a runner waiting for the hand-back).
  std::atomic<std::uint32_t> weckwort{0};
};

// What the presenter thread presents with; the runner takes the lock to reconfigure.
struct AnzeigeKontext {
  ~AnzeigeKontext();
  std::mutex lock;
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  gpu::Surface surface;
  WGPUSurfaceConfiguration konfiguration{};
  gpu::RenderPipeline kopie;
};

class Anzeiger {
 public:
  Anzeiger() = default;
  Anzeiger(const Anzeiger&) = delete;
  Anzeiger& operator=(const Anzeiger&) = delete;
  // Stops and joins the thread before anything else is released.
  ~Anzeiger();

  std::vector<std::shared_ptr<BildKopie>> kopien;  // at most two, handed out in turn
  std::string protokoll;                           // "format={} groesse={}x{} bild={}x{} darstellung={}"
  std::shared_ptr<AnzeigerZustand> zustand;
  gpu::BindGroupLayout kopie_layout;
  std::shared_ptr<AnzeigeKontext> kontext;
  std::thread faden;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::shared_ptr<SzenenFenster> fenster;
  std::uint64_t rotation = 0;
  std::uint64_t verpasste_rueckgaben = 0;  // counted by the measurement loop
  std::uint64_t umgestellt = 0;            // reconfigurations after a size change
  std::uint32_t breite = 1, hoehe = 1;     // the window size the copies are made for
  std::uint32_t groesste_textur = 1;       // the device's largest 2D texture side
};

// The smallest 16:9 picture that covers a window of w x h (each at least 1), each side limited
// to the device's largest texture size.
std::pair<std::uint32_t, std::uint32_t> bedeckend(std::uint32_t w, std::uint32_t h, std::uint32_t groesste);

// Where the window's top-left corner lies in a copy of the given size: the window shows the
// copy's centre; 0 on a side where the copy is smaller than the window.
std::pair<std::uint32_t, std::uint32_t> copy_offset(std::pair<std::uint32_t, std::uint32_t> kopie,
                                                    std::pair<std::uint32_t, std::uint32_t> fenster);

enum class Darstellung { gezeigt, uebersprungen, fehlgeschlagen };

// The presenter thread's body: waits for a handed frame, waits for the next refresh tick,
// takes the newest frame, presents it with `present`, counts the outcome and hands back;
// returns once the stop flag is set. A blank asked for is presented with `blank` instead of
// the frames waiting then, and is not counted as a frame.
void run_presenter_loop(AnzeigerZustand& zustand, std::uint32_t bildrate_hz,
                        const std::function<Darstellung(const BildKopie&)>& present,
                        const std::function<Darstellung()>& blank);

// Configures the scene window's surface for the scene device, makes the copy pipeline "kopie"
// and starts the presenter thread. Errors: "the window offers no surface" (no window), the window's surface
// error, "the card cannot present to the window", "the window offers no format for this card",
// "the display thread did not start".
Ergebnis<std::unique_ptr<Anzeiger>> start_window_presenter(const SzenenGeraet& geraet,
                                                           std::shared_ptr<SzenenFenster> fenster);

// The next of the two frame copies (made on first use) for the recorded window size.
std::shared_ptr<BildKopie> make_frame_copy(Anzeiger& anzeiger);

// Makes the copy the pending frame (an older pending frame is released unseen) and wakes the
// thread. Never waits for the presenter.
void hand_frame_to_presenter(AnzeigerZustand& zustand, std::shared_ptr<const BildKopie> kopie);

// Frames presented so far; 0 when the slot's lock is poisoned.
std::uint64_t presented_count(AnzeigerZustand& zustand);

// More than 59 presents in a row failed; false when the slot's lock is poisoned.
bool presenter_stalled(AnzeigerZustand& zustand);

// Waits until the thread has finished with a frame it took and with a blank asked for, at most
// `frist`; true when it holds none (any more).
bool wait_for_hand_back(AnzeigerZustand& zustand, std::chrono::milliseconds frist);

// How long a runner waits for the thread to finish with a frame it took.
inline constexpr std::chrono::milliseconds HAND_BACK_WAIT{2000};

// Drops the frame not yet taken and waits, at most `frist`, until the thread has finished with
// one it took: after a true answer nothing handed so far reaches the window.
bool withdraw_frames(AnzeigerZustand& zustand, std::chrono::milliseconds frist);

// As withdraw_frames, and the thread then presents the scene area's colour: through the same
// surface, so that no earlier frame can still reach the window after it. True when done within
// `frist`.
bool blank_scene_area(AnzeigerZustand& zustand, std::chrono::milliseconds frist);

// Before a scene's build: when the window's size changed or a present failed, configures the
// surface for the window's size, drops the pending frame and the copies, clears the failed flag
// and counts the change. True when it reconfigured.
bool follow_window_size(Anzeiger& anzeiger);

// "umgestellt={} groesse={}x{} bild={}x{}" once the surface was reconfigured; none before.
std::optional<std::string> fmt_frame_size(const Anzeiger& anzeiger);

// Sets the stop flag, wakes the thread and joins it.
void stop_presenter(Anzeiger& anzeiger);

}  // namespace quorvalen
