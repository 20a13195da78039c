/*
 * Runs collect_system against the laptop, desktop and vm fixture trees and checks the assembled
 * SystemScan: operating system, power, memory and CPU facts, graphics adapters, and drives with
 * volume, fill level, temperature and PCIe link. Smaller tests pin the helpers behind it:
 * read_mounted_volumes maps mount points to whole disks, and fill_percent and total_bytes_to_mb do
 * the rounding. Each fixture is a ScanSources built by machine(); replacing its root shows which
 * facts come from the fixture tree. The last test scans the real host and checks only values any
 * running system has.
 */
#include "sysinfo/system_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixture_machines.h"
#include "sysinfo/linux/host_facts.h"

namespace quorvalen {
namespace {

using fixtures::machine;

// The machine-wide facts of each fixture machine; what only one of them has follows below.
TEST(SystemScan, MachineFacts) {
  // One row per fixture; a nullopt entry means the fixture lacks that fact, as the vm has no core
  // count, hybrid flag or power plan.
  struct Fall {
    const char* machine;
    const char* os;
    const char* power_source;
    std::optional<std::string> power_plan;
    const char* form_factor;
    std::uint64_t total_mb;
    std::optional<std::uint32_t> cores;
    std::uint32_t threads;
    std::optional<bool> hybrid;
    bool vm;
  };
  const Fall faelle[] = {
      {"laptop", "Debian GNU/Linux 12 (bookworm) · Linux 6.1.0-18-amd64", "battery", "balanced", "laptop", 16384, 6, 8,
       true, false},
      {"desktop", "Fedora Linux 40 (Workstation Edition) · Linux 6.8.5-301.fc40.x86_64", "ac", "high_performance",
       "desktop", 32768, 4, 8, false, false},
      {"vm", "Linux 6.1.0-26-cloud-amd64", "ac", std::nullopt, "unknown", 24576, std::nullopt, 2, std::nullopt, true},
  };
  for (const Fall& f : faelle) {
    const SystemScan scan = collect_system(machine(f.machine));
    EXPECT_EQ(scan.os, f.os) << f.machine;
    EXPECT_EQ(scan.power_source, f.power_source) << f.machine;
    EXPECT_EQ(scan.power_plan, f.power_plan) << f.machine;
    EXPECT_EQ(scan.form_factor, f.form_factor) << f.machine;
    EXPECT_EQ(scan.total_mb, f.total_mb) << f.machine;
    EXPECT_EQ(scan.cores, f.cores) << f.machine;
    EXPECT_EQ(scan.threads, f.threads) << f.machine;
    EXPECT_EQ(scan.hybrid, f.hybrid) << f.machine;
    EXPECT_EQ(scan.vm, f.vm) << f.machine;
  }
}

TEST(SystemScan, LaptopWithIntelGraphicsNvmeAndUsbStick) {
  SystemScan scan = collect_system(machine("laptop"));
  EXPECT_EQ(scan.microcode, "0x4121");
  EXPECT_EQ(scan.cpu_vendor, "Intel");
  // The laptop fixture has no SMBIOS table, yet board vendor and BIOS month are still filled in
  // through dmi_id_board.
  EXPECT_FALSE(scan.smbios.has_value());
  EXPECT_EQ(scan.dmi_id_board.vendor_raw, "LENOVO");
  EXPECT_EQ(scan.dmi_id_board.bios_date, "2021-03");

  ASSERT_EQ(scan.adapters.size(), 1u);
  const AdapterScan& igpu = scan.adapters[0];
  EXPECT_EQ(igpu.name, "Intel Iris Xe Graphics");
  EXPECT_EQ(igpu.vendor, "Intel");
  EXPECT_EQ(igpu.driver, "i915");
  EXPECT_EQ(igpu.pci, "0000:00:02.0");
  EXPECT_EQ(igpu.device_id, 0x46a6);
  EXPECT_EQ(igpu.revision, 0x0c);
  // This integrated adapter has no PCIe link speed, VRAM size or driver date.
  EXPECT_FALSE(igpu.link_speed || igpu.vram_mb || igpu.driver_date);

  ASSERT_EQ(scan.drives.size(), 2u);
  // Here the system NVMe drive comes first with device number 0 and the USB stick second with 1.
  const DriveScan& nvme = scan.drives[0];
  EXPECT_EQ(nvme.volume, "/");
  EXPECT_TRUE(nvme.is_system);
  EXPECT_EQ(nvme.bus, "nvme");
  EXPECT_EQ(nvme.name, "Samsung SSD 980 PRO 1TB");
  // Sizes are decimal gigabytes: the 1 TB drive reports 1000.
  EXPECT_EQ(nvme.size_gb, 1000u);
  EXPECT_EQ(nvme.fill_percent, 50u);  // three volumes (one in LVM inside LUKS), the bind mount once
  EXPECT_EQ(nvme.device_number, 0u);
  ASSERT_TRUE(nvme.temperature.has_value());
  EXPECT_EQ(nvme.temperature->current, 38);
  EXPECT_EQ(nvme.temperature->warning, 81);
  EXPECT_EQ(nvme.temperature->critical, 84);
  // Link values use the generation codes: the drive runs at Gen 3 x4 while capable of Gen 4.
  EXPECT_EQ(nvme.link_speed, 3u);
  EXPECT_EQ(nvme.link_width, 4u);
  EXPECT_EQ(nvme.max_link_speed, 4u);

  const DriveScan& stick = scan.drives[1];
  EXPECT_EQ(stick.volume, "/media/anna/CRUZER BLADE");
  EXPECT_EQ(stick.bus, "usb");
  EXPECT_EQ(stick.name, "SanDisk Cruzer Blade");
  EXPECT_TRUE(stick.removable);
  EXPECT_FALSE(stick.is_system);
  EXPECT_EQ(stick.device_number, 1u);
  EXPECT_EQ(stick.size_gb, 16u);
  EXPECT_EQ(stick.fill_percent, 25u);
  // The USB stick has neither a PCIe link nor a temperature.
  EXPECT_FALSE(stick.link_speed || stick.temperature);
}

TEST(SystemScan, DesktopWithTwoCardsAndTwoNvmeDrives) {
  SystemScan scan = collect_system(machine("desktop"));
  EXPECT_EQ(scan.microcode, "0xa601206");
  EXPECT_TRUE(scan.smbios.has_value());

  ASSERT_EQ(scan.adapters.size(), 2u);
  EXPECT_EQ(scan.adapters[0].name, "NVIDIA GeForce RTX 4090");
  EXPECT_EQ(scan.adapters[0].vendor, "NVIDIA");
  // The NVIDIA driver string carries the module version after its name.
  EXPECT_EQ(scan.adapters[0].driver, "nvidia 550.54.14");
  // Current and maximum link speed are reported separately: 1 against 4 for this card.
  EXPECT_EQ(scan.adapters[0].link_speed, 1u);
  EXPECT_EQ(scan.adapters[0].max_link_speed, 4u);
  EXPECT_EQ(scan.adapters[0].revision, 0xa1);
  EXPECT_EQ(scan.adapters[1].name, "AMD Radeon RX 7900 XT/7900 XTX/7900 GRE/7900M");
  EXPECT_EQ(scan.adapters[1].vendor, "AMD");
  // VRAM is given in MiB, 24560 for the AMD card, whereas the laptop's integrated adapter has
  // none.
  EXPECT_EQ(scan.adapters[1].vram_mb, 24560u);
  EXPECT_EQ(scan.adapters[1].pci, "0000:0c:00.0");
  EXPECT_EQ(scan.adapters[1].link_width, 16u);

  ASSERT_EQ(scan.drives.size(), 2u);
  EXPECT_EQ(scan.drives[0].volume, "/");  // btrfs: found by its source, /home is the same filesystem
  EXPECT_TRUE(scan.drives[0].is_system);
  EXPECT_EQ(scan.drives[0].size_gb, 2000u);
  EXPECT_EQ(scan.drives[0].fill_percent, 50u);
  // This drive reports a temperature but no warning threshold.
  EXPECT_FALSE(scan.drives[0].temperature->warning.has_value());
  EXPECT_EQ(scan.drives[0].link_speed, 4u);
  EXPECT_EQ(scan.drives[1].volume, "/data");
  EXPECT_EQ(scan.drives[1].name, "WD_BLACK SN850X 1000GB");
  // An empty data volume rounds to 0 percent.
  EXPECT_EQ(scan.drives[1].fill_percent, 0u);
  EXPECT_EQ(scan.drives[1].device_number, 1u);
  EXPECT_EQ(scan.drives[1].link_speed, 3u);
}

TEST(SystemScan, VirtualMachineWithNextToNothing) {
  SystemScan scan = collect_system(machine("vm"));
  EXPECT_TRUE(scan.adapters.empty());
  ASSERT_EQ(scan.drives.size(), 1u);
  // The virtual disk reports bus "virtual" and no model name.
  EXPECT_EQ(scan.drives[0].bus, "virtual");
  EXPECT_FALSE(scan.drives[0].name.has_value());
  EXPECT_EQ(scan.drives[0].size_gb, 274u);
  EXPECT_EQ(scan.drives[0].fill_percent, 25u);
}

TEST(SystemScan, VolumesFindTheirDiskThroughPartitionsAndStacks) {
  const ScanSources laptop = machine("laptop");
  std::vector<std::pair<std::string, std::optional<std::string>>> found;
  // Each mount point is traced through its partition or stack to the whole disk, so /, /boot/efi
  // and /var all end at nvme0n1.
  for (const MountedVolume& v : read_mounted_volumes(laptop.root, laptop.volume_space)) {
    found.emplace_back(v.mount_point, v.disk);
  }
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"/", "nvme0n1"}, {"/boot/efi", "nvme0n1"}, {"/var", "nvme0n1"}, {"/media/anna/CRUZER BLADE", "sda"}};
  EXPECT_EQ(found, expected);
}

