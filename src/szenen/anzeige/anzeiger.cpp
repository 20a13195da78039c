/*
 * Shows rendered scene frames in a window through a WebGPU surface, paced to the display refresh
 * by a dedicated presenter thread. The runner takes a copy from make_frame_copy, renders into it
 * and passes it on with hand_frame_to_presenter. The presenter loop takes the newest waiting copy,
 * presents it and hands it back. Both sides share AnzeigerZustand under its lock, and each change
 * the other side must see bumps the wake word and wakes its waiters. The surface and its
 * configuration sit in AnzeigeKontext under a separate lock, so follow_window_size can reconfigure
 * between presents.
 */
#include "szenen/anzeige/anzeiger.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "plattform/address_wait.h"
#include "plattform/thread.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {
namespace {

using gpu::view;

// A format without a name here shows as "Format" plus the enum's number.
std::string format_name(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_BGRA8Unorm: return "Bgra8Unorm";
    case WGPUTextureFormat_BGRA8UnormSrgb: return "Bgra8UnormSrgb";
    case WGPUTextureFormat_RGBA8Unorm: return "Rgba8Unorm";
    case WGPUTextureFormat_RGBA8UnormSrgb: return "Rgba8UnormSrgb";
    case WGPUTextureFormat_RGB10A2Unorm: return "Rgb10a2Unorm";
    case WGPUTextureFormat_RGBA16Float: return "Rgba16Float";
    default: return "Format" + std::to_string(static_cast<std::uint32_t>(format));
  }
}

std::string present_mode_name(WGPUPresentMode modus) {
  switch (modus) {
    case WGPUPresentMode_Immediate: return "Immediate";
    case WGPUPresentMode_Mailbox: return "Mailbox";
    case WGPUPresentMode_Fifo: return "Fifo";
    case WGPUPresentMode_FifoRelaxed: return "FifoRelaxed";
    default: return "Undefined";
  }
}

std::string size_text(std::uint32_t breite, std::uint32_t hoehe) {
  return std::to_string(breite) + "x" + std::to_string(hoehe);
}

bool is_srgb(WGPUTextureFormat format) {
  // Surfaces offer no compressed formats.
  return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

// A 0x00RRGGBB colour as the clear value that stores exactly those bytes in `format`.
WGPUColor clear_colour(std::uint32_t rgb, WGPUTextureFormat format) {
  // On an sRGB surface the byte is decoded to linear light, because the surface encodes again on
  // store. 0x80 is 128/255 ≈ 0.502 and becomes about 0.216. Other formats take the normalised
  // value directly.
  const auto channel = [&](int shift) {
    const double c = ((rgb >> shift) & 0xFF) / 255.0;
    if (!is_srgb(format)) return c;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return {channel(16), channel(8), channel(0), 1};
}

// Paces the presenter to the display: sleeps until the next refresh tick counted from `anfang`.
void wait_for_next_tick(const timespec& anfang, std::uint32_t bildrate) {
  // One refresh period in nanoseconds, 16666666 at 60 Hz; a rate of 0 is treated as 1 Hz.
  const std::int64_t takt = 1000000000 / std::max(bildrate, 1u);
  timespec jetzt{};
  clock_gettime(CLOCK_MONOTONIC, &jetzt);
  const std::int64_t seit = (jetzt.tv_sec - anfang.tv_sec) * 1000000000 + (jetzt.tv_nsec - anfang.tv_nsec);
  // Picks the next whole period after now on the grid that starts at anfang. At 60 Hz, 20 ms after
  // anfang gives 33333332 ns, the end of the second period.
  const std::int64_t ziel = (seit / takt + 1) * takt;
  timespec wecken{anfang.tv_sec + static_cast<time_t>((anfang.tv_nsec + ziel) / 1000000000),
                  static_cast<long>((anfang.tv_nsec + ziel) % 1000000000)};
  // The sleep targets an absolute time, so retrying after a signal does not lengthen it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wecken, nullptr) == EINTR) {
  }
}

void configure(AnzeigeKontext& k) { wgpu().wgpuSurfaceConfigure(k.surface.get(), &k.konfiguration); }

// Presents one pass on the surface's current texture: cleared to `farbe`, with the frame copied
// over it by the "kopie" pipeline when there is one.
Darstellung present_pass(AnzeigeKontext& k, const SzenenFenster& fenster, WGPUColor farbe, const BildKopie* bild) {
  const auto& w = wgpu();
  const auto [breite, hoehe] = fenster.window_size();
  if (breite != k.konfiguration.width || hoehe != k.konfiguration.height) {
    // The window changed size: configure the surface anew instead of failing presents.
    k.konfiguration.width = breite;
    k.konfiguration.height = hoehe;
    configure(k);
  }
  WGPUSurfaceTexture flaeche{};
  w.wgpuSurfaceGetCurrentTexture(k.surface.get(), &flaeche);
  const gpu::Texture textur(flaeche.texture);
  // A timeout only skips this frame; any other non-success status counts as a failure.
  switch (flaeche.status) {
    case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
    case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal: break;
    case WGPUSurfaceGetCurrentTextureStatus_Timeout: return Darstellung::uebersprungen;
    default: return Darstellung::fehlgeschlagen;
  }
  const gpu::TextureView ziel = default_view(textur);
  const std::string_view name = bild != nullptr ? "kopie" : "leeren";
  WGPUCommandEncoderDescriptor ed{};
  ed.label = view(name);
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(k.device, &ed));
  const WGPURenderPassColorAttachment anhang = cleared_attachment(ziel.get(), farbe);
  WGPURenderPassDescriptor pd{};
  pd.label = view(name);
  pd.colorAttachmentCount = 1;
  pd.colorAttachments = &anhang;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder.get(), &pd));
  // Bind group 0 supplies the copy's texture and offset buffer for the three-vertex draw; without
  // a frame the pass only clears.
  if (bild != nullptr) {
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), k.kopie.get());
    w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, bild->gruppe.get(), 0, nullptr);
    w.wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  }
  w.wgpuRenderPassEncoderEnd(pass.get());
  const gpu::CommandBuffer befehle = gpu::finish(encoder);
  WGPUCommandBuffer puffer = befehle.get();
  w.wgpuQueueSubmit(k.queue, 1, &puffer);
  w.wgpuSurfacePresent(k.surface.get());
  return Darstellung::gezeigt;
}

