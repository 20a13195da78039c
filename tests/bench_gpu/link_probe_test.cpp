/*
 * Tests the joint link probe, which has two measured cards copy at once and compares the combined
 * rate with the single-card link results already in the run. FakeCopier stands in for the copies,
 * returning a fixed concurrent rate per card chosen by suffix number, and every copy size the
 * probe asks for is recorded. Depending on the sum, the probe drops every link result as a shared
 * bottleneck, keeps them, or leaves the question open when a card cannot take part. It may also
 * flag a card's reported link readout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bench/gpu/link_probe.h"
#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

// Concurrent copy rates per card, as if all cards copied at once.
class FakeCopier : public LinkProbeCopier {
 public:
  explicit FakeCopier(std::optional<double> rate) : rate_(rate) {}
  bool prepare() override { return true; }
  std::optional<double> run(double) override { return rate_; }

 private:
  std::optional<double> rate_;
};

CoreResult result(std::string core, double median) {
  CoreResult r;
  r.core = std::move(core);
  r.median = median;
  return r;
}

class LinkProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    DIAGNOSTICS.take();
    for (uint32_t i = 0; i < 2; ++i) {
      // Suffix numbers 0 and 1 index the concurrent rates passed to probe. The 256 MiB buffer
      // limit allows the full 64 MiB copy.
      cards[i].suffix_number = i;
      cards[i].limits.maxBufferSize = 256ull << 20;
    }
    Gpu first, second;
    first.suffix = "";
    first.measured = true;
    second.suffix = "_g1";
    second.measured = true;
    run.hardware.gpu = {first, second};
  }

  void probe(std::vector<std::optional<double>> concurrent) {
    run_link_probe(
        run, {&cards[0], &cards[1]}, [this](const std::string& l) { log.push_back(l); },
        [&](const LaborKarte& card, uint64_t size) {
          sizes.push_back(size);
          return std::make_unique<FakeCopier>(concurrent[card.suffix_number]);
        });
  }
  // Counts results by name prefix, so results with card suffixes such as "_g1" are included.
  size_t link_results() const {
    return std::count_if(run.results.begin(), run.results.end(),
                         [](const CoreResult& r) { return r.core.rfind("gpu_link_", 0) == 0; });
  }

  LaborKarte cards[2];
  quorvalen::Run run;
  std::vector<std::string> log;
  std::vector<uint64_t> sizes;
};

TEST_F(LinkProbe, ASharedBottleneckDropsEveryLinkResult) {
  // The single values compared are the d2h ones, 12.0 and 12.1 GB/s. Concurrently the cards reach
  // 6.0 + 6.1 = 12.1 GB/s, which is 1.00 times the larger single value, so they share one
  // bottleneck. All three link results go, h2d included, while the fp32 result stays.
  run.results = {result("gpu_fp32_fma", 1e12), result("gpu_link_h2d", 12e9), result("gpu_link_d2h", 12.0e9),
                 result("gpu_link_d2h_g1", 12.1e9)};
  probe({6.0e9, 6.1e9});
  EXPECT_EQ(link_results(), 0u);
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(sizes, (std::vector<uint64_t>{64ull << 20, 64ull << 20}));
  EXPECT_EQ(log[1],
            "  einzeln 12.0 / 12.1 GB/s, gleichzeitig 6.0 / 6.1 GB/s, zusammen 12.1 GB/s (1.00x des "
            "groessten Einzelwerts)");
  auto diagnostics = DIAGNOSTICS.take();
  ASSERT_TRUE(diagnostics.has_value());
  ASSERT_EQ(diagnostics->dropped.size(), 3u);
  EXPECT_EQ(diagnostics->dropped[0].reason,
            "gleichzeitig kommen zusammen 12.1 GB je Sekunde durch, einzeln schon 12.1 - ein geteilter Engpass, "
            "gemessen wurde nicht die Strecke");
}

TEST_F(LinkProbe, TwoLinksKeepTheResultsAndFlagAHalfWidthReadout) {
  PcieLink link;
  link.gen = 4;
  link.max_gen = 4;
  link.width = 16;
  run.hardware.gpu[0].pcie_link = link;
  run.results = {result("gpu_link_h2d", 14e9), result("gpu_link_d2h", 12.0e9), result("gpu_link_d2h_g1", 12.1e9)};
  // Concurrently the cards reach 11.9 + 12.0 = 23.9 GB/s, about twice the largest single value, so
  // the results stay. The first card's readout of generation 4 at width 16 is then flagged.
  probe({11.9e9, 12.0e9});
  EXPECT_EQ(link_results(), 3u);
  EXPECT_EQ(run.flags, std::vector<std::string>{"link_readout_unreliable"});

  // The card idles in a lower generation: its readout is not judged.
  run.flags.clear();
  run.hardware.gpu[0].pcie_link->gen = 3;
  probe({11.9e9, 12.0e9});
  EXPECT_TRUE(run.flags.empty());
}

TEST_F(LinkProbe, NothingHappensWithOneSingleAndNoVerdictWithoutEveryValue) {
  run.results = {result("gpu_link_d2h", 12e9)};
  // With only one card's result there is nothing to compare, so the probe logs nothing.
  probe({11e9, 11e9});
  EXPECT_TRUE(log.empty());

  run.results.push_back(result("gpu_link_d2h_g1", 12e9));
  cards[1].limits.maxBufferSize = 4ull << 20;  // too small to take part
  probe({11e9, 11e9});
  // When a card cannot take part, the verdict stays open and both single results stand.
  EXPECT_EQ(log.back(),
            "  die gemeinsame Probe ist auf mindestens einer Karte nicht zustande gekommen - die Frage "
            "bleibt offen, die Einzelwerte bleiben stehen.");
  EXPECT_EQ(link_results(), 2u);
}

}  // namespace
}  // namespace quorvalen
