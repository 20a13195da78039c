/*
 * Tests the hardware summary the window shows before a run: drive order, a drive's size and bus
 * label, the processor, memory and board texts, card and drive lines matched against the card list
 * and the storage part's progress labels, and the time estimate. build_hardware_summary takes a
 * Run, an optional CardList and a count of pending runs. order_drives and bus_type_label work on
 * Storage records alone. The helpers build Gpu and Storage records with only the fields a case
 * needs.
 */
#include "ui/ablauf/hardware_summary.h"

#include <gtest/gtest.h>

#include "bench/storage/drive_measurement.h"

namespace quorvalen::ui {
namespace {

// Drive with a model, an optional device number and a system flag. All other fields keep their
// defaults.
Storage drive(std::optional<std::uint32_t> number, bool system = false, std::string model = "Disk") {
  Storage d;
  d.model = std::move(model);
  d.device_number = number;
  d.is_system = system;
  return d;
}

std::vector<std::string> models(const std::vector<Storage>& drives) {
  std::vector<std::string> out;
  // Dereferences model, so every drive passed in must have one.
  for (const Storage& d : drives) out.push_back(*d.model);
  return out;
}

TEST(OrderDrives, PlacesByDeviceNumberAndFillsTheRestSystemFirst) {
  struct Case {
    const char* what;
    std::vector<Storage> detected;
    std::vector<std::string> expected;
  };
  // A drive whose number is a free index within the list takes that place. The others fill the
  // remaining places in detected order, with the system drive first. In the third case zero takes
  // place 0, sys goes next and five, beyond the list, goes last.
  const Case cases[] = {
      {"numbers 1 and 0", {drive(1, false, "one"), drive(0, false, "zero")}, {"zero", "one"}},
      {"no numbers, the second is the system drive",
       {drive({}, false, "a"), drive({}, true, "sys"), drive({}, false, "c")},
       {"sys", "a", "c"}},
      {"a number beyond the list goes to the rest",
       {drive(5, false, "five"), drive(0, false, "zero"), drive({}, true, "sys")},
       {"zero", "sys", "five"}},
      {"a taken place goes to the rest", {drive(0, false, "first"), drive(0, false, "second")}, {"first", "second"}},
  };
  for (const Case& c : cases) {
    std::vector<Storage> drives = c.detected;
    order_drives(drives);
    EXPECT_EQ(models(drives), c.expected) << c.what;
  }
}

TEST(BusTypeLabel, SizeBusAndRemovable) {
  struct Case {
    std::optional<std::uint64_t> size_gb;
    std::string bus;
    bool removable;
    std::optional<std::string> expected;
  };
  // Under 1000 GB the size prints in GB. From 1000 it prints in TB with one decimal that is
  // dropped when zero: 1920 gives 1.9, 1950 gives 2 and 2000 gives 2. Removable is added for sata
  // and a bus without a label but not for usb or sd, a size of 0 is left out, and a thunderbolt
  // drive with neither size nor flag gets no label.
  const Case cases[] = {
      {512, "", false, "512 GB"},
      {999, "sata", false, "999 GB \u00b7 SATA"},
      {1000, "", false, "1 TB"},
      {1920, "nvme", false, "1.9 TB \u00b7 NVMe"},
      {1950, "", false, "2 TB"},
      {2000, "", false, "2 TB"},
      {64, "usb", true, "64 GB \u00b7 USB"},
      {32, "sd", true, "32 GB \u00b7 SD card"},
      {500, "sata", true, "500 GB \u00b7 SATA \u00b7 removable"},
      {0, "spaces", false, "Storage Spaces"},
      {std::nullopt, "unknown", true, "removable"},
      {std::nullopt, "thunderbolt", false, std::nullopt},
  };
  for (const Case& c : cases) {
    Storage d;
    d.size_gb = c.size_gb;
    d.bus = c.bus;
    d.removable = c.removable;
    EXPECT_EQ(bus_type_label(d), c.expected) << c.bus << " " << c.size_gb.value_or(0);
  }
}

quorvalen::Run run_with(std::vector<Gpu> gpus, std::vector<Storage> drives = {}) {
  quorvalen::Run run;
  run.hardware.gpu = std::move(gpus);
  run.hardware.storage = std::move(drives);
  return run;
}

// Sets model and model_raw alike. ignored marks a card that the summary lists as a virtual
// adapter.
Gpu card(const char* model, std::optional<std::uint64_t> vram_mb = std::nullopt, bool ignored = false) {
  Gpu g;
  g.model = model;
  g.model_raw = model;
  g.vram_mb = vram_mb;
  g.ignored = ignored;
  return g;
}

TEST(HardwareSummary, ProcessorMemoryAndBoardTexts) {
  quorvalen::Run run;
  run.hardware.cpu.model_raw = "AMD Ryzen 7 7800X3D 8-Core Processor";
  run.hardware.cpu.cores = 8;
  run.hardware.cpu.threads = 16;
  run.hardware.memory.total_mb = 32700;
  run.hardware.memory.modules = 1;
  run.hardware.memory.configured_mhz = 6000;
  run.hardware.board.vendor = "ASUS";
  run.hardware.board.model = "ROG STRIX B650E-F";
  // 32700 MB shows as 31 GB: 32700 / 1024 is about 31.9 and is cut down to 31.
  HardwareSummary s = build_hardware_summary(run, std::nullopt, 3);
  EXPECT_EQ(s.cpu_name, "AMD Ryzen 7 7800X3D 8-Core Processor");
  EXPECT_EQ(s.cores_text, "8 cores, 16 threads");
  EXPECT_EQ(s.memory_text, "31 GB \u00b7 1 module \u00b7 6000 MT/s");
  EXPECT_EQ(s.board_text, "ASUS ROG STRIX B650E-F");
  EXPECT_EQ(s.pending_runs, 3u);

  // Without cores there is no cores text, and the name falls back to 'not recognized'. A board
  // without a vendor shows the model alone, and 4 modules take the plural.
  run.hardware.cpu = {};
  run.hardware.cpu.threads = 16;
  run.hardware.memory.modules = 4;
  run.hardware.memory.configured_mhz.reset();
  run.hardware.board.vendor.reset();
  s = build_hardware_summary(run, std::nullopt, 0);
  EXPECT_EQ(s.cpu_name, "not recognized");
  EXPECT_FALSE(s.cores_text.has_value());
  EXPECT_EQ(s.memory_text, "31 GB \u00b7 4 modules");
  EXPECT_EQ(s.board_text, "ROG STRIX B650E-F");

  // Without total memory or a board model, both texts are absent even though a vendor is set.
  run.hardware.memory.total_mb.reset();
  run.hardware.board.model.reset();
  run.hardware.board.vendor = "ASUS";
  s = build_hardware_summary(run, std::nullopt, 0);
  EXPECT_FALSE(s.memory_text.has_value());
  EXPECT_FALSE(s.board_text.has_value());
}

TEST(HardwareSummary, CardMemoryTexts) {
  // From 1024 MB card memory is rounded to whole GB, so 1536 gives 2 and 12282 gives 12. Below
  // that it stays in MB, and zero or absent memory gives no detail.
  const std::pair<std::optional<std::uint64_t>, std::optional<std::string>> cases[] = {
      {8192, "8 GB"},    {12288, "12 GB"},  {1536, "2 GB"},
      {1023, "1023 MB"}, {0, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& [vram, expected] : cases) {
    const HardwareSummary s = build_hardware_summary(run_with({card("Card", vram)}), std::nullopt, 0);
    EXPECT_EQ(s.gpus.at(0).detail, expected) << vram.value_or(0);
  }
}

TEST(HardwareSummary, CardsMatchedWithTheCardList) {
  const quorvalen::Run run = run_with({card("Radeon RX 7900 XTX", 24576), card("GeForce RTX 4070", 12282),
                                       card("Basic Display Adapter", std::nullopt, true)});
  // A card matched with a list name is measured and keeps that name as match_name. An unmatched
  // card is not measured, and an ignored card is a virtual adapter. A list name with no card, here
  // the software renderer, is appended as a measured line, and card_count is 2.
  const HardwareSummary s = build_hardware_summary(
      run, CardList{"vulkan", {"AMD Radeon RX 7900 XTX", "llvmpipe (LLVM 15.0.6, 256 bits)"}}, 0);
  ASSERT_EQ(s.gpus.size(), 4u);
  EXPECT_EQ(s.gpus[0], (DeviceLine{"Radeon RX 7900 XTX", "24 GB", "AMD Radeon RX 7900 XTX", DeviceStatus::measured()}));
  EXPECT_EQ(s.gpus[1], (DeviceLine{"GeForce RTX 4070", "12 GB", std::nullopt,
                                   DeviceStatus::not_measured("Vulkan does not report this card")}));
  EXPECT_EQ(s.gpus[2], (DeviceLine{"Basic Display Adapter", std::nullopt, std::nullopt,
                                   DeviceStatus::not_measured("virtual adapter")}));
  EXPECT_EQ(s.gpus[3], (DeviceLine{"llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)",
                                   DeviceStatus::measured()}));
  EXPECT_EQ(s.card_count, 2u);
}

TEST(HardwareSummary, TwoNamesOfOneModelTieTwoCards) {
  // Two identical cards each take one of two identical list names, so both are measured.
  const HardwareSummary s =
      build_hardware_summary(run_with({card("GeForce RTX 4090"), card("GeForce RTX 4090")}),
                             CardList{"vulkan", {"NVIDIA GeForce RTX 4090", "NVIDIA GeForce RTX 4090"}}, 0);
  ASSERT_EQ(s.gpus.size(), 2u);
  EXPECT_EQ(s.gpus[0].status, DeviceStatus::measured());
  EXPECT_EQ(s.gpus[1].status, DeviceStatus::measured());
}

TEST(HardwareSummary, WithoutOrWithAnEmptyCardList) {
  const quorvalen::Run run = run_with({card("Radeon RX 7900 XTX"), card("GeForce RTX 4070")});
  // Without a list the status is unknown and there is no match name. card_count is then the number
  // of cards.
  HardwareSummary s = build_hardware_summary(run, std::nullopt, 0);
  EXPECT_EQ(s.gpus[0].status, DeviceStatus::unknown());
  EXPECT_EQ(s.gpus[1].status, DeviceStatus::unknown());
  EXPECT_FALSE(s.gpus[0].match_name.has_value());
  EXPECT_EQ(s.card_count, 2u);

  // An empty list marks every card as not measured, with a text that names no interface, and the
  // count is 0.
  s = build_hardware_summary(run, CardList{"", {}}, 0);
  EXPECT_EQ(s.gpus[0].status, DeviceStatus::not_measured("the graphics interface does not report this card"));
  EXPECT_EQ(s.card_count, 0u);
}

// A machine without a graphics card: the software renderer the card list names is the one
// line, and it is measured.
TEST(HardwareSummary, SoftwareAdapterOnAMachineWithoutACard) {
  const HardwareSummary s =
      build_hardware_summary(run_with({}), CardList{"vulkan", {"llvmpipe (LLVM 15.0.6, 256 bits)"}}, 0);
  ASSERT_EQ(s.gpus.size(), 1u);
  EXPECT_EQ(s.gpus[0].status, DeviceStatus::measured());
  EXPECT_EQ(s.gpus[0].match_name, "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(s.card_count, 1u);
}

Storage mounted(const char* root, const char* model, bool system, std::uint32_t number) {
  Storage d = drive(number, system, model);
  d.root_path = root;
  d.bus = "nvme";
  d.size_gb = 1920;
  return d;
}

TEST(HardwareSummary, DrivesNamedAsTheStoragePartReportsThem) {
  // Mounted drives are named by root path and model and come in device-number order. The drive
  // without a mount point comes last and is not measured.
  Storage unmounted = drive(2, false, "SanDisk Ultra");
  unmounted.bus = "usb";
  unmounted.size_gb = 64;
  Storage no_model = mounted("/srv/", "", false, 3);
  no_model.model.reset();
  const quorvalen::Run run = run_with({}, {mounted("/", "Samsung SSD 990 PRO 2TB", true, 0), unmounted,
                                           mounted("/home", "WDC WD40EFRX", false, 1), no_model});
  const HardwareSummary s = build_hardware_summary(run, std::nullopt, 0);
  ASSERT_EQ(s.drives.size(), 4u);
  EXPECT_EQ(s.drives[0], (DeviceLine{"/ Samsung SSD 990 PRO 2TB", "1.9 TB \u00b7 NVMe", "/ Samsung SSD 990 PRO 2TB",
                                     DeviceStatus::measured()}));
  EXPECT_EQ(s.drives[1].name, "/home WDC WD40EFRX");
  // A missing model reads 'model not reported', while the match name is the root path alone.
  EXPECT_EQ(s.drives[2].name, "/srv model not reported");
  EXPECT_EQ(s.drives[2].match_name, "/srv");
  EXPECT_EQ(s.drives[3], (DeviceLine{"SanDisk Ultra", "64 GB \u00b7 USB", std::nullopt,
                                     DeviceStatus::not_measured("no mount point")}));
  // Only mounted drives are counted.
  EXPECT_EQ(s.drive_count, 3u);
  // The unit labels of the storage part's progress are what the rows are matched by.
  const std::size_t measured[] = {0, 2, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    // measured maps each row to its index in run.hardware.storage: rows 0, 1 and 2 are entries 0,
    // 2 and 3, numbered 1 to 3 of 3.
    EXPECT_EQ(s.drives[i].match_name, drive_texts(&run.hardware.storage[measured[i]], i + 1, 3).event_label);
  }
}

TEST(HardwareSummary, EstimateGrowsWithCardsAndDrives) {
  HardwareSummary s = build_hardware_summary(run_with({card("A")}, {mounted("/", "D", true, 0)}), std::nullopt, 0);
  // One card and one drive give 240 s.
  EXPECT_EQ(s.estimate_s, 240);
  s = build_hardware_summary(
      run_with({card("A"), card("B"), card("C")}, {mounted("/", "D", true, 0), mounted("/home", "E", false, 1)}),
      std::nullopt, 0);
  // Three cards and two drives give 384 s.
  EXPECT_EQ(s.estimate_s, 384);
  s = build_hardware_summary(run_with({}), std::nullopt, 0);
  // With no drive the count still comes out as 1, and the estimate stays at 240 s.
  EXPECT_EQ(s.drive_count, 1u);
  EXPECT_EQ(s.estimate_s, 240);
}

}  // namespace
}  // namespace quorvalen::ui