void run_presenter_thread(const std::shared_ptr<AnzeigeKontext>& kontext, AnzeigerZustand& zustand,
                          const SzenenFenster& fenster) {
  // Each callback holds the context lock for the whole pass, so a reconfigure cannot land
  // mid-pass. Frames get a black clear behind the copy; a blank uses the window background
  // converted for the surface format.
  run_presenter_loop(
      zustand, fenster.refresh_rate(),
      [&](const BildKopie& bild) {
        std::lock_guard kontext_guard(kontext->lock);
        return present_pass(*kontext, fenster, {0, 0, 0, 1}, &bild);
      },
      [&] {
        std::lock_guard kontext_guard(kontext->lock);
        return present_pass(*kontext, fenster, clear_colour(fenster.background(), kontext->konfiguration.format),
                            nullptr);
      });
}

}  // namespace

// Each round waits for a waiting frame, a blank request or stop, then sleeps to the next tick. It
// takes the work under the lock, presents outside it, records the outcome and hands back.
void run_presenter_loop(AnzeigerZustand& zustand, std::uint32_t bildrate_hz,
                        const std::function<Darstellung(const BildKopie&)>& present,
                        const std::function<Darstellung()>& blank) {
  timespec anfang{};
  clock_gettime(CLOCK_MONOTONIC, &anfang);
  for (;;) {
    for (;;) {
      std::uint32_t gesehen;
      {
        auto guard = zustand.lock.lock();
        if (zustand.stopp) return;
        if (zustand.wartend || zustand.leeren) break;
        // The word is read under the lock and waited on with that value, so a bump that lands
        // before the wait starts is not missed.
        gesehen = zustand.weckwort.load();
      }
      wait_on_address(zustand.weckwort, gesehen);
    }
    wait_for_next_tick(anfang, bildrate_hz);
    std::shared_ptr<const BildKopie> bild;
    bool leer = false;
    {
      auto guard = zustand.lock.lock();
      if (zustand.stopp) return;
      // A blank request takes precedence and discards any waiting frame.
      leer = std::exchange(zustand.leeren, false);
      if (!leer) bild = std::move(zustand.wartend);
      zustand.wartend.reset();
      // Stays set while presenting, so wait_for_hand_back cannot return while the frame is still
      // in use.
      zustand.haelt_bild = leer || bild != nullptr;
    }
    // The waiting frame may have been withdrawn during the tick sleep; nothing is presented then.
    if (!leer && !bild) continue;
    const Darstellung ausgang = leer ? blank() : present(*bild);
    {
      auto guard = zustand.lock.lock();
      if (leer) {
        // Not a frame of a scene: counts neither as shown nor as failed.
      } else if (ausgang == Darstellung::gezeigt) {
        zustand.fehlschlaege_in_folge = 0;
        ++zustand.dargestellt;
      } else if (ausgang == Darstellung::fehlgeschlagen) {
        ++zustand.fehlschlaege_in_folge;
        zustand.fehlgeschlagen = true;
      }
    }
    // The frame is released before haelt_bild is cleared, so the runner never resumes while this
    // side still holds the copy.
    bild.reset();
    {
      // Hand back: a runner waiting before its next scene may go on.
      auto guard = zustand.lock.lock();
      zustand.haelt_bild = false;
      zustand.weckwort.fetch_add(1);
    }
    wake_by_address_all(zustand.weckwort);
  }
}

