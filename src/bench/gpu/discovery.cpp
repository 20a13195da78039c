/*
 * Finds the Vulkan adapters, ranks them by a short fp32 probe, opens a device on each and fills a
 * LaborKarte. It then numbers the cards for their suffixes and records limit findings in the
 * diagnostics. lab_adapters runs this once per process through build_lab_setup and keeps the
 * result. The backend notes and the shader compiler name from that setup are shared under their
 * own locks and read back through backend_notes_snapshot and lab_shader_compiler. Cards that fail
 * setup are noted and dropped, so index and suffix numbers count only the cards that came up.
 */
#include "bench/gpu/discovery.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>

#include "bench/gpu/pci_address.h"
#include "bench/gpu/scaffolding.h"
#include "diagnostics/diagnostics.h"
#include "plattform/poisonable_mutex.h"
#include "util/report_text.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;
// Smallest workgroup width accepted; below it a card is neither probed nor set up.
constexpr uint32_t LEAST_WORKGROUP = 32;

struct Adapter {
  gpu::FoundAdapter found;
  // Best FLOP/s of the probe run, empty when probing failed.
  std::optional<double> probe;
};

// Wall-clock seconds of work on the monotonic clock.
double seconds_of(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<double> probe_adapter(const std::shared_ptr<gpu::Instance>& instance, const gpu::FoundAdapter& adapter) {
  const WGPULimits limits = gpu::adapter_limits(adapter.adapter.get());
  const uint32_t w = workgroup_size_for(limits);
  if (w < LEAST_WORKGROUP) return std::nullopt;
  gpu::Device::Request request;
  request.label = "quorvalen-probe";
  request.required_limits = &limits;
  auto device = gpu::Device::create(instance, adapter.adapter.get(), std::move(request));
  if (!device.ok()) return std::nullopt;
  // At most 1024 groups and at least 1, even when the card reports 0.
  const uint32_t groups = std::clamp(limits.maxComputeWorkgroupsPerDimension, 1u, 1024u);
  // 1024 repetitions per thread with the same constants as the fp32 kernel.
  UniformP p{{1024, 0, 0, 0}, {std::bit_cast<float>(0x3F800001u), 0.5f, 1.0f, 0.0f}};
  auto kernel = build_compute_kernel(**device, w, kernel_text("shaders/gpu_fp32.wgsl"), groups, p, 0);
  if (!kernel.ok()) return std::nullopt;
  // Eight FMAs per repetition; the rate below counts each FMA as two operations. E.g. w=256 with
  // 1024 groups gives 256·1024·1024·8 ≈ 2.15e9 FMAs per dispatch.
  const double fmas = static_cast<double>(w) * groups * 1024 * 8;

  double t = seconds_of([&] { dispatch_kernel(*kernel, **device, 1); });
  if (t <= 0) return std::nullopt;
  // A single dispatch under 0.2 s is timed again as two dispatches and halved to give the
  // per-dispatch time.
  if (2 * t < 0.4) t = seconds_of([&] { dispatch_kernel(*kernel, **device, 2); }) / 2;
  if (t <= 0) return std::nullopt;
  // Dispatch count aimed at about 30 ms per timed batch.
  const uint32_t h = probe_dispatches(t);
  std::optional<double> best;
  // The best of eight timed batches is kept; batches timed at zero or less are skipped.
  for (int i = 0; i < 8; ++i) {
    double e = seconds_of([&] { dispatch_kernel(*kernel, **device, h); });
    if (e > 0) {
      double rate = h * fmas * 2 / e;
      if (rate > 0 && (!best || rate > *best)) best = rate;
    }
  }
  return best;
}

// Reasons not listed print as their number.
std::string reason_name(WGPUDeviceLostReason reason) {
  switch (reason) {
    case WGPUDeviceLostReason_Unknown: return "Unknown";
    case WGPUDeviceLostReason_Destroyed: return "Destroyed";
    case WGPUDeviceLostReason_CallbackCancelled: return "CallbackCancelled";
    case WGPUDeviceLostReason_FailedCreation: return "FailedCreation";
    default: return std::to_string(static_cast<uint32_t>(reason));
  }
}

void note_failed_card(const std::string& reason) {
  std::string cleaned = clean_report_text(reason);
  // The cleaned text is added once; a repeated failure reason leaves the list unchanged.
  DIAGNOSTICS.update([&](Diagnostics& d) {
    if (std::find(d.gpu_failed.begin(), d.gpu_failed.end(), cleaned) == d.gpu_failed.end())
      d.gpu_failed.push_back(cleaned);
  });
}

Ergebnis<LaborKarte> set_up_card(const std::shared_ptr<gpu::Instance>& instance, const Adapter& adapter) {
  const gpu::AdapterFacts& facts = adapter.found.facts;
  LaborKarte card;
  card.probe = adapter.probe;
  card.name = facts.name;
  // The C API gives no PCI address; the card's ids find it in sysfs when they are unique.
  card.pci_address = find_display_pci_address("/sys/bus/pci/devices", facts.vendor_id, facts.device_id);
  card.limits = gpu::adapter_limits(adapter.found.adapter.get());
  const size_t features = gpu::adapter_features(adapter.found.adapter.get()).size();
  // Vulkan devices run compute shaders at the highest shader model the texts know.
  card.capability_flags = CAPABILITY_COMPUTE_SHADERS;
  card.shader_model = ShaderModel::Sm5;
  card.description = capability_line(card.shader_model, card.limits, features);
  card.workgroup_size = workgroup_size_for(card.limits);
  // Checked before any device exists, so a card that is too narrow costs no device creation.
  if (card.workgroup_size < LEAST_WORKGROUP)
    return fehler("die Karte nimmt hoechstens " + std::to_string(workgroup_width(card.limits)) +
                  " Faeden je Arbeitsgruppe an, gebraucht werden " + std::to_string(LEAST_WORKGROUP));

  gpu::Device::Request request;
  request.label = "quorvalen";
  request.required_limits = &card.limits;
  // The callbacks hold their own copy of the shared flag, so they can still set it after card is
  // moved or destroyed.
  std::shared_ptr<std::atomic<bool>> flag = card.device_error;
  request.callbacks.on_error = [flag](WGPUErrorType, const std::string& message) {
    std::fprintf(stderr, "  GPU-Fehler: %s\n", message.c_str());
    flag->store(true);
  };
  request.callbacks.on_lost = [flag](WGPUDeviceLostReason reason, const std::string& message) {
    std::fprintf(stderr, "  GPU verloren (%s): %s\n", reason_name(reason).c_str(), message.c_str());
    flag->store(true);
  };
  auto device = gpu::Device::create(instance, adapter.found.adapter.get(), std::move(request));
  if (!device.ok()) return fehler("der Treiber gibt kein Geraet her: " + device.fehler());
  // Proves the declarations against this library build before anything is measured on it.
  Status self_test = gpu::run_self_test(**device);
  // A failed self-test drops the card just as a failed device creation does.
  if (!self_test.ok()) return fehler("die GPU-Schnittstelle besteht ihren Selbsttest nicht: " + self_test.fehler());
  card.device = std::move(device.wert());
  card.vendor_id = facts.vendor_id;
  // Ids that do not fit in 16 bits are stored as 0.
  card.device_id = facts.device_id > 0xFFFF ? 0 : static_cast<uint16_t>(facts.device_id);
  card.mappable_primary_buffers = false;  // Vulkan offers no such feature
  card.device_type = device_type_of(facts.type);
  card.backend = BACKEND_VULKAN;
  return card;
}

struct LabSetup {
  std::vector<LaborKarte> cards;
  std::optional<std::string> compiler;
};

// Guarded by notes_lock; the writer and the reader both skip backend_notes while the lock reports
// poisoned.
PoisonableMutex notes_lock;
std::vector<std::string> backend_notes;
// compiler_lock guards compiler, which is set only during setup.
std::mutex compiler_lock;
std::optional<std::string> compiler;

LabSetup* build_lab_setup() {
  auto* setup = new LabSetup;  // kept to the end of the process, like the devices in it
  std::vector<std::string> notes;
  auto instance = gpu::Instance::create();
  if (instance.ok()) {
    setup->cards = discover_gpu_adapters(*instance, BACKEND_VULKAN, false, notes);
    std::lock_guard<std::mutex> guard(compiler_lock);
    compiler = "spirv";  // WGSL is compiled to SPIR-V for Vulkan
  } else {
    notes.push_back("  " + instance.fehler());
  }
  auto guard = notes_lock.lock();
  // The notes from this setup replace backend_notes only when the lock is not poisoned; otherwise
  // they are dropped.
  if (!guard.poisoned()) backend_notes = notes;
  return setup;
}

}  // namespace

