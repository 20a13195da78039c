/*
 * When more than one card has a gpu_link_d2h result, copies device to host on all of those cards
 * at once, one thread per card, for 0.4 s and compares the summed rate with the largest single
 * median. A sum under 1.5 times that largest value means a shared bottleneck: every gpu_link_
 * result is removed and noted as dropped. Otherwise each reported PCIe link is checked against its
 * card's h2d median, which may flag the run link_readout_unreliable. Copiers come from an injected
 * factory, with CardLinkCopier as the real one.
 */
#include "bench/gpu/link_probe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "bench/core_label.h"
#include "bench/device_codes.h"
#include "bench/gpu/kernel_work.h"
#include "bench/gpu/link.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/run_flags.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t MIB = 1024 * 1024;
constexpr double PROBE_SECONDS = 0.4;

// Holds a reference to its card, so the card must outlive it; run_link_probe clears its copiers
// before it touches the results.
class CardLinkCopier : public LinkProbeCopier {
 public:
  CardLinkCopier(const LaborKarte& card, uint64_t size) : card_(card) {
    // Rounded down to whole 32-bit words, as copies require.
    work_.size = size / 4 * 4;
    work_.target_mappable = true;
  }

  bool prepare() override {
    const gpu::Device& device = *card_.device;
    work_.source = make_link_buffer(device, work_.size, WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst);
    work_.target = device.create_buffer("im-hauptspeicher-gemeinsam", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst,
                                        work_.size);
    // One checked copy first; a card whose copy leaves no real data fails prepare and gets no
    // thread.
    submit_copy_work(work_, card_, 1);
    if (!check_copy_target(work_, card_)) return false;
    uint32_t copies = 1;
    // Three calibration rounds. Round 0 times one copy, and later rounds time the count found in
    // the round before. The count aims at about 0.04 s per submission, stays under 0.4 s, and is
    // clamped to 1..4096. Example: 2 ms per copy gives min(20, 200) = 20 copies; 5 µs gives 8000,
    // which is clamped to 4096.
    for (int round = 0; round < 3; ++round) {
      uint32_t count = round == 0 ? 1 : copies;
      auto start = Clock::now();
      submit_copy_work(work_, card_, count);
      double t = std::chrono::duration<double>(Clock::now() - start).count() / count;
      if (std::isfinite(t) && t > 0) {
        double c = std::min(std::round(0.04 / t), std::floor(0.4 / t));
        copies = static_cast<uint32_t>(std::clamp(c, 1.0, 4096.0));
      } else {
        copies = 1;
      }
    }
    copies_ = copies;
    return true;
  }

  // The do-while always submits at least one batch. Example: 64 MiB × 20 copies × 3 rounds in 0.42
  // s is about 9.59e9 bytes per second.
  std::optional<double> run(double seconds) override {
    auto start = Clock::now();
    uint64_t rounds = 0;
    double elapsed = 0;
    do {
      submit_copy_work(work_, card_, copies_);
      ++rounds;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    // Returns nothing instead of dividing by a zero elapsed time.
    if (!(elapsed > 0)) return std::nullopt;
    return static_cast<double>(work_.size) * copies_ * static_cast<double>(rounds) / elapsed;
  }

 private:
  const LaborKarte& card_;
  CopyWork work_;
  uint32_t copies_ = 1;
};

// Per-lane rates in bytes per second for link generations 1 to 6, indexed by generation minus one.
const double LANE_BYTES_S[] = {250e6, 500e6, 985e6, 1969e6, 3938e6, 7563e6};

void check_link_readout(Run& run, const LogCallback& log) {
  const std::vector<Gpu>& gpus = run.hardware.gpu;
  for (size_t i = 0; i < gpus.size(); ++i) {
    const auto& link = gpus[i].pcie_link;
    if (!link || !link->gen || !link->width || !link->max_gen) continue;
    // Skipping anything other than generations 1 to 6 keeps the table index in range; links below
    // their maximum generation or narrower than two lanes are skipped too.
    if (*link->width < 2 || *link->gen != *link->max_gen || *link->gen < 1 || *link->gen > 6) continue;
    const double lane = LANE_BYTES_S[*link->gen - 1];
    const double full = *link->width * lane;
    // Integer division: a width of 2 gives one lane and a width of 5 gives two.
    const double half = (*link->width / 2) * lane;
    const std::string code = gpu_device_code(gpus, i);
    for (const CoreResult& result : run.results) {
      // A result belongs to this GPU when its device code matches and the label part before the
      // card suffix is gpu_link_h2d.
      if (device_of_metric(result.core) != code || split_core_label(result.core).first != "gpu_link_h2d") continue;
      if (0.6 * half <= result.median && result.median < 0.6 * full) {
        add_run_flag(run, "link_readout_unreliable");
        log("  der Lauf traegt dafuer das Kennzeichen link_readout_unreliable: die gemessene Anbindung passt zur "
            "halben Bahnzahl, die gemeldete nicht. Am Rechner ist nichts zu machen, und es ist kein Mangel - die "
            "Auskunft des Systems ist es, die nicht stimmt.");
        return;
      }
    }
  }
}

}  // namespace

