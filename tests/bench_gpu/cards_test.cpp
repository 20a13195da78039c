/*
 * Tests GPU card handling. PCI addresses are parsed, formatted, and looked up to find the display
 * function for a vendor and device id in a test folder. The workgroup size is derived from
 * WGPULimits. assign_suffix_numbers numbers the cards by PCI order, with integrated cards last,
 * and writes one note. The tests also cover dispatch counts for the probe, the line that shows the
 * probe order, and matching a card name to a device list entry.
 */
#include <gtest/gtest.h>

#include "bench/gpu/discovery.h"
#include "bench/gpu/gpu_part.h"
#include "bench/gpu/pci_address.h"

namespace quorvalen {
namespace {

TEST(PciAddress, ParsesTheFourHexadecimalFields) {
  struct Case {
    const char* text;
    std::optional<PciAddress> expected;
  };
  // Spaces around the text and a leading + are accepted; each field is hexadecimal.
  const Case cases[] = {
      {" 0000:0a:00.0 ", PciAddress{0, 10, 0, 0}},
      {"+1:2:3.4", PciAddress{1, 2, 3, 4}},
      {"0000:0a:00", std::nullopt},       // no "." after the device
      {"0000::00.0", std::nullopt},       // empty field
      {"0000:+:00.0", std::nullopt},      // only a sign
      {"0000:0g:00.0", std::nullopt},     // not hexadecimal
      {"100000000:0:0.0", std::nullopt},  // more than 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(parse_pci_address(c.text), c.expected) << c.text;
  // Formatting pads the domain to four hex digits, bus and device to two, and writes the function
  // as one digit.
  EXPECT_EQ(format_pci_address({0, 1, 0, 0}), "0000:01:00.0");
}

TEST(PciAddress, FindsTheOneDisplayDeviceWithTheCardsIds) {
  // The data folder is passed in by the build as QUORVALEN_TEST_DATA_DIR.
  const std::string folder = std::string(QUORVALEN_TEST_DATA_DIR) + "/pci";
  // The audio function shares the ids but is no display device.
  EXPECT_EQ(find_display_pci_address(folder, 0x10de, 0x2684), "0000:01:00.0");
  EXPECT_EQ(find_display_pci_address(folder, 0x1002, 0x73bf), "0000:02:00.0");
  // A vendor id above 16 bits finds nothing, and neither does a folder that does not exist.
  EXPECT_EQ(find_display_pci_address(folder, 0x10005, 0), std::nullopt);
  EXPECT_EQ(find_display_pci_address("/nonexistent", 0x10de, 0x2684), std::nullopt);
}

TEST(CardFacts, WorkgroupSizeIsThePowerOfTwoTheLimitsAllow) {
  auto limits = [](uint32_t invocations, uint32_t size_x) {
    WGPULimits l{};
    l.maxComputeInvocationsPerWorkgroup = invocations;
    l.maxComputeWorkgroupSizeX = size_x;
    return l;
  };
  // With 1024 invocations but a width of 48, the size is the largest power of two within both, 32.
  // Wide limits stop at 256. A zero invocation limit gives 0. workgroup_width returns the raw X
  // limit.
  EXPECT_EQ(workgroup_size_for(limits(1024, 48)), 32u);
  EXPECT_EQ(workgroup_size_for(limits(1024, 1024)), 256u);
  EXPECT_EQ(workgroup_size_for(limits(16, 16)), 16u);  // below 32: the card drops
  EXPECT_EQ(workgroup_size_for(limits(0, 256)), 0u);
  EXPECT_EQ(workgroup_width(limits(1024, 48)), 48u);
}

LaborKarte card(std::string name, std::optional<std::string> address, uint8_t type = 2) {
  LaborKarte c;
  c.name = std::move(name);
  c.pci_address = std::move(address);
  c.device_type = type;
  return c;
}

TEST(CardOrder, SuffixNumbersFollowPciOrderWithIntegratedCardsLast) {
  std::vector<LaborKarte> cards;
  cards.push_back(card("fast", "0000:02:00.0"));
  cards.push_back(card("slow", "0000:01:00.0"));
  cards.push_back(card("igpu", "0000:00:02.0", DEVICE_TYPE_INTEGRATED));
  cards.push_back(card("nowhere", std::nullopt));
  std::vector<std::string> notes;
  assign_suffix_numbers(cards, notes);
  // Discrete cards with addresses come first in PCI order: slow (01) has no suffix and fast (02)
  // gets 1. The card without an address gets 2, and the integrated card comes last with 3 even
  // though its address is lowest.
  EXPECT_EQ(cards[0].suffix_number, 1u);
  EXPECT_EQ(cards[1].suffix_number, 0u);
  EXPECT_EQ(cards[2].suffix_number, 3u);
  EXPECT_EQ(cards[3].suffix_number, 2u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            "  Zusatz nach PCI-Adresse (E-238): fast 0000:02:00.0 -> _g1 | slow 0000:01:00.0 -> ohne Zusatz | "
            "igpu 0000:00:02.0 -> _g3 | nowhere ohne Adresse -> _g2");

  std::vector<LaborKarte> single;
  single.push_back(card("one", std::nullopt));
  notes.clear();
  assign_suffix_numbers(single, notes);
  EXPECT_EQ(single[0].suffix_number, 0u);
  // A single card gets no suffix and no note.
  EXPECT_TRUE(notes.empty());
}

TEST(CardOrder, CardsWithoutAddressKeepProbeOrder) {
  std::vector<LaborKarte> cards;
  cards.push_back(card("a", std::nullopt));
  // An address that does not parse counts as none, so both cards keep the order they were probed
  // in.
  cards.push_back(card("b", "kaputt"));
  std::vector<std::string> notes;
  assign_suffix_numbers(cards, notes);
  EXPECT_EQ(cards[0].suffix_number, 0u);
  EXPECT_EQ(cards[1].suffix_number, 1u);
}

TEST(Probe, DispatchesPerTimingAimAt30Milliseconds) {
  // Aims at 30 ms per timing. 0.25 s gives 1, 1 ms gives 30, and 0.1 µs would give 300000, capped
  // at 4096. Zero and infinite times give 1.
  EXPECT_EQ(probe_dispatches(0.25), 1u);
  EXPECT_EQ(probe_dispatches(0.001), 30u);
  EXPECT_EQ(probe_dispatches(1e-7), 4096u);
  EXPECT_EQ(probe_dispatches(0.0), 1u);
  EXPECT_EQ(probe_dispatches(std::numeric_limits<double>::infinity()), 1u);
  LaborKarte with_probe = card("A", std::nullopt);
  // 12.6e9 is printed rounded as 13 GFLOP/s. A card without a probe value is marked as such in the
  // line.
  with_probe.probe = 12.6e9;
  std::vector<LaborKarte> order;
  order.push_back(std::move(with_probe));
  order.push_back(card("B", std::nullopt));
  EXPECT_EQ(probe_order_line(order), "  Reihenfolge nach Probelauf: A 13 GFLOP/s | B (Probelauf ohne Wert)");
}

TEST(DeviceListMatch, PrefersEqualThenCloserNamesAndSkipsTakenEntries) {
  auto gpu = [](std::optional<std::string> raw, std::optional<std::string> model, bool ignored = false,
                std::optional<std::string> suffix = std::nullopt) {
    Gpu g;
    g.model_raw = std::move(raw);
    g.model = std::move(model);
    g.ignored = ignored;
    g.suffix = std::move(suffix);
    return g;
  };
  // The third entry has only model and no model_raw, yet it still matches below. The fourth is
  // ignored, and the fifth already carries a suffix.
  std::vector<Gpu> list = {
      gpu("NVIDIA GeForce RTX 4090 Laptop GPU", std::nullopt),
      gpu("NVIDIA GeForce RTX 4090 D", std::nullopt),
      gpu(std::nullopt, "Radeon RX 7900 XT"),
      gpu("Radeon RX 7900 XTX", std::nullopt, true),
      gpu("Arc A770", std::nullopt, false, ""),
  };
  // Contained in two names: the one closer in length wins.
  EXPECT_EQ(match_gpu_to_device_list(list, "NVIDIA GeForce RTX 4090"), 1u);
  // Surrounding spaces and letter case do not matter in the comparison.
  EXPECT_EQ(match_gpu_to_device_list(list, "  radeon rx 7900 xt "), 2u);  // equal beats contained
  EXPECT_EQ(match_gpu_to_device_list(list, "Radeon RX 7900 XTX"), 2u);    // the ignored equal one is skipped
  EXPECT_EQ(match_gpu_to_device_list(list, "Arc A770"), std::nullopt);    // already tied
  // An empty name matches no entry.
  EXPECT_EQ(match_gpu_to_device_list(list, ""), std::nullopt);
  // Equal length differences keep the earlier entry.
  std::vector<Gpu> twins = {gpu("Card X1", std::nullopt), gpu("Card X2", std::nullopt)};
  EXPECT_EQ(match_gpu_to_device_list(twins, "Card X"), 0u);
}

}  // namespace
}  // namespace quorvalen