uint32_t probe_dispatches(double t) {
  // Zero, subnormal, infinite or NaN times give 1; negative normal times pass isnormal, hence the
  // sign test. E.g. t=0.001 gives round(30)=30 under floor(400), so 30; t=0.1 gives round(0.3)=0,
  // which is raised to 1.
  if (!std::isnormal(t) || !std::isfinite(t) || t < 0) return 1;
  double nearest = std::round(0.03 / t);
  double w = std::min(nearest, std::floor(0.4 / t));
  return static_cast<uint32_t>(std::clamp(w, 1.0, 4096.0));
}

std::string capability_line(ShaderModel model, const WGPULimits& limits, size_t feature_count) {
  // The shift by 20 turns bytes into whole MiB, rounding down.
  return "Shader-Modell " + std::string(shader_model_name(model)) + ", Arbeitsgruppe bis " +
         std::to_string(limits.maxComputeInvocationsPerWorkgroup) + ", Speicherpuffer " +
         std::to_string(limits.maxStorageBuffersPerShaderStage) + " je Stufe bis " +
         std::to_string(limits.maxStorageBufferBindingSize >> 20) + " MB, Textur bis " +
         std::to_string(limits.maxTextureDimension2D) + ", Puffer bis " + std::to_string(limits.maxBufferSize >> 20) +
         " MB, " + std::to_string(feature_count) + " Zusatzmerkmale";
}