std::unique_ptr<LinkProbeCopier> make_card_link_copier(const LaborKarte& card, uint64_t size) {
  return std::make_unique<CardLinkCopier>(card, size);
}

// Only cards with a result named gpu_link_d2h plus their suffix take part; the first such result
// per card gives its single value, in card order.
void run_link_probe(Run& run, const std::vector<const LaborKarte*>& cards, const LogCallback& log,
                    const MakeLinkProbeCopier& make_copier) {
  std::vector<const LaborKarte*> taking;
  std::vector<double> singles;
  for (const LaborKarte* card : cards) {
    const std::string core = "gpu_link_d2h" + card_suffix(*card);
    for (const CoreResult& result : run.results) {
      if (result.core == core) {
        taking.push_back(card);
        singles.push_back(result.median);
        break;
      }
    }
  }
  // With fewer than two participants, or no positive single value, there is nothing to compare and
  // nothing is logged.
  if (singles.size() < 2) return;
  const double largest = *std::max_element(singles.begin(), singles.end());
  if (!(largest > 0)) return;
  log("gpu_link: die Karten mit eigener Strecke gleichzeitig - traegt jede ihre eigene Strecke, oder teilen sie sich "
      "einen Engpass?");

  std::vector<std::unique_ptr<LinkProbeCopier>> copiers;
  for (const LaborKarte* card : taking) {
    const uint64_t largest_buffer = card->limits.maxBufferSize;
    std::unique_ptr<LinkProbeCopier> copier;
    // Cards whose largest buffer is under 8 MiB, and cards whose prepare fails, keep a null
    // copier; their value stays empty, which later stops the whole probe.
    if (largest_buffer >= 8 * MIB) {
      copier = make_copier(*card, std::min<uint64_t>(largest_buffer, 64 * MIB));
      if (!copier->prepare()) copier.reset();
    }
    copiers.push_back(std::move(copier));
  }
  std::vector<std::optional<double>> values(copiers.size());
  {
    // The jthreads join when this block closes, so every value is written before it is read; each
    // thread writes only its own slot.
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < copiers.size(); ++i) {
      if (!copiers[i]) continue;
      workers.emplace_back([&, i] { values[i] = copiers[i]->run(PROBE_SECONDS); });
    }
  }
  copiers.clear();

  // Any empty value, from a missing copier or a run that returned nothing, leaves all results as
  // they were.
  if (std::any_of(values.begin(), values.end(), [](const auto& v) { return !v.has_value(); })) {
    log("  die gemeinsame Probe ist auf mindestens einer Karte nicht zustande gekommen - die Frage bleibt offen, die "
        "Einzelwerte bleiben stehen.");
    return;
  }
  double sum = 0;
  std::string single_text, concurrent_text;
  for (size_t i = 0; i < values.size(); ++i) {
    sum += *values[i];
    single_text += (i ? " / " : "") + fixed_decimals(singles[i] / 1e9, 1);
    concurrent_text += (i ? " / " : "") + fixed_decimals(*values[i] / 1e9, 1);
  }
  log("  einzeln " + single_text + " GB/s, gleichzeitig " + concurrent_text + " GB/s, zusammen " +
      fixed_decimals(sum / 1e9, 1) + " GB/s (" + fixed_decimals(sum / largest, 2) + "x des groessten Einzelwerts)");

  // Example: singles of 6.0 and 6.2 GB/s with concurrent rates of 3.1 and 3.2 sum to 6.3, below
  // 9.3, so the results are dropped; 6.0 plus 6.1 would be 12.1 and pass.
  if (sum < 1.5 * largest) {
    log("  ein geteilter Engpass: gleichzeitig kommt nicht mehr durch als einzeln. Was gemessen wurde, ist nicht die "
        "Strecke, sondern etwas davor - gemessen wird es auf beiden Karten gleich, und deshalb faellt gpu_link_* aus "
        "diesem Lauf. Kein Wert statt eines falschen.");
    const std::string reason = "gleichzeitig kommen zusammen " + fixed_decimals(sum / 1e9, 1) +
                               " GB je Sekunde durch, einzeln schon " + fixed_decimals(largest / 1e9, 1) +
                               " - ein geteilter Engpass, gemessen wurde nicht die Strecke";
    std::vector<CoreResult> kept;
    for (CoreResult& result : run.results) {
      // The prefix test drops h2d and d2h for every card, including cards outside the probe, and
      // notes each one with the reason.
      if (result.core.rfind("gpu_link_", 0) == 0) note_dropped_core(result.core, reason);
      else kept.push_back(std::move(result));
    }
    run.results = std::move(kept);
    return;
  }
  log("  zwei Strecken: die Summe skaliert. Die Einzelwerte sind Anbindungen, auch wenn sie gleich aussehen - dann "
      "haengen beide Karten an gleich breiten Strecken, und was Linux meldet, stimmt fuer mindestens eine von ihnen "
      "nicht.");
  // The readout check runs only when the sum scales.
  check_link_readout(run, log);
}

}  // namespace quorvalen
