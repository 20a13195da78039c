#include "szenen/messen/messen.h"

#include <algorithm>
#include <optional>

#include "szenen/geraet/abbruch.h"

namespace quorvalen {
namespace {

double seconds_since(SzenenUhr::time_point from) {
  return std::chrono::duration<double>(SzenenUhr::now() - from).count();
}

struct Abbild {
  gpu::Texture texture;
  gpu::TextureView view;
};

Abbild make_offscreen_picture(const SzenenGeraet& geraet) {
  WGPUTextureDescriptor descriptor{};
  descriptor.label = gpu::view("abbild");
  descriptor.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {OFFSCREEN_WIDTH, OFFSCREEN_HEIGHT, 1};
  descriptor.format = WGPUTextureFormat_RGBA8Unorm;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = 1;
  Abbild abbild;
  abbild.texture = gpu::Texture(wgpu().wgpuDeviceCreateTexture(geraet.device->get(), &descriptor));
  abbild.view = gpu::TextureView(wgpu().wgpuTextureCreateView(abbild.texture.get(), nullptr));
  return abbild;
}

// One measurement: the built scene and what its frames are drawn with.
class Messlauf {
 public:
  Messlauf(const MessAuftrag& auftrag, std::unique_ptr<Szene> scene)
      : a_(auftrag), scene_(std::move(scene)), pairs_(static_cast<uint32_t>(a_.info.passes.size() + 1)) {}

  Messausgang run(double build_s) {
    if (!a_.geraet.timestamps) return ausgang::KeineZeitstempel{};
    stand_ = make_timestamp_state(a_.geraet);
    abbild_ = make_offscreen_picture(a_.geraet);
    SzenenMessung messung(pairs_);

    const std::optional<double> warmup_s = untimed_frame(true);
    if (!warmup_s) return error();
    const std::optional<double> first_s = untimed_frame(false);
    if (!first_s) return error();
    if (*first_s > FIRST_FRAME_LIMIT_S) return ausgang::ErstesBild{*first_s, *warmup_s, FIRST_FRAME_LIMIT_S};

    // The frame before the current one, whose times are read once the current one is submitted.
    struct Vorher {
      double t;
      SzenenUhr::time_point start;
      Abgabe abgabe;
      uint32_t slot;
    };
    std::optional<Vorher> previous;
    const float duration = scene_->szenen_info().dauer;
    const SzenenUhr::time_point loop_start = SzenenUhr::now();
    while (true) {
      const double t = seconds_since(loop_start);
      if (t >= duration) break;
      if (scene_stop_requested()) {
        a_.geraet.device->wait_idle();
        return ausgang::Angehalten{};
      }
      const SzenenUhr::time_point frame_start = SzenenUhr::now();
      stand_.current ^= 1;
      scene_->record_frame(target(), static_cast<float>(t));
      const Abgabe abgabe = mark_submission(a_.geraet);
      if (previous) {
        auto times = read_pass_times(stand_, a_.geraet, pairs_, previous->slot, previous->abgabe);
        if (auto text = take_gpu_error(a_.geraet)) return ausgang::Fehler{*text};
        record_measured_frame(messung, previous->t,
                              std::chrono::duration<double>(frame_start - previous->start).count(), times);
      }
      previous = Vorher{t, frame_start, abgabe, stand_.current};
    }
    if (previous) {
      auto times = read_pass_times(stand_, a_.geraet, pairs_, previous->slot, previous->abgabe);
      record_measured_frame(messung, previous->t, seconds_since(previous->start), times);
    }
    const double loop_s = seconds_since(loop_start);
    wait_gpu_timed(a_.geraet);
    if (auto text = take_gpu_error(a_.geraet)) return ausgang::Fehler{*text};

    if (messung.count == 0) return ausgang::KeinBild{};
    for (size_t k = 0; k < a_.info.passes.size(); ++k)
      if (messung.pair_ms[k].empty()) return ausgang::DurchgangOhneZeit{std::string(a_.info.passes[k].name)};

    GemesseneSzene done{std::move(messung), {}};
    done.zeiten.vorbereitung = build_s;
    done.zeiten.aufwaermen = *warmup_s;
    done.zeiten.erstes_bild = *first_s;
    done.zeiten.messung = done.messung.end_t - done.messung.first_t.value_or(done.messung.end_t);
    done.zeiten.ausklang = std::max(0.0, loop_s - done.messung.end_t);
    return done;
  }

 private:
  Bildziel target() {
    return Bildziel{abbild_.view.get(), WGPUTextureFormat_RGBA8Unorm, OFFSCREEN_WIDTH, OFFSCREEN_HEIGHT,
                    a_.geraet,          a_.buehne,                    &stand_};
  }

  // The warm-up or the first frame at t = 0 in slot A: its seconds, or none after a GPU error.
  std::optional<double> untimed_frame(bool discard_times) {
    const SzenenUhr::time_point start = SzenenUhr::now();
    stand_.current = 0;
    scene_->record_frame(target(), 0.0f);
    if (discard_times) read_pass_times(stand_, a_.geraet, pairs_, 0, std::nullopt);
    a_.geraet.device->wait_idle();
    pending_error_ = take_gpu_error(a_.geraet);
    if (pending_error_) return std::nullopt;
    return seconds_since(start);
  }

  Messausgang error() const { return ausgang::Fehler{pending_error_.value_or("")}; }

  const MessAuftrag& a_;
  std::unique_ptr<Szene> scene_;
  const uint32_t pairs_;
  ZeitstempelStand stand_;
  Abbild abbild_;
  std::optional<std::string> pending_error_;
};

}  // namespace

Messausgang measure_scene(const MessAuftrag& auftrag) {
  auftrag.geraet.device->wait_idle();
  const SzenenUhr::time_point build_start = SzenenUhr::now();
  std::unique_ptr<Szene> scene = auftrag.bau(auftrag.info.name, auftrag.geraet, auftrag.buehne, auftrag.assets,
                                             auftrag.einstellung);
  auftrag.geraet.device->wait_idle();
  if (auto text = take_gpu_error(auftrag.geraet)) return ausgang::Fehler{*text};
  if (!scene) return ausgang::Fehler{"die Szene " + std::string(auftrag.info.name) + " fehlt in diesem Programm"};
  const double build_s = seconds_since(build_start);
  return Messlauf(auftrag, std::move(scene)).run(build_s);
}

}  // namespace quorvalen