TEST(SystemScan, MissingRootGivesDefaultsOnly) {
  ScanSources sources = machine("vm");
  // A root directory that does not exist leaves every file-based fact empty and the form factor
  // "unknown" instead of failing.
  sources.root = fixtures::DATA / "missing";
  SystemScan scan = collect_system(sources);
  EXPECT_FALSE(scan.os || scan.total_mb || scan.microcode || scan.cores);
  EXPECT_TRUE(scan.drives.empty());
  EXPECT_EQ(scan.form_factor, "unknown");
}

TEST(SystemScan, FillPercentInStepsOfFive) {
  const std::pair<double, std::uint32_t> cases[] = {{2, 0},      {3, 5},     {47, 45}, {48, 50},
                                                    {99.6, 100}, {100, 100}, {0, 0}};
  for (const auto& [used, fill] : cases) {
    // With a total of 100000 and free = total - used * 1000, `used` is the used percentage: 47
    // rounds down to 45, 48 up to 50, 3 up to 5 and 99.6 to 100.
    const std::uint64_t total = 100000;
    const auto free = static_cast<std::uint64_t>(total - used * 1000);
    EXPECT_EQ(fill_percent(total, free), fill) << used;
  }
  // A zero total gives no percentage rather than a division by zero.
  EXPECT_FALSE(fill_percent(0, 0).has_value());
}

TEST(SystemScan, InstalledMemoryRoundsToWholeGibibytes) {
  const std::uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
  // Totals round to the nearest GiB: 300 MiB short still gives 16 GiB, exactly half a GiB over 15
  // rounds up, and 512 KiB over 15 GiB stays at 15360 MiB.
  EXPECT_EQ(total_bytes_to_mb(16 * GiB - 300 * MiB), 16384u);
  EXPECT_EQ(total_bytes_to_mb(15 * GiB + GiB / 2), 16384u);
  EXPECT_EQ(total_bytes_to_mb(15 * GiB + 512 * 1024), 15360u);
  EXPECT_EQ(total_bytes_to_mb(16 * GiB), 16384u);
}

TEST(SystemScan, ThisMachine) {
  // Without arguments the scan reads the running host, so only facts every system has are checked.
  SystemScan scan = collect_system();
  EXPECT_GT(scan.threads, 0u);
  EXPECT_TRUE(scan.os.has_value());
  EXPECT_TRUE(scan.total_mb.has_value());
}

}  // namespace
}  // namespace quorvalen