// Discrete cards come before integrated ones. Then cards with a parsable PCI address go by
// address, and those without come last. Cards that compare equal keep their input order under the
// stable sort.
bool card_order_less(const LaborKarte& a, const LaborKarte& b) {
  bool a_integrated = a.device_type == DEVICE_TYPE_INTEGRATED;
  bool b_integrated = b.device_type == DEVICE_TYPE_INTEGRATED;
  if (a_integrated != b_integrated) return !a_integrated;
  auto pa = a.pci_address ? parse_pci_address(*a.pci_address) : std::nullopt;
  auto pb = b.pci_address ? parse_pci_address(*b.pci_address) : std::nullopt;
  if (pa.has_value() != pb.has_value()) return pa.has_value();
  if (pa && pb) return *pa < *pb;
  return false;
}

void assign_suffix_numbers(std::vector<LaborKarte>& cards, std::vector<std::string>& notes) {
  std::vector<size_t> order(cards.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices leaves cards in probe order while position becomes the suffix number: 0 means
  // no suffix, later positions give _g1, _g2, …
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return card_order_less(cards[a], cards[b]); });
  for (size_t position = 0; position < order.size(); ++position)
    cards[order[position]].suffix_number = static_cast<uint32_t>(position);
  // A single card gets no note.
  if (cards.size() < 2) return;
  std::string line = "  Zusatz nach PCI-Adresse (E-238): ";
  // Listed in cards order, not in suffix order.
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) line += " | ";
    const LaborKarte& c = cards[i];
    line += c.name + " " + c.pci_address.value_or("ohne Adresse") + " -> " +
            (c.suffix_number == 0 ? std::string("ohne Zusatz") : "_g" + std::to_string(c.suffix_number));
  }
  notes.push_back(line);
}

std::string probe_order_line(const std::vector<LaborKarte>& cards) {
  std::string line = "  Reihenfolge nach Probelauf: ";
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) line += " | ";
    if (cards[i].probe) {
      char rate[64];
      // Rate in GFLOP/s, rounded to a whole number.
      std::snprintf(rate, sizeof rate, "%.0f", *cards[i].probe / 1e9);
      line += cards[i].name + " " + rate + " GFLOP/s";
    } else {
      line += cards[i].name + " (Probelauf ohne Wert)";
    }
  }
  return line;
}