// Releases the pipeline first, then the surface after unconfiguring it, then the device and queue
// references taken in start_window_presenter.
AnzeigeKontext::~AnzeigeKontext() {
  kopie.reset();
  if (surface) wgpu().wgpuSurfaceUnconfigure(surface.get());
  surface.reset();
  if (queue != nullptr) wgpu().wgpuQueueRelease(queue);
  if (device != nullptr) wgpu().wgpuDeviceRelease(device);
}

// Smallest 16:9 size covering w×h, rounded up, with each side capped at groesste on its own.
// 1920×1200 is too tall, so the width becomes (19200+8)/9 = 2134. 2560×1080 is too wide, so the
// height becomes (23040+15)/16 = 1440. A zero side counts as 1.
std::pair<std::uint32_t, std::uint32_t> bedeckend(std::uint32_t w, std::uint32_t h, std::uint32_t groesste) {
  const std::uint64_t b = std::max(w, 1u), hh = std::max(h, 1u);
  std::uint64_t bb, bh;
  if (b * 9 < hh * 16) {
    bb = (hh * 16 + 8) / 9;
    bh = hh;
  } else {
    bb = b;
    bh = (b * 9 + 15) / 16;
  }
  const std::uint64_t grenze = std::max(groesste, 1u);
  return {static_cast<std::uint32_t>(std::min(bb, grenze)), static_cast<std::uint32_t>(std::min(bh, grenze))};
}

// Centres the window in the copy: 2134 against 1920 gives x = 107. A copy smaller than the window
// gives 0.
std::pair<std::uint32_t, std::uint32_t> copy_offset(std::pair<std::uint32_t, std::uint32_t> kopie,
                                                    std::pair<std::uint32_t, std::uint32_t> fenster) {
  return {kopie.first >= fenster.first ? (kopie.first - fenster.first) / 2 : 0,
          kopie.second >= fenster.second ? (kopie.second - fenster.second) / 2 : 0};
}

