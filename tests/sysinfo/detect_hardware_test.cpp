/*
 * Checks detect_hardware, which fills a run record from a SystemScan using the shared normaliser
 * tables. Scans come either from collect_system over the laptop, desktop and vm fixture trees or
 * are built by hand, starting from named_processor so that the processor does not raise
 * unknown_model by itself. Each test compares system fields, flags and the cpu, gpu, board, memory
 * and storage records, covering normalised names, slugs, PCIe links, list replacement and UTF-8
 * repair.
 */
#include "sysinfo/detect_hardware.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixture_machines.h"
#include "sysinfo/smbios/smbios_table.h"

namespace quorvalen {
namespace {

const Normalizer& tables() {
  // A function-local static, so the tables are loaded once on first use and shared by every test.
  static const Normalizer normalizer = load_normalizer().wert();
  return normalizer;
}

Run fresh_run() { return new_run_record("RUN", "TOKEN", "2026-01-01T00:00:00Z"); }

Run detected(const SystemScan& scan) {
  // Each call starts from a new record, so no test sees another's flags or lists.
  quorvalen::Run run = fresh_run();
  detect_hardware(run, tables(), scan);
  return run;
}

bool has_flag(const Run& run, const std::string& flag) {
  // Requiring exactly one match also fails when a flag was added twice.
  return std::count(run.flags.begin(), run.flags.end(), flag) == 1;
}

SystemScan named_processor() {
  // Vendor and brand are set so the processor resolves; without a brand, unknown_model appears, as
  // a test below shows.
  SystemScan scan;
  scan.cpu_vendor = "AMD";
  scan.cpu_brand = "AMD Ryzen 9 9950X3D 16-Core Processor";
  return scan;
}

AdapterScan card(const char* name, std::optional<std::uint64_t> vram = std::nullopt) {
  AdapterScan a;
  a.name = name;
  a.vram_mb = vram;
  return a;
}

TEST(DetectHardware, LaptopFixtureGivesItsRecords) {
  quorvalen::Run run = detected(collect_system(fixtures::machine("laptop")));
  EXPECT_EQ(run.system.os, "Debian GNU/Linux 12 (bookworm) · Linux 6.1.0-18-amd64");
  EXPECT_EQ(run.system.power_source, "battery");
  EXPECT_EQ(run.system.form_factor, "laptop");
  EXPECT_FALSE(run.system.vm);
  // Battery power gives power_limited_env, and it is the only flag this fixture raises.
  EXPECT_EQ(run.flags, std::vector<std::string>{"power_limited_env"});

  const Cpu& cpu = run.hardware.cpu;
  EXPECT_EQ(cpu.model_raw, "12th Gen Intel(R) Core(TM) i7-1265U");
  EXPECT_EQ(cpu.model, "Intel Core i7-1265U");
  EXPECT_EQ(cpu.slug, "intel-core-i7-1265u");
  EXPECT_EQ(cpu.cores, 6u);
  EXPECT_EQ(cpu.threads, 8u);
  EXPECT_EQ(cpu.hybrid, true);
  EXPECT_FALSE(cpu.base_mhz || cpu.boost_mhz);

  ASSERT_EQ(run.hardware.gpu.size(), 1u);
  EXPECT_EQ(run.hardware.gpu[0].model, "Intel Iris Xe Graphics");
  EXPECT_EQ(run.hardware.gpu[0].slug, "intel-iris-xe-graphics");
  EXPECT_FALSE(run.hardware.gpu[0].pcie_link.has_value());

  Board board;
  board.vendor = "LENOVO";
  board.vendor_raw = "LENOVO";
  board.model = "21CBCTO1WW";
  board.model_raw = "21CBCTO1WW";
  board.bios_date = "2021-03";
  // Whole-struct comparison: every board field not set above must stay empty.
  EXPECT_EQ(run.hardware.board, board);
  EXPECT_EQ(run.hardware.memory.total_mb, 16384u);
  EXPECT_EQ(run.hardware.memory.profile_active, "unknown");
  // The module count stays unknown here, unlike the desktop, whose firmware table supplies it.
  EXPECT_FALSE(run.hardware.memory.modules.has_value());

  ASSERT_EQ(run.hardware.storage.size(), 2u);
  Storage nvme;
  nvme.model = "Samsung SSD 980 PRO 1TB";
  nvme.model_raw = "Samsung SSD 980 PRO 1TB";
  nvme.slug = "samsung-980-pro-1tb";
  nvme.bus = "nvme";
  // The first two fields are the current speed and width, as the link test below shows.
  nvme.link = PcieLink{3, 4, 4, 4, false};
  nvme.size_gb = 1000;
  // Fifty matches the two sizes given for the root volume in the fixture, 450000000000 being half
  // of 900000000000.
  nvme.fill_percent = 50;
  nvme.is_system = true;
  nvme.device_number = 0;
  nvme.temp_c = 38;
  nvme.temp_warn_c = 81;
  nvme.temp_crit_c = 84;
  nvme.root_path = "/";
  EXPECT_EQ(run.hardware.storage[0], nvme);
  EXPECT_EQ(run.hardware.storage[1].slug, "sandisk-cruzer-blade");
  EXPECT_EQ(run.hardware.storage[1].root_path, "/media/anna/CRUZER BLADE");
  EXPECT_TRUE(run.hardware.storage[1].removable);
}

TEST(DetectHardware, DesktopFixtureReadsTheFirmwareTable) {
  quorvalen::Run run = detected(collect_system(fixtures::machine("desktop")));
  EXPECT_EQ(run.system.power_plan, "high_performance");
  // The high_performance plan raises no power flag.
  EXPECT_TRUE(run.flags.empty());
  EXPECT_EQ(run.hardware.cpu.model, "AMD Ryzen 7 7800X3D");

  ASSERT_EQ(run.hardware.gpu.size(), 2u);
  const Gpu& nvidia = run.hardware.gpu[0];
  EXPECT_EQ(nvidia.vendor, "NVIDIA");
  EXPECT_EQ(nvidia.slug, "nvidia-geforce-rtx-4090");
  EXPECT_EQ(nvidia.driver, "nvidia 550.54.14");
  EXPECT_EQ(nvidia.pci, "0000:01:00.0");
  EXPECT_EQ(nvidia.pcie_link, (PcieLink{1, 16, 4, 16, false}));
  EXPECT_FALSE(nvidia.measured || nvidia.ignored || nvidia.suffix);
  EXPECT_EQ(run.hardware.gpu[1].vram_mb, 24560u);

  const Board& board = run.hardware.board;
  EXPECT_EQ(board.vendor_raw, "Micro-Star International Co., Ltd.");
  EXPECT_EQ(board.vendor, "Micro-Star");
  EXPECT_EQ(board.model, "MAG B650 TOMAHAWK WIFI");
  EXPECT_EQ(board.bios_date, "2024-03");
  const Memory& memory = run.hardware.memory;
  EXPECT_EQ(memory.total_mb, 32768u);
  EXPECT_EQ(memory.modules, 2u);
  EXPECT_EQ(memory.channels, 2u);
  EXPECT_EQ(memory.configured_mhz, 6000u);
  EXPECT_EQ(memory.spd_max_mhz, 4800u);
  EXPECT_EQ(memory.profile_active, "at_spd_max");
  // Two modules of 16384 MB at 6000 MHz give the hashed text 16384+16384@6000, with the sizes
  // joined by + and the speed after @.
  EXPECT_EQ(memory.config_hash, fnv1a_hex("16384+16384@6000"));

  ASSERT_EQ(run.hardware.storage.size(), 2u);
  EXPECT_EQ(run.hardware.storage[0].slug, "samsung-990-pro-2tb");
  EXPECT_EQ(run.hardware.storage[0].model, "Samsung SSD 990 PRO 2TB");
  EXPECT_FALSE(run.hardware.storage[0].temp_warn_c.has_value());
  EXPECT_EQ(run.hardware.storage[1].link, (PcieLink{3, 4, 4, 4, false}));
}

TEST(DetectHardware, VirtualMachineFixture) {
  quorvalen::Run run = detected(collect_system(fixtures::machine("vm")));
  EXPECT_TRUE(run.system.vm);
  EXPECT_EQ(run.flags, std::vector<std::string>{"vm"});
  EXPECT_EQ(run.hardware.cpu.model, "Intel Xeon");
  // The guest fixture gives no core count.
  EXPECT_FALSE(run.hardware.cpu.cores.has_value());
  EXPECT_TRUE(run.hardware.gpu.empty());
  EXPECT_EQ(run.hardware.board, Board{});
  ASSERT_EQ(run.hardware.storage.size(), 1u);
  EXPECT_FALSE(run.hardware.storage[0].model || run.hardware.storage[0].slug);
  EXPECT_EQ(run.hardware.storage[0].bus, "virtual");
}

TEST(DetectHardware, MissingOsTextIsUnknownAndTheRestStillFilled) {
  SystemScan scan = named_processor();
  scan.power_source = "ac";
  scan.form_factor = "desktop";
  quorvalen::Run run = detected(scan);
  // With no OS text the field falls back to the fixed word unbekannt, while the other fields are
  // still copied.
  EXPECT_EQ(run.system.os, "unbekannt");
  EXPECT_EQ(run.system.power_source, "ac");
  EXPECT_EQ(run.system.form_factor, "desktop");
}

TEST(DetectHardware, BlockedCardsAreIgnoredAndNamelessOnesUnknown) {
  SystemScan scan = named_processor();
  scan.adapters = {card("Microsoft Basic Display Adapter")};
  quorvalen::Run run = detected(scan);
  // A blocked name is kept but marked ignored, gets no slug and does not count as an unknown
  // model.
  EXPECT_TRUE(run.hardware.gpu[0].ignored);
  EXPECT_FALSE(run.hardware.gpu[0].slug.has_value());
  EXPECT_FALSE(has_flag(run, "unknown_model"));

  scan.adapters = {card("!!!")};
  run = detected(scan);
  EXPECT_FALSE(run.hardware.gpu[0].ignored);
  // A name that matches nothing is kept as given and raises unknown_model.
  EXPECT_EQ(run.hardware.gpu[0].model, "!!!");
  EXPECT_TRUE(has_flag(run, "unknown_model"));

  SystemScan no_brand;
  no_brand.cpu_vendor = "Intel";
  EXPECT_TRUE(has_flag(detected(no_brand), "unknown_model"));

  scan.adapters = {AdapterScan{}};
  run = detected(scan);
  // An adapter without a name gets no model at all and still raises the flag.
  EXPECT_FALSE(run.hardware.gpu[0].model || run.hardware.gpu[0].model_raw || run.hardware.gpu[0].ignored);
  EXPECT_TRUE(has_flag(run, "unknown_model"));
}

TEST(DetectHardware, FamilyResolutionAndMemoryVariants) {
  SystemScan scan = named_processor();
  AdapterScan hawaii = card("AMD Radeon R9 200 Series", 4096);
  hawaii.device_id = 0x67b0;
  AdapterScan undecided = card("AMD Radeon R9 200 Series");
  undecided.device_id = 0x6938;
  // The same series name with two device ids: one id resolves to a single model, the other keeps
  // the series slug. For the other pair of equal names, 12270 MB of memory selects the 12GB name
  // while 10240 MB keeps the plain one.
  scan.adapters = {hawaii, undecided, card("NVIDIA GeForce RTX 3080", 12270), card("NVIDIA GeForce RTX 3080", 10240)};
  quorvalen::Run run = detected(scan);
  EXPECT_EQ(run.hardware.gpu[0].model, "AMD Radeon R9 290X");
  EXPECT_EQ(run.hardware.gpu[0].slug, "amd-radeon-r9-290x");
  EXPECT_EQ(run.hardware.gpu[1].slug, "amd-radeon-r9-200-series");
  EXPECT_EQ(run.hardware.gpu[2].model, "NVIDIA GeForce RTX 3080 12GB");
  EXPECT_EQ(run.hardware.gpu[2].slug, "nvidia-geforce-rtx-3080-12gb");
  EXPECT_EQ(run.hardware.gpu[3].slug, "nvidia-geforce-rtx-3080");
}

TEST(DetectHardware, LinksNeedTheCurrentSpeedOrTheirOwnWidth) {
  SystemScan scan = named_processor();
  AdapterScan speed_only = card("NVIDIA GeForce RTX 4090");
  speed_only.link_speed = 4;
  AdapterScan width_only = card("NVIDIA GeForce RTX 4090");
  width_only.link_width = 16;
  scan.adapters = {speed_only, width_only};
  DriveScan nvme;
  nvme.bus = "nvme";
  nvme.link_width = 4;
  DriveScan max_only;
  max_only.max_link_speed = 4;
  scan.drives = {nvme, max_only};
  quorvalen::Run run = detected(scan);
  // Speed alone gives a link with only its first field; a card with only a width gets none.
  EXPECT_EQ(run.hardware.gpu[0].pcie_link, (PcieLink{4, std::nullopt, std::nullopt, std::nullopt, false}));
  EXPECT_FALSE(run.hardware.gpu[1].pcie_link.has_value());
  // The nvme drive gets a link from its width alone, while a drive with only a maximum speed gets
  // none.
  EXPECT_EQ(run.hardware.storage[0].link, (PcieLink{std::nullopt, 4, std::nullopt, std::nullopt, false}));
  EXPECT_FALSE(run.hardware.storage[1].link.has_value());
}

TEST(DetectHardware, DriveNamesAndSlugs) {
  SystemScan scan = named_processor();
  const std::pair<const char*, const char*> cases[] = {
      {"SATA SSD", "sata-ssd"}, {"Samsung SSD 990 PRO 2TB", "samsung-990-pro-2tb"}, {"SSD 128GB", "ssd-128gb"}};
  for (const auto& [name, slug] : cases) {
    DriveScan drive;
    drive.name = name;
    scan.drives = {drive};
    quorvalen::Run run = detected(scan);
    EXPECT_EQ(run.hardware.storage[0].model, name);
    EXPECT_EQ(run.hardware.storage[0].slug, slug);
  }
}

TEST(DetectHardware, PowerFlagOnceAndRepeatedDetectionReplacesLists) {
  SystemScan scan = named_processor();
  scan.power_source = "battery";
  scan.power_plan = "power_saver";
  scan.vm = true;
  scan.adapters = {card("NVIDIA GeForce RTX 4090")};
  scan.drives = {DriveScan{}};
  quorvalen::Run run = fresh_run();
  detect_hardware(run, tables(), scan);
  detect_hardware(run, tables(), scan);
  // Detecting twice on one run must add each flag once, vm before power_limited_env, and replace
  // the gpu and storage lists instead of appending.
  EXPECT_EQ(run.flags, (std::vector<std::string>{"vm", "power_limited_env"}));
  EXPECT_EQ(run.hardware.gpu.size(), 1u);
  EXPECT_EQ(run.hardware.storage.size(), 1u);
}

TEST(DetectHardware, OutsideTextsBecomeValidUtf8) {
  SystemScan scan = named_processor();
  scan.os = "Distro \xff";
  DriveScan drive;
  // A lead byte with no byte following it, the second kind of broken input.
  drive.name = "Disk \xc3";
  scan.drives = {drive};
  quorvalen::Run run = detected(scan);
  // Each invalid byte becomes EF BF BD, the UTF-8 form of the replacement character.
  EXPECT_EQ(run.system.os, "Distro \xef\xbf\xbd");
  EXPECT_EQ(run.hardware.storage[0].model_raw, "Disk \xef\xbf\xbd");
}

}  // namespace
}  // namespace quorvalen
