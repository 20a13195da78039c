/*
 * Gathers one machine's facts from files below a chosen root: OS and power text, the SMBIOS table
 * and DMI board, PCI display adapters, drives grouped per disk with NVMe link data, and the
 * processor layout. Each reader runs once per scan. The PCIe device tree used for drive links is
 * built only when an NVMe drive appears.
 */
#include "sysinfo/system_scan.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "sysinfo/linux/cpu_sysfs.h"
#include "sysinfo/linux/host_facts.h"
#include "sysinfo/linux/pci_ids.h"
#include "sysinfo/linux/pci_sysfs.h"
#include "sysinfo/linux/sysfs_files.h"
#include "sysinfo/pnp_devices.h"

namespace quorvalen {
namespace {

// Substring match on the lower-cased name, in this order; "amd" matches anywhere in the name.
std::optional<std::string> vendor_by_name(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const std::string lowered = ascii_lower(*name);
  if (lowered.find("nvidia") != std::string::npos) return "NVIDIA";
  if (lowered.find("amd") != std::string::npos || lowered.find("radeon") != std::string::npos) return "AMD";
  if (lowered.find("intel") != std::string::npos) return "Intel";
  return std::nullopt;
}

// "nvidia 550.54.14": the bound driver and, where the module states one, its version.
std::optional<std::string> driver_text(const std::filesystem::path& root, const std::optional<std::string>& driver) {
  if (!driver) return std::nullopt;
  // Reads the version from the module's sysfs folder; without one, the driver name stands alone.
  auto version = read_trimmed(under_root(root, "/sys/module/" + *driver + "/version"));
  return version ? *driver + " " + *version : *driver;
}

AdapterScan scan_adapter(const std::filesystem::path& root, const PciDevice& d, const PciIdNames& names) {
  AdapterScan a;
  a.name = adapter_display_name(d.vendor_id, names, d.device_id);
  a.vendor = known_gpu_vendor(d.vendor_id);
  // The vendor table by PCI id wins; matching on the name is only a fallback.
  if (!a.vendor) a.vendor = vendor_by_name(a.name);
  // amdgpu states the card's own memory; other drivers give no size in sysfs.
  if (auto bytes = read_number(d.sysfs_path / "mem_info_vram_total"); bytes && (*bytes >> 20) != 0) {
    a.vram_mb = *bytes >> 20;
  }
  a.driver = driver_text(root, d.driver);
  a.pci = d.address;
  a.link_speed = d.link_speed;
  a.link_width = d.link_width;
  a.max_link_speed = d.max_link_speed;
  a.max_link_width = d.max_link_width;
  a.device_id = d.device_id;
  a.revision = d.revision;
  return a;
}

std::vector<DriveScan> scan_drives(const ScanSources& sources) {
  const auto& root = sources.root;
  const VolumeSpaceQuery space = sources.volume_space ? sources.volume_space : statvfs_space(root);
  const std::vector<MountedVolume> volumes = read_mounted_volumes(root, space);
  const std::vector<std::string> disks = list_block_disks(root);
  // A disk's number is its index in list_block_disks; an unlisted disk has none.
  auto disk_number = [&](const std::optional<std::string>& disk) -> std::optional<std::uint32_t> {
    if (!disk) return std::nullopt;
    auto found = std::find(disks.begin(), disks.end(), *disk);
    if (found == disks.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - disks.begin());
  };

  // Volumes on the same disk form one drive; a volume without a disk is a drive of its own.
  std::vector<std::vector<const MountedVolume*>> groups;
  for (const MountedVolume& v : volumes) {
    auto number = disk_number(v.disk);
    // Only volumes that have a number can join a group, so every volume on an unknown or unlisted
    // disk becomes a drive of its own.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return number && disk_number(g.front()->disk) == number; });
    if (group == groups.end()) {
      groups.push_back({&v});
    } else {
      group->push_back(&v);
    }
  }

  std::vector<DriveScan> drives;
  std::optional<std::vector<PnpDevice>> devices;
  for (const auto& group : groups) {
    const MountedVolume* representative = group.front();
    std::uint64_t total = 0, free = 0;
    bool system = false;
    for (const MountedVolume* v : group) {
      // Prefers a system volume, then the most free space; because of >=, a later volume wins a
      // tie.
      if (std::make_pair(v->is_system, v->space.free_bytes) >=
          std::make_pair(representative->is_system, representative->space.free_bytes)) {
        representative = v;
      }
      total += v->space.total_bytes;
      free += v->space.free_bytes;
      system = system || v->is_system;
    }
    DriveScan drive;
    drive.volume = representative->mount_point;
    drive.device_number = disk_number(representative->disk);
    drive.is_system = system;
    // A positive disk size replaces the summed volume totals, so a partly mounted disk shows its
    // full size. Gigabytes are decimal: 512110190592 bytes gives 512.
    std::uint64_t size = total;
    std::optional<BlockDisk> disk;
    if (drive.device_number) disk = read_block_disk(root, *representative->disk);
    if (disk) {
      drive.name = disk->model;
      drive.bus = disk->bus;
      drive.removable = disk->removable;
      drive.temperature = disk->temperature;
      if (disk->size_bytes && *disk->size_bytes > 0) size = *disk->size_bytes;
    }
    drive.size_gb = size / 1000000000;
    drive.fill_percent = fill_percent(total, free);
    if (disk && drive.bus == "nvme") {
      // Built once for all NVMe drives; empty id names are enough because only link fields are
      // read.
      if (!devices) devices = list_pnp_devices(root, PciIdNames());
      if (const PnpDevice* endpoint = find_pnp_device(*devices, disk->name)) {
        drive.link_speed = endpoint->link_speed;
        drive.link_width = endpoint->link_width;
        drive.max_link_speed = endpoint->max_link_speed;
        drive.max_link_width = endpoint->max_link_width;
      }
    }
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace

// Rounds the used share to a whole percent, adds 2, then drops to a multiple of 5: 48 % gives 50
// and 97 % gives 95. Free space above the total gives 0.
std::optional<std::uint32_t> fill_percent(std::uint64_t total_bytes, std::uint64_t free_bytes) {
  if (total_bytes == 0) return std::nullopt;
  const double used = static_cast<double>(total_bytes) - static_cast<double>(free_bytes);
  const double rounded = std::round(100.0 * used / static_cast<double>(total_bytes));
  const std::uint64_t p = rounded <= 0              ? 0
                          : rounded >= 4294967295.0 ? 4294967295u
                                                    : static_cast<std::uint64_t>(rounded);
  const std::uint64_t q = std::min<std::uint64_t>(p, 100) + 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(100, q - q % 5));
}

SystemScan collect_system(const ScanSources& sources) {
  const auto& root = sources.root;
  SystemScan scan;
  scan.os = read_os_text(root);
  scan.power_source = read_power_source(root);
  scan.power_plan = read_power_plan(root);
  // The table is kept only when non-empty. The DMI id board is always read as its fallback.
  if (auto table = read_file_bytes(under_root(root, "/sys/firmware/dmi/tables/DMI")); table && !table->empty()) {
    scan.smbios = std::move(*table);
  }
  scan.dmi_id_board = read_dmi_id_board(root);
  scan.total_mb = read_total_mb(root);

  const PciIdNames names = PciIdNames::load(sources.pci_ids);
  for (const PciDevice& d : read_pci_devices(root)) {
    if (d.is_display()) scan.adapters.push_back(scan_adapter(root, d, names));
  }
  scan.drives = scan_drives(sources);

  const CpuidFacts cpuid = read_cpuid_facts(sources.cpuid);
  scan.cpu_brand = cpuid.brand;
  scan.cpu_vendor = cpuid.vendor;
  scan.vm = cpuid.vm;
  scan.isa = cpuid.isa;

  const CpuLayout layout = read_cpu_layout(root);
  // With a core list, threads are the sum of logical processors per core, and the machine is
  // hybrid when more than one efficiency class appears. Otherwise only the online processor count
  // is known, and cores and hybrid stay absent.
  if (!layout.cores.empty()) {
    std::set<std::uint8_t> classes;
    std::uint32_t threads = 0;
    for (const PhysicalCore& core : layout.cores) {
      classes.insert(core.efficiency_class);
      threads += core.logical_processors;
    }
    scan.cores = static_cast<std::uint32_t>(layout.cores.size());
    scan.threads = threads;
    scan.hybrid = classes.size() > 1;
  } else {
    scan.threads = layout.online_processors;
  }
  scan.microcode = read_microcode(root);
  scan.form_factor = read_form_factor(root);
  return scan;
}

SystemScan collect_system() { return collect_system(ScanSources{}); }

}  // namespace quorvalen