Ergebnis<std::unique_ptr<Anzeiger>> start_window_presenter(const SzenenGeraet& geraet,
                                                           std::shared_ptr<SzenenFenster> fenster) {
  const auto& w = wgpu();
  if (!fenster) return fehler("the window offers no surface");
  QV_WERT(gpu::Surface flaeche, fenster->create_window_surface(geraet.instance->get()));

  const WGPUDevice device = geraet.device->get();
  const gpu::Adapter adapter(w.wgpuDeviceGetAdapter(device));
  WGPUSurfaceCapabilities faehig{};
  if (w.wgpuSurfaceGetCapabilities(flaeche.get(), adapter.get(), &faehig) != WGPUStatus_Success) {
    return fehler("the card cannot present to the window");
  }
  // Frees the capability arrays on every return from here on, error returns included.
  struct Freigabe {
    WGPUSurfaceCapabilities& f;
    ~Freigabe() { wgpu().wgpuSurfaceCapabilitiesFreeMembers(f); }
  } freigabe{faehig};
  if (faehig.formatCount == 0) return fehler("the window offers no format for this card");
  // Takes the first offered format that is not sRGB; only when all are sRGB does the first one
  // stay.
  WGPUTextureFormat format = faehig.formats[0];
  for (std::size_t i = 0; i < faehig.formatCount; ++i) {
    if (!is_srgb(faehig.formats[i])) {
      format = faehig.formats[i];  // the final pass applies gamma itself
      break;
    }
  }
  // Fifo is the default. A later match overrides an earlier one, so Immediate wins over Mailbox
  // when both are offered.
  WGPUPresentMode modus = WGPUPresentMode_Fifo;
  for (WGPUPresentMode gewuenscht : {WGPUPresentMode_Mailbox, WGPUPresentMode_Immediate}) {
    if (std::find(faehig.presentModes, faehig.presentModes + faehig.presentModeCount, gewuenscht) !=
        faehig.presentModes + faehig.presentModeCount) {
      modus = gewuenscht;
    }
  }

  auto anzeiger = std::make_unique<Anzeiger>();
  anzeiger->fenster = fenster;
  anzeiger->format = format;
  const auto [breite, hoehe] = fenster->window_size();
  anzeiger->breite = breite;
  anzeiger->hoehe = hoehe;
  WGPULimits grenzen{};
  w.wgpuDeviceGetLimits(device, &grenzen);
  anzeiger->groesste_textur = grenzen.maxTextureDimension2D;

  auto kontext = std::make_shared<AnzeigeKontext>();
  // Extra references, because ~AnzeigeKontext releases both the device and the queue.
  w.wgpuDeviceAddRef(device);
  kontext->device = device;
  w.wgpuQueueAddRef(geraet.device->queue());
  kontext->queue = geraet.device->queue();
  kontext->surface = std::move(flaeche);
  WGPUSurfaceConfiguration& k = kontext->konfiguration;
  k.device = device;
  k.format = format;
  k.usage = WGPUTextureUsage_RenderAttachment;
  k.width = breite;
  k.height = hoehe;
  k.alphaMode = faehig.alphaModeCount > 0 ? faehig.alphaModes[0] : WGPUCompositeAlphaMode_Auto;
  k.presentMode = modus;
  configure(*kontext);

  const auto [bild_breite, bild_hoehe] = bedeckend(breite, hoehe, anzeiger->groesste_textur);
  anzeiger->protokoll = "format=" + format_name(format) + " groesse=" + size_text(breite, hoehe) +
                        " bild=" + size_text(bild_breite, bild_hoehe) + " darstellung=" + present_mode_name(modus);

  // Binding 0 is the copy's texture and binding 1 its offset uniform, matching the groups built in
  // make_frame_copy.
  anzeiger->kopie_layout =
      make_bind_group_layout(device, "kopie",
                             {texture_entry(0, WGPUShaderStage_Fragment, WGPUTextureSampleType_Float),
                              buffer_entry(1, WGPUShaderStage_Fragment, WGPUBufferBindingType_Uniform)});
  const gpu::ShaderModule modul = make_scene_module(*geraet.device, "kopie", "kopie");
  const gpu::PipelineLayout layout = make_pipeline_layout(device, "kopie", {anzeiger->kopie_layout.get()});
  kontext->kopie =
      make_full_picture_pipeline(device, "kopie", layout.get(), modul.get(), "vs_kopie", "fs_kopie", format);

  anzeiger->kontext = kontext;
  anzeiger->zustand = std::make_shared<AnzeigerZustand>();
  try {
    anzeiger->faden = start_thread("szenen-anzeige", [kontext, zustand = anzeiger->zustand, fenster] {
      run_presenter_thread(kontext, *zustand, *fenster);
    });
  } catch (const std::system_error&) {
    return fehler("the display thread did not start");
  }
  return anzeiger;
}

Anzeiger::~Anzeiger() { stop_presenter(*this); }

// Does nothing when the thread never started or has already stopped, so repeated calls are
// harmless.
void stop_presenter(Anzeiger& anzeiger) {
  if (!anzeiger.faden.joinable()) return;
  {
    auto guard = anzeiger.zustand->lock.lock();
    anzeiger.zustand->stopp = true;
    anzeiger.zustand->weckwort.fetch_add(1);
  }
  wake_by_address_all(anzeiger.zustand->weckwort);
  anzeiger.faden.join();
}

// Keeps two copies, each covering the window at 16:9 with a 16-byte offset uniform, and returns
// them alternately. The runner can draw into one while the presenter may still hold the other.
// After follow_window_size clears the set, the copies are rebuilt here.
std::shared_ptr<BildKopie> make_frame_copy(Anzeiger& a) {
  const WGPUDevice device = a.kontext->device;
  while (a.kopien.size() < 2) {
    auto kopie = std::make_shared<BildKopie>();
    std::tie(kopie->breite, kopie->hoehe) = bedeckend(a.breite, a.hoehe, a.groesste_textur);
    kopie->bild = make_texture(device, "bildspeicher", kopie->breite, kopie->hoehe, a.format,
                               WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment);
    kopie->sicht = default_view(kopie->bild);
    const auto [x, y] = copy_offset({kopie->breite, kopie->hoehe}, {a.breite, a.hoehe});
    const std::uint32_t versatz[4] = {x, y, 0, 0};
    kopie->versatz = gpu::Buffer([&] {
      WGPUBufferDescriptor d{};
      d.label = view("kopie-versatz");
      d.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
      d.size = sizeof(versatz);
      return wgpu().wgpuDeviceCreateBuffer(device, &d);
    }());
    wgpu().wgpuQueueWriteBuffer(a.kontext->queue, kopie->versatz.get(), 0, versatz, sizeof(versatz));
    kopie->gruppe = make_bind_group(device, "kopie", a.kopie_layout.get(),
                                    {bind_view(0, kopie->sicht.get()), bind_buffer(1, kopie->versatz.get())});
    a.kopien.push_back(std::move(kopie));
  }
  return a.kopien[a.rotation++ % 2];
}

