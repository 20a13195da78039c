/*
 * Turns a SystemScan into the run record: host facts go into run.system, and the CPU, the GPU
 * list, the board, the memory and the drives go into run.hardware. Each text is passed through
 * to_valid_utf8. Each model name goes through clean_name to get a display name and a slug, and
 * falls back to the raw text when cleaning yields nothing. The overload without a scan calls
 * collect_system and delegates to the one with a scan. Once everything is filled, flags are added
 * for a VM, for battery or power-saver power, and for a CPU or non-ignored GPU that got no slug.
 */
#include "sysinfo/detect_hardware.h"

#include "diagnostics/run_flags.h"
#include "json/utf8.h"
#include "normalize/name_cleaning.h"
#include "sysinfo/smbios/smbios_table.h"

namespace quorvalen {
namespace {

// Texts from sysfs, DMI and CPUID become valid UTF-8 where they enter the record.
std::optional<std::string> valid(const std::optional<std::string>& text) {
  // An absent text stays absent rather than becoming an empty string.
  if (!text) return std::nullopt;
  return to_valid_utf8(*text);
}

std::optional<PcieLink> link_of(std::optional<std::uint32_t> speed, std::optional<std::uint32_t> width,
                                std::optional<std::uint32_t> max_speed, std::optional<std::uint32_t> max_width,
                                bool present) {
  // The caller decides whether any link value exists. When it does, absent fields are kept absent
  // inside the returned link.
  if (!present) return std::nullopt;
  PcieLink link;
  link.gen = speed;
  link.width = width;
  link.max_gen = max_speed;
  link.max_width = max_width;
  return link;
}

Cpu detect_cpu(const SystemScan& scan, const Normalizer& normalizer) {
  Cpu cpu;
  cpu.vendor = to_valid_utf8(scan.cpu_vendor);
  cpu.model_raw = valid(scan.cpu_brand);
  // When cleaning gives nothing, the raw brand becomes the model and the slug stays unset, which
  // later raises "unknown_model".
  if (cpu.model_raw) {
    if (auto cleaned = clean_name(normalizer, *cpu.model_raw)) {
      cpu.model = cleaned->name;
      cpu.slug = cleaned->slug;
    } else {
      cpu.model = cpu.model_raw;
    }
  }
  cpu.cores = scan.cores;
  cpu.threads = scan.threads;
  cpu.hybrid = scan.hybrid;
  cpu.microcode = scan.microcode;
  cpu.isa = scan.isa;
  return cpu;
}

Gpu detect_gpu(const AdapterScan& adapter, const Normalizer& normalizer) {
  Gpu gpu;
  gpu.model_raw = valid(adapter.name);
  // Blocked adapters are still listed but are left out of the "unknown_model" check.
  gpu.ignored = gpu.model_raw && is_blocked(normalizer, *gpu.model_raw);
  std::optional<CleanedName> cleaned;
  if (gpu.model_raw) cleaned = clean_name(normalizer, *gpu.model_raw);
  gpu.model = cleaned ? std::optional<std::string>(cleaned->name) : gpu.model_raw;
  if (cleaned) gpu.slug = cleaned->slug;
  // A cleaned name that only names a family is narrowed using VRAM, device id and revision. If
  // that fails, the family name and slug stay.
  if (cleaned && cleaned->is_family) {
    FamilyProbe probe;
    probe.vram_mb = adapter.vram_mb;
    probe.device_id = adapter.device_id;
    probe.revision = adapter.revision;
    if (auto resolved = resolve_gpu_family(normalizer.familien, cleaned->slug, probe)) {
      gpu.model = resolved->name;
      gpu.slug = resolved->slug;
    }
  }
  // Only adapters with a slug go through apply_ausfuehrung, and its result replaces both model and
  // slug.
  if (gpu.slug) {
    auto [model, slug] = apply_ausfuehrung(normalizer, gpu.model, *gpu.slug, adapter.vram_mb);
    gpu.model = std::move(model);
    gpu.slug = std::move(slug);
  }
  gpu.pcie_link = link_of(adapter.link_speed, adapter.link_width, adapter.max_link_speed, adapter.max_link_width,
                          adapter.link_speed.has_value() || adapter.max_link_width.has_value());
  gpu.vendor = valid(adapter.vendor);
  gpu.vram_mb = adapter.vram_mb;
  gpu.driver = valid(adapter.driver);
  gpu.driver_date = valid(adapter.driver_date);
  gpu.pci = valid(adapter.pci);
  return gpu;
}

Storage detect_storage(const DriveScan& drive, const Normalizer& normalizer) {
  Storage storage;
  storage.model_raw = valid(drive.name);
  if (storage.model_raw) {
    auto cleaned = clean_name(normalizer, *storage.model_raw);
    storage.model = cleaned ? std::optional<std::string>(cleaned->name) : storage.model_raw;
    // The display name keeps words like "SSD" that the drive rules take out of the slug.
    if (auto drive_name = laufwerk(normalizer, *storage.model_raw)) storage.slug = drive_name->slug;
  }
  storage.bus = drive.bus;
  storage.size_gb = drive.size_gb;
  storage.fill_percent = drive.fill_percent;
  storage.device_number = drive.device_number;
  storage.is_system = drive.is_system;
  storage.removable = drive.removable;
  storage.root_path = to_valid_utf8(drive.volume);
  // Without a sensor reading, all three temperature fields stay unset.
  if (drive.temperature) {
    storage.temp_c = drive.temperature->current;
    storage.temp_warn_c = drive.temperature->warning;
    storage.temp_crit_c = drive.temperature->critical;
  }
  storage.link = link_of(drive.link_speed, drive.link_width, drive.max_link_speed, drive.max_link_width,
                         drive.link_speed.has_value() || drive.link_width.has_value());
  return storage;
}

void detect_board_and_memory(Run& run, const SystemScan& scan, const Normalizer& normalizer) {
  // The dmi_id values are used unless a raw SMBIOS blob exists, in which case the whole board
  // comes from SMBIOS. Without the blob, structures stay empty for the memory read below.
  SmbiosBoard board = scan.dmi_id_board;
  std::vector<SmbiosStructure> structures;
  if (scan.smbios) {
    structures = parse_smbios(*scan.smbios);
    board = read_smbios_board(structures);
  }
  Board& out = run.hardware.board;
  out.vendor_raw = valid(board.vendor_raw);
  out.model_raw = valid(board.model_raw);
  auto cleaned_or_raw = [&](const std::optional<std::string>& raw) -> std::optional<std::string> {
    if (!raw) return std::nullopt;
    auto cleaned = clean_name(normalizer, *raw);
    return cleaned ? cleaned->name : *raw;
  };
  out.vendor = cleaned_or_raw(out.vendor_raw);
  out.model = cleaned_or_raw(out.model_raw);
  out.bios_date = board.bios_date;

  const SmbiosMemory memory = read_smbios_memory(structures);
  // With no modules found, the memory details stay as they were. The total_mb set by the caller
  // just before this call is kept.
  if (memory.modules == 0) return;
  Memory& m = run.hardware.memory;
  m.modules = memory.modules;
  m.channels = memory.channels;
  m.configured_mhz = memory.configured_mhz;
  m.spd_max_mhz = memory.spd_max_mhz;
  m.profile_active = memory.profile_active;
  m.config_hash = memory.config_hash;
}

}  // namespace

void detect_hardware(Run& run, const Normalizer& normalizer, const SystemScan& scan) {
  System& system = run.system;
  // A missing OS string becomes the fixed text "unbekannt" rather than staying absent.
  system.os = scan.os ? to_valid_utf8(*scan.os) : "unbekannt";
  system.vm = scan.vm;
  system.power_source = scan.power_source;
  system.power_plan = scan.power_plan;
  system.form_factor = scan.form_factor;

  run.hardware.cpu = detect_cpu(scan, normalizer);
  std::vector<Gpu> gpus;
  for (const AdapterScan& adapter : scan.adapters) gpus.push_back(detect_gpu(adapter, normalizer));
  run.hardware.gpu = std::move(gpus);
  // This must come before detect_board_and_memory, which may return early and never touches
  // total_mb.
  run.hardware.memory.total_mb = scan.total_mb;
  detect_board_and_memory(run, scan, normalizer);
  std::vector<Storage> drives;
  for (const DriveScan& drive : scan.drives) drives.push_back(detect_storage(drive, normalizer));
  run.hardware.storage = std::move(drives);

  if (system.vm) add_run_flag(run, "vm");
  if (system.power_source == "battery") add_run_flag(run, "power_limited_env");
  if (system.power_plan == "power_saver") add_run_flag(run, "power_limited_env");
  // The flag is raised if the CPU lacks a slug, or if any GPU that is not ignored lacks one.
  bool unknown_model = !run.hardware.cpu.slug;
  for (const Gpu& gpu : run.hardware.gpu) {
    if (!gpu.ignored && !gpu.slug) unknown_model = true;
  }
  if (unknown_model) add_run_flag(run, "unknown_model");
}

void detect_hardware(Run& run, const Normalizer& normalizer) { detect_hardware(run, normalizer, collect_system()); }

}  // namespace quorvalen
