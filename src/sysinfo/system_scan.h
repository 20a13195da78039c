// The raw facts of one machine before any name is cleaned: OS, power, memory, firmware
// table, processor, graphics adapters and drives. One pass, no state, no errors: every
// source that says nothing leaves its field absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/linux/block_sysfs.h"
#include "sysinfo/linux/cpuid_facts.h"
#include "sysinfo/linux/pci_ids.h"
#include "sysinfo/smbios/smbios_table.h"

namespace quorvalen {

struct AdapterScan {
  std::optional<std::uint64_t> vram_mb;
  std::optional<std::string> name;
  std::optional<std::string> vendor;
  std::optional<std::string> driver;
  std::optional<std::string> driver_date;  // Linux keeps no driver date: always absent
  std::optional<std::string> pci;          // "0000:01:00.0"
  std::optional<std::uint32_t> link_speed, link_width, max_link_speed, max_link_width;
  std::optional<std::uint16_t> device_id;
  std::optional<std::uint8_t> revision;
};

struct DriveScan {
  std::uint64_t size_gb = 0;
  std::string bus = "unknown";
  std::optional<std::string> name;
  std::string volume;  // mount point of the representative volume
  std::optional<std::uint32_t> fill_percent;
  std::optional<std::uint32_t> device_number;
  std::optional<std::uint32_t> link_speed, link_width, max_link_speed, max_link_width;
  std::optional<DriveTemperature> temperature;
  bool is_system = false;
  bool removable = false;
};

struct SystemScan {
  std::optional<std::uint64_t> total_mb;
  std::vector<std::string> isa;
  std::vector<AdapterScan> adapters;
  std::vector<DriveScan> drives;
  std::optional<std::string> os;
  std::optional<std::string> power_source;
  std::optional<std::string> power_plan;
  std::string form_factor = "unknown";
  std::optional<std::string> cpu_brand;
  std::string cpu_vendor;
  std::optional<std::string> microcode;
  std::optional<std::string> smbios;  // the structure table (it needs root to read)
  SmbiosBoard dmi_id_board;           // the kernel's copy of the board fields, for without the table
  std::optional<std::uint32_t> cores;
  std::uint32_t threads = 0;
  bool vm = false;
  std::optional<bool> hybrid;
};

// Where the scan reads from; the defaults are the live system.
struct ScanSources {
  std::filesystem::path root = "/";
  CpuidQuery cpuid = hardware_cpuid();
  std::filesystem::path pci_ids = SYSTEM_PCI_IDS;
  VolumeSpaceQuery volume_space;  // statvfs below root when empty
};

SystemScan collect_system();
SystemScan collect_system(const ScanSources& sources);

// Used share of volumes in steps of 5 (rounded to a whole percent first, then up from the
// middle of a step): 2 % gives 0, 3 % gives 5, 99.6 % gives 100.
std::optional<std::uint32_t> fill_percent(std::uint64_t total_bytes, std::uint64_t free_bytes);

}  // namespace quorvalen