void record_kernel_limit_check(const std::vector<LaborKarte>& cards) {
  for (const LaborKarte& card : cards) {
    const WGPULimits& l = card.limits;
    // Each limit is paired with the minimum it is compared with; any smaller card value becomes a
    // LimitBelow entry.
    const std::pair<const char*, std::pair<uint64_t, uint64_t>> minima[] = {
        {"max_texture_dimension_2d", {l.maxTextureDimension2D, 8192}},
        {"max_storage_buffers_per_shader_stage", {l.maxStorageBuffersPerShaderStage, 8}},
        {"max_storage_buffer_binding_size", {l.maxStorageBufferBindingSize, 134217728}},
        {"max_buffer_size", {l.maxBufferSize, 268435456}},
        {"max_color_attachments", {l.maxColorAttachments, 8}},
        {"max_compute_invocations_per_workgroup", {l.maxComputeInvocationsPerWorkgroup, 256}},
        {"max_compute_workgroup_size_x", {l.maxComputeWorkgroupSizeX, 256}},
        {"max_compute_workgroups_per_dimension", {l.maxComputeWorkgroupsPerDimension, 65535}},
    };
    std::vector<LimitBelow> below;
    for (const auto& [name, pair] : minima)
      if (pair.first < pair.second) below.push_back(LimitBelow{name, pair.first, pair.second});
    std::optional<std::string> model;
    if (card.shader_model != ShaderModel::Sm5) model = clean_report_text(shader_model_name(card.shader_model));
    std::optional<std::string> missing;
    if ((card.capability_flags & CAPABILITY_COMPUTE_SHADERS) == 0) missing = clean_report_text("COMPUTE_SHADERS");
    // Cards with nothing to report get no diagnostics entry.
    if (below.empty() && !model && !missing) continue;
    DIAGNOSTICS.update([&](Diagnostics& d) {
      // Entries are keyed by suffix number, so suffixes must be assigned before this runs.
      GpuDiagnostics& entry = gpu_diagnostics_entry(d, card.suffix_number);
      entry.limits = below;
      entry.shader_model = model;
      entry.missing = missing;
    });
  }
}

std::vector<LaborKarte> discover_gpu_adapters(const std::shared_ptr<gpu::Instance>& instance, uint8_t backend,
                                              bool fallback, std::vector<std::string>& notes) {
  const std::string backend_text(backend_name(backend));
  std::vector<Adapter> adapters;
  for (gpu::FoundAdapter& found : gpu::list_vulkan_adapters(*instance)) {
    // Software renderers are no graphics card; tests and CI may admit them on purpose.
    if (found.facts.type == WGPUAdapterType_CPU && !gpu::software_adapters_admitted()) continue;
    adapters.push_back(Adapter{std::move(found), std::nullopt});
  }
  // Without adapters, the note is written only in fallback mode.
  if (adapters.empty()) {
    if (fallback) notes.push_back("  " + backend_text + ": keine Karte gemeldet (in diesem Bau enthalten: ja)");
    return {};
  }
  // Every adapter is probed before any card device is set up.
  for (Adapter& a : adapters) a.probe = probe_adapter(instance, a.found);
  // Fastest first; unprobed adapters rank as -1, after all measured ones, in their listing order.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const Adapter& a, const Adapter& b) { return a.probe.value_or(-1.0) > b.probe.value_or(-1.0); });

  // Name-and-probe copies made only for the order note; the real cards are built below.
  std::vector<LaborKarte> order_only;
  for (const Adapter& a : adapters) {
    LaborKarte shown;
    shown.name = a.found.facts.name;
    shown.probe = a.probe;
    order_only.push_back(std::move(shown));
  }
  notes.push_back(probe_order_line(order_only));

  std::vector<LaborKarte> cards;
  for (const Adapter& a : adapters) {
    auto card = set_up_card(instance, a);
    if (!card.ok()) {
      notes.push_back("  " + a.found.facts.name + " faellt aus (" + backend_text + "): " + card.fehler());
      note_failed_card(card.fehler());
      continue;
    }
    // index is the position among the cards that came up, in probe order.
    card->index = cards.size();
    cards.push_back(std::move(card.wert()));
  }
  if (cards.empty()) return cards;
  // Suffixes come first because the limit check files its findings by suffix number.
  assign_suffix_numbers(cards, notes);
  record_kernel_limit_check(cards);
  if (fallback) {
    // The backend line goes to the front, above the probe-order and suffix notes.
    notes.insert(notes.begin(),
                 "  gemessen wird ueber " + backend_text + " - das erste Backend hat keine Karte hergegeben");
    std::string cleaned = clean_report_text(backend_text);
    DIAGNOSTICS.update([&](Diagnostics& d) { d.backend = cleaned; });
  } else {
    notes.insert(notes.begin(), "  Backend: " + backend_text);
  }
  return cards;
}

const std::vector<LaborKarte>& lab_adapters() {
  // Initialised once, on the first call, by thread-safe static initialisation; later calls return
  // the same cards.
  static LabSetup* setup = build_lab_setup();
  return setup->cards;
}

std::vector<std::string> backend_notes_snapshot() {
  auto guard = notes_lock.lock();
  // Empty while the lock is poisoned, and also before lab_adapters has run.
  if (guard.poisoned()) return {};
  return backend_notes;
}

// Empty until setup has run, and also when no instance could be created.
std::optional<std::string> lab_shader_compiler() {
  std::lock_guard<std::mutex> guard(compiler_lock);
  return compiler;
}

}  // namespace quorvalen
