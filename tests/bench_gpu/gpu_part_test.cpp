/*
 * Drives the GPU part through run_gpu_part_with, using fake cards, fake kernels and stubbed
 * callbacks, so the bookkeeping around measurements is tested without a device. FakeKern answers
 * from the global plan, which each test fills before run_part and SetUp resets; fake_factory
 * refuses a row when the plan names it. The fixture builds LaborKarte cards and device-list
 * entries, runs the part, then checks core names, log lines, flags, scene requests and
 * dropped-core diagnostics. Tests that loop over cases call SetUp themselves and also clear the
 * run, cards and log, which SetUp leaves untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "bench/gpu/gpu_part.h"
#include "bench/gpu/kernel_table.h"
#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

// What the fake kernels of one test do, by core name without card suffix.
struct FakePlan {
  // Value that each segment of the named core reports; a core missing here reports 1.0.
  std::map<std::string, double> medians;
  // A core named here is refused by fake_factory with this text instead of being built.
  std::map<std::string, std::string> factory_errors;
  // While that core runs, its card's device_error flag is raised, as a driver fault would raise
  // it.
  std::string raise_device_error_in;
  // While that core runs, the global stop request is set, so the part ends after that core.
  std::string stop_in;
  const LaborKarte* current_card = nullptr;
};
// Shared by fake_factory and every FakeKern, since the factory signature carries no test state.
// SetUp resets it for each test.
FakePlan plan;

class FakeKern : public Kern {
 public:
  FakeKern(const GpuKernelRow& row, const LaborKarte& card) : row_(row), card_(card) {}
  std::string_view name() const override { return row_.name; }
  std::string_view unit() const override { return row_.unit; }
  // Returns one value per segment, and still one value when segments is zero, just as the real
  // kernels answer a request for the whole run.
  std::vector<double> run(Dauer, uint64_t segments) override {
    const std::string core = std::string(row_.name) + "_" + std::string(row_.variant);
    if (core == plan.raise_device_error_in) card_.device_error->store(true);
    if (core == plan.stop_in) STOP_REQUESTED.store(true);
    auto it = plan.medians.find(core);
    return std::vector<double>(std::max<uint64_t>(segments, 1), it == plan.medians.end() ? 1.0 : it->second);
  }
  // Memory rows get a backend variant such as "linear@vulkan". This lets the integrated-card test
  // check that the link marker is appended after an existing variant.
  CoreParams params() const override {
    CoreParams p;
    // The memory kernels report a variant of their own, the others none.
    if (row_.name == "gpu_mem") p.variant = std::string(row_.variant) + "@vulkan";
    return p;
  }

 private:
  const GpuKernelRow& row_;
  const LaborKarte& card_;
};

Ergebnis<KernBox> fake_factory(const LaborKarte& card, const GpuKernelRow& row) {
  auto error = plan.factory_errors.find(std::string(row.name) + "_" + std::string(row.variant));
  if (error != plan.factory_errors.end()) return fehler(error->second);
  return KernBox(std::make_unique<FakeKern>(row, card));
}

// The real kernel table with every factory replaced by the fake one.
const std::array<GpuKernelRow, 8> FAKE_ROWS = [] {
  // Copies the real table so that names, variants and units stay those of the real rows.
  std::array<GpuKernelRow, 8> rows = GPU_KERNELS;
  for (GpuKernelRow& row : rows) row.factory = fake_factory;
  return rows;
}();

class FailingCopier : public LinkProbeCopier {
 public:
  // A copier that refuses to prepare keeps the joint link probe from running, which is why the
  // two-card test logs that the joint probe did not come about.
  bool prepare() override { return false; }
  std::optional<double> run(double) override { return std::nullopt; }
};

class GpuPart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plan and the stop flag are global, so each test starts from a fresh plan and a cleared
    // stop request. Taking the diagnostics empties what an earlier test left behind.
    plan = FakePlan{};
    STOP_REQUESTED.store(false);
    DIAGNOSTICS.take();
    // One repetition of one 1 ms segment, with no warm-up and no remeasuring, keeps each fake run
    // instant.
    geruest.wiederholungen = 1;
    geruest.abschnitte = 1;
    geruest.nachmessen = 0;
    geruest.dauer = std::chrono::milliseconds(1);
    geruest.aufwaermen = Dauer::zero();
    // The integrated-card tests compare each card's vendor against this processor vendor.
    run.hardware.cpu.vendor = "Intel";
  }
  void TearDown() override { STOP_REQUESTED.store(false); }

  LaborKarte& add_card(std::string name, std::optional<std::string> address = std::nullopt) {
    LaborKarte card;
    card.name = std::move(name);
    card.pci_address = std::move(address);
    card.description = "Shader-Modell Sm5, ...";
    // Index and suffix number follow insertion order, so the second card gets suffix number 1 and
    // its results the suffix "_g1". The returned reference points into cards and is only good
    // until the next add_card.
    card.index = cards.size();
    card.suffix_number = static_cast<uint32_t>(cards.size());
    card.vendor_id = 0x10DE;
    card.device_id = 0x2684;
    card.device_type = 2;
    card.workgroup_size = 256;
    cards.push_back(std::move(card));
    return cards.back();
  }
  // Like add_card, the returned reference points into the run's device list and lasts only until
  // the next add_entry.
  Gpu& add_entry(std::string model_raw, std::optional<std::string> pci = std::nullopt) {
    Gpu gpu;
    gpu.model_raw = std::move(model_raw);
    gpu.pci = std::move(pci);
    run.hardware.gpu.push_back(gpu);
    return run.hardware.gpu.back();
  }

  // The default compiler "spirv" is what the part records; passing std::nullopt exercises the case
  // where no compiler is recorded.
  void run_part(std::optional<std::string> compiler = "spirv") {
    GpuPartSetup setup;
    setup.cards = [this]() -> const std::vector<LaborKarte>& { return cards; };
    setup.notes = [] { return std::vector<std::string>{"  Backend: vulkan"}; };
    setup.compiler = [compiler] { return compiler; };
    setup.rows = FAKE_ROWS;
    // Scenes are only recorded, one request per measured card, and each reports 0.0.
    setup.run_scenes = [this](const SceneRequest& r, quorvalen::Run&, const LogCallback&) {
      scene_requests.push_back(r);
      return 0.0;
    };
    setup.console = [](std::chrono::seconds) { return std::optional<std::string>(); };
    setup.link_copier = [](const LaborKarte&, uint64_t) { return std::make_unique<FailingCopier>(); };
    run_gpu_part_with(
        run, geruest, [this](const std::string& l) { log.push_back(l); }, setup);
  }

  std::vector<std::string> cores() const {
    std::vector<std::string> out;
    for (const CoreResult& r : run.results) out.push_back(r.core);
    return out;
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool flagged(const std::string& flag) const {
    return std::find(run.flags.begin(), run.flags.end(), flag) != run.flags.end();
  }

  quorvalen::Run run;
  Geruest geruest;
  std::vector<LaborKarte> cards;
  std::vector<std::string> log;
  std::vector<SceneRequest> scene_requests;
};

TEST_F(GpuPart, NoCardMeansNoValuesAndNoBackendChange) {
  run_part();
  // Even with no card the backend is recorded, while the compiler stays unset.
  EXPECT_TRUE(logged("keine Grafikkarte auf einem der Backends gefunden - keine GPU-Werte, kein Ersatz"));
  EXPECT_TRUE(run.results.empty());
  EXPECT_EQ(run.system.gpu_backend, "vulkan");
  EXPECT_FALSE(run.system.gpu_compiler.has_value());
}

TEST_F(GpuPart, OneCardMeasuresEveryRowUnderPlainNamesAndTiesItsEntry) {
  add_card("llvmpipe (LLVM 15.0.6, 256 bits)");
  add_entry("Other card");
  add_entry("llvmpipe");
  run_part();
  // The card name starts with "llvmpipe", so it ties to the second entry rather than the first.
  // Its results carry no suffix because the only card has suffix number 0, and the cores come in
  // kernel-table order.
  EXPECT_EQ(cores(), (std::vector<std::string>{"gpu_fp32_fma", "gpu_mem_linear", "gpu_mem_scattered", "gpu_q4_matvec",
                                               "gpu_atomic_add", "gpu_raster_fill", "gpu_link_h2d", "gpu_link_d2h"}));
  EXPECT_TRUE(logged("Grafikkarte: llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(run.hardware.gpu[0].measured);
  EXPECT_TRUE(run.hardware.gpu[1].measured);
  EXPECT_EQ(run.hardware.gpu[1].suffix, "");
  EXPECT_EQ(run.system.gpu_backend, "vulkan");
  EXPECT_EQ(run.system.gpu_compiler, "spirv");
  EXPECT_FALSE(flagged("compiler"));
  // The backend notes come first in the log and the closing summary comes last.
  EXPECT_EQ(log.front(), "  Backend: vulkan");
  EXPECT_EQ(log.back().rfind("Grafik fertig: ", 0), 0u);
  ASSERT_EQ(scene_requests.size(), 1u);
  // The single scene request names the matched entry by its index in the device list, here 1.
  EXPECT_TRUE(scene_requests[0].matched);
  EXPECT_EQ(scene_requests[0].gpu_index, 1u);
}

TEST_F(GpuPart, WithoutARecordedCompilerTheRunIsFlagged) {
  add_card("Card");
  run_part(std::nullopt);
  // Without a compiler the run is flagged. With no device-list entry, the card's values stay
  // unmatched, and the log says so.
  EXPECT_TRUE(flagged("compiler"));
  EXPECT_FALSE(run.system.gpu_compiler.has_value());
  EXPECT_TRUE(
      logged("  kein Eintrag der Geraeteliste passt zu diesem Namen - ihre Werte stehen ohne Zuordnung zu "
             "einer Karte im Lauf und zaehlen in keiner Verteilung"));
}

TEST_F(GpuPart, IntegratedCardOfTheProcessorsVendorSkipsTheLink) {
  LaborKarte& card = add_card("Intel Graphics");
  card.device_type = DEVICE_TYPE_INTEGRATED;
  // The entry's vendor string differs from the processor's only in case and a trailing space, yet
  // it still counts as the same vendor.
  add_entry("Intel Graphics").vendor = "intel ";
  run_part();
  // Both link rows are skipped, leaving six results. Every variant carries the integrated marker,
  // either after a backend variant and a comma or standing alone.
  ASSERT_EQ(run.results.size(), 6u);
  for (const CoreResult& r : run.results) {
    EXPECT_EQ(r.core.rfind("gpu_link", 0), std::string::npos);
    EXPECT_TRUE(r.params.variant == "link=integriert" || r.params.variant->ends_with("@vulkan,link=integriert"))
        << r.core << " " << r.params.variant.value_or("-");
  }
}

TEST_F(GpuPart, IntegratedCardOfAnotherVendorIsMeasuredLikeADiscreteOne) {
  LaborKarte& card = add_card("Radeon Graphics");
  card.device_type = DEVICE_TYPE_INTEGRATED;
  // A different vendor id makes the integrated claim contradict the processor. So all eight rows
  // are measured, link included, and the log explains why.
  card.vendor_id = 0x1002;
  run_part();
  EXPECT_EQ(run.results.size(), 8u);
  EXPECT_TRUE(
      logged("  meldet sich als integriert, ist aber von AMD bei einer CPU von Intel - das passt nicht "
             "zusammen; gpu_link wird gemessen wie an einer eigenstaendigen Karte, und die Pruefungen der "
             "Anbindung entscheiden ueber die Werte"));
}

TEST_F(GpuPart, LinkDirectionsMoreThanFourApartDropTheFasterOne) {
  struct Case {
    double h2d, d2h;
    bool dropped;
  };
  // An h2d rate of 10e9 against a d2h rate of 2.5e9 is exactly four times and is kept. Against
  // 2.4e9 it is about 4.17 times, so the faster h2d is dropped while d2h stays.
  for (Case c : {Case{10e9, 2.5e9, false}, Case{10e9, 2.4e9, true}}) {
    // SetUp resets the plan, stop flag and diagnostics, but it leaves the run, cards and log
    // alone, so those are cleared here.
    SetUp();
    run = quorvalen::Run{};
    cards.clear();
    log.clear();
    add_card("Card");
    plan.medians = {{"gpu_link_h2d", c.h2d}, {"gpu_link_d2h", c.d2h}};
    run_part();
    auto names = cores();
    EXPECT_EQ(std::count(names.begin(), names.end(), "gpu_link_h2d"), c.dropped ? 0 : 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "gpu_link_d2h"), 1);
    auto diagnostics = DIAGNOSTICS.take();
    EXPECT_EQ(diagnostics.has_value() && !diagnostics->dropped.empty(), c.dropped);
    if (c.dropped) {
      EXPECT_EQ(diagnostics->dropped[0].core, "gpu_link_h2d");
      // A link direction dropped this way goes into diagnostics without marking the run partial.
      EXPECT_FALSE(flagged("partial"));
    }
  }
}

TEST_F(GpuPart, FactoryErrorsAndDriverErrorsDropOneRowEach) {
  add_card("Card");
  // One row is refused at its factory and one reports a driver error while running. Both vanish
  // from the results, the run is flagged partial, and diagnostics list them in table order, fp32
  // first.
  plan.factory_errors["gpu_fp32_fma"] = "die Karte meldet keine Rechen-Shader";
  plan.raise_device_error_in = "gpu_atomic_add";
  run_part();
  EXPECT_EQ(cores(), (std::vector<std::string>{"gpu_mem_linear", "gpu_mem_scattered", "gpu_q4_matvec",
                                               "gpu_raster_fill", "gpu_link_h2d", "gpu_link_d2h"}));
  EXPECT_TRUE(flagged("partial"));
  EXPECT_TRUE(
      logged("gpu_fp32_fma faellt weg: die Karte meldet keine Rechen-Shader. Kein Wert statt eines, hinter "
             "dem keine Rechnung steht."));
  EXPECT_TRUE(
      logged("gpu_atomic_add faellt weg: der Treiber hat waehrend der Messung einen Fehler gemeldet oder das "
             "Geraet verloren (GPU-Reset). Kein Wert statt eines, hinter dem keine Rechnung steht."));
  auto diagnostics = DIAGNOSTICS.take();
  ASSERT_TRUE(diagnostics.has_value());
  ASSERT_EQ(diagnostics->dropped.size(), 2u);
  EXPECT_EQ(diagnostics->dropped[1].core, "gpu_atomic_add");
}

TEST_F(GpuPart, StopDuringTheThirdKernelKeepsItAndEndsThePart) {
  add_card("Card");
  // The stop request is raised inside the third kernel's run. That kernel's result is kept,
  // nothing after it runs, no scene is requested and the closing summary is not logged.
  plan.stop_in = "gpu_mem_scattered";
  run_part();
  EXPECT_EQ(cores(), (std::vector<std::string>{"gpu_fp32_fma", "gpu_mem_linear", "gpu_mem_scattered"}));
  EXPECT_TRUE(scene_requests.empty());
  EXPECT_EQ(log.back().rfind("Grafik fertig", 0), std::string::npos);
}

TEST_F(GpuPart, AReportedFamilyBecomesTheModelOnlyWhenTheDeviceIdDecides) {
  struct Case {
    uint16_t device_id;
    std::optional<std::string> model;
  };
  // The part resolves device id 0x67b9 from the reported family to a single model, which replaces
  // both model and slug. It does not resolve 0x1234, so the family slug stays and the run is
  // flagged model_ambiguous.
  for (Case c : {Case{0x67b9, "AMD Radeon R9 295X2"}, Case{0x1234, std::nullopt}}) {
    SetUp();
    run = quorvalen::Run{};
    cards.clear();
    log.clear();
    add_card("AMD Radeon R9 200 Series").device_id = c.device_id;
    Gpu& entry = add_entry("AMD Radeon R9 200 Series");
    entry.slug = "amd-radeon-r9-200-series";
    run_part();
    const Gpu& after = run.hardware.gpu[0];
    if (c.model) {
      EXPECT_EQ(after.model, c.model);
      EXPECT_EQ(after.slug, "amd-radeon-r9-295x2");
      EXPECT_TRUE(
          logged("  der Treiber meldet nur die Familie 'amd-radeon-r9-200-series'; ueber die PCI-Kennung "
                 "0x67b9 ist es eine AMD Radeon R9 295X2"));
      EXPECT_FALSE(flagged("model_ambiguous"));
    } else {
      EXPECT_EQ(after.slug, "amd-radeon-r9-200-series");
      EXPECT_TRUE(flagged("model_ambiguous"));
    }
  }
}

TEST_F(GpuPart, TwoCardsOfOneModelAreTiedByAddressAndNamedBySuffix) {
  // Cards and entries are added in opposite address order. Card 0 at 02:00.0 ties to entry 1 and
  // keeps no suffix, while card 1 at 01:00.0 ties to entry 0 and gets "_g1", so the tie goes by
  // PCI address, not by list position.
  add_card("GeForce RTX 4090", "0000:02:00.0");
  add_card("GeForce RTX 4090", "0000:01:00.0");
  add_entry("NVIDIA GeForce RTX 4090", "0000:01:00.0");
  add_entry("NVIDIA GeForce RTX 4090", "0000:02:00.0");
  run_part();
  EXPECT_EQ(run.hardware.gpu[1].suffix, "");
  EXPECT_EQ(run.hardware.gpu[0].suffix, "_g1");
  EXPECT_TRUE(logged("Grafikkarte 2/2: GeForce RTX 4090"));
  EXPECT_TRUE(logged("  ihre Messwerte tragen den Zusatz _g1"));
  auto names = cores();
  EXPECT_EQ(std::count(names.begin(), names.end(), "gpu_fp32_fma"), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), "gpu_fp32_fma_g1"), names.end());
  ASSERT_EQ(scene_requests.size(), 2u);
  // The second scene request knows that one identical card came before it, and it carries that
  // card's suffix.
  EXPECT_EQ(scene_requests[1].identical_before, 1u);
  EXPECT_EQ(scene_requests[1].card_suffix, "_g1");
  EXPECT_TRUE(
      logged("  die gemeinsame Probe ist auf mindestens einer Karte nicht zustande gekommen - die Frage "
             "bleibt offen, die Einzelwerte bleiben stehen."));
}

}  // namespace
}  // namespace quorvalen