// The newest frame replaces any waiting one. A replaced, unseen frame is released at return, after
// the lock is dropped.
void hand_frame_to_presenter(AnzeigerZustand& zustand, std::shared_ptr<const BildKopie> kopie) {
  std::shared_ptr<const BildKopie> ungesehen;
  {
    auto guard = zustand.lock.lock();
    ungesehen = std::exchange(zustand.wartend, std::move(kopie));
    zustand.weckwort.fetch_add(1);
  }
  wake_by_address_all(zustand.weckwort);
}

std::uint64_t presented_count(AnzeigerZustand& zustand) {
  auto guard = zustand.lock.lock();
  return guard.poisoned() ? 0 : zustand.dargestellt;
}

// Sixty or more failed presents in a row count as a stall.
bool presenter_stalled(AnzeigerZustand& zustand) {
  auto guard = zustand.lock.lock();
  return !guard.poisoned() && zustand.fehlschlaege_in_folge > 59;
}

// True once the presenter holds no frame and no blank is pending; false if the deadline passes
// first.
bool wait_for_hand_back(AnzeigerZustand& zustand, std::chrono::milliseconds frist) {
  const auto ende = std::chrono::steady_clock::now() + frist;
  for (;;) {
    std::uint32_t gesehen;
    {
      auto guard = zustand.lock.lock();
      if (!zustand.haelt_bild && !zustand.leeren) return true;
      gesehen = zustand.weckwort.load();
    }
    const auto rest = ende - std::chrono::steady_clock::now();
    if (rest <= std::chrono::nanoseconds::zero()) return false;
    wait_on_address(zustand.weckwort, gesehen, rest);
  }
}

// Drops only the waiting frame, then waits for any frame already being presented.
bool withdraw_frames(AnzeigerZustand& zustand, std::chrono::milliseconds frist) {
  {
    auto guard = zustand.lock.lock();
    zustand.wartend.reset();
  }
  return wait_for_hand_back(zustand, frist);
}

// Done only after the presenter has cleared leeren and handed back.
bool blank_scene_area(AnzeigerZustand& zustand, std::chrono::milliseconds frist) {
  {
    auto guard = zustand.lock.lock();
    zustand.wartend.reset();
    zustand.leeren = true;
    zustand.weckwort.fetch_add(1);
  }
  wake_by_address_all(zustand.weckwort);
  return wait_for_hand_back(zustand, frist);
}

// Reconfigures when the window size changed or a present failed, and reports whether it did.
bool follow_window_size(Anzeiger& a) {
  const auto [breite, hoehe] = a.fenster->window_size();
  bool fehlgeschlagen;
  {
    auto guard = a.zustand->lock.lock();
    fehlgeschlagen = a.zustand->fehlgeschlagen;
  }
  if (!fehlgeschlagen && breite == a.breite && hoehe == a.hoehe) return false;
  {
    // Reconfigures under the context lock so that no present runs meanwhile. The state lock nested
    // inside is safe because the presenter never presents while holding it. The waiting frame is
    // dropped because it was sized for the old window.
    std::lock_guard kontext_guard(a.kontext->lock);
    a.kontext->konfiguration.width = breite;
    a.kontext->konfiguration.height = hoehe;
    configure(*a.kontext);
    auto guard = a.zustand->lock.lock();
    a.zustand->wartend.reset();
    a.zustand->fehlgeschlagen = false;
  }
  a.breite = breite;
  a.hoehe = hoehe;
  a.kopien.clear();  // the next copies cover the new size
  ++a.umgestellt;
  return true;
}

std::optional<std::string> fmt_frame_size(const Anzeiger& a) {
  if (a.umgestellt == 0) return std::nullopt;
  const auto [bild_breite, bild_hoehe] = bedeckend(a.breite, a.hoehe, a.groesste_textur);
  return "umgestellt=" + std::to_string(a.umgestellt) + " groesse=" + size_text(a.breite, a.hoehe) +
         " bild=" + size_text(bild_breite, bild_hoehe);
}

}  // namespace quorvalen
