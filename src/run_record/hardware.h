// The hardware inventory of a run: processor, graphics cards, memory, board and drives.
// All records are plain values; a copy is always a deep copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

// Serves both a card's link (Gpu::pcie_link) and a drive's link (Storage::link). Each generation
// and width is separately optional, while read_under_load starts false.
struct PcieLink {
  std::optional<std::uint32_t> gen;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> max_gen;
  std::optional<std::uint32_t> max_width;
  bool read_under_load = false;

  bool operator==(const PcieLink&) const = default;
};

// Every scalar fact is optional and starts absent; hybrid is an optional bool, and isa is a list
// that starts empty.
struct Cpu {
  std::optional<std::string> vendor;
  std::optional<std::string> model;
  std::optional<std::string> model_raw;
  std::optional<std::string> slug;
  std::optional<std::uint32_t> cores;
  std::optional<std::uint32_t> threads;
  std::optional<std::uint32_t> base_mhz;
  std::optional<std::uint32_t> boost_mhz;
  std::optional<std::string> microcode;
  std::optional<bool> hybrid;
  std::vector<std::string> isa;

  bool operator==(const Cpu&) const = default;
};

// Kept as a list in Hardware::gpu. measured and ignored start false, and the PCIe link is optional
// as a whole.
struct Gpu {
  std::optional<std::string> vendor;
  std::optional<std::string> model;
  std::optional<std::string> model_raw;
  std::optional<std::string> slug;
  std::optional<std::uint64_t> vram_mb;
  std::optional<std::string> driver;
  std::optional<std::string> driver_date;
  std::optional<PcieLink> pcie_link;
  bool measured = false;
  bool ignored = false;
  std::optional<std::string> suffix;
  std::optional<std::string> pci;

  bool operator==(const Gpu&) const = default;
};

struct Memory {
  std::optional<std::uint64_t> total_mb;
  std::optional<std::uint32_t> modules;
  std::optional<std::uint32_t> channels;
  std::optional<std::uint32_t> configured_mhz;
  std::optional<std::uint32_t> spd_max_mhz;
  // Starts as the text "unknown", not absent, so a default Memory, such as the one default_memory
  // returns, carries a profile value.
  std::string profile_active = "unknown";
  std::optional<std::string> config_hash;

  bool operator==(const Memory&) const = default;
};

struct Board {
  std::optional<std::string> vendor;
  std::optional<std::string> model;
  std::optional<std::string> model_raw;
  std::optional<std::string> vendor_raw;
  std::optional<std::string> bios_date;

  bool operator==(const Board&) const = default;
};

struct Storage {
  std::optional<std::string> model;
  std::optional<std::string> model_raw;
  std::optional<std::string> slug;
  // Unlike the other text facts, bus is a plain string and is empty in a default Storage.
  std::string bus;
  std::optional<PcieLink> link;
  std::optional<std::uint64_t> size_gb;
  std::optional<std::uint32_t> fill_percent;
  bool is_system = false;
  bool removable = false;
  std::optional<std::uint32_t> device_number;
  // The temperatures are signed, unlike the size and count fields, so readings below zero fit.
  std::optional<std::int32_t> temp_c;
  std::optional<std::int32_t> temp_load_c;
  std::optional<std::int32_t> temp_warn_c;
  std::optional<std::int32_t> temp_crit_c;
  std::optional<std::uint64_t> io_mb;
  std::optional<std::uint64_t> foreign_mb;
  bool tested = false;
  std::optional<std::string> suffix;
  // Mount point of the drive's main volume; kept in memory only, never in JSON.
  std::optional<std::string> root_path;

  // Defaulted equality also compares root_path, so two drives whose JSON would be the same can
  // still compare unequal.
  bool operator==(const Storage&) const = default;
};

struct Hardware {
  Cpu cpu;
  std::vector<Gpu> gpu;
  Memory memory;
  Board board;
  std::vector<Storage> storage;

  bool operator==(const Hardware&) const = default;
};

Memory default_memory();
Hardware clone_hardware(const Hardware& hardware);
std::vector<Gpu> clone_gpu_list(const std::vector<Gpu>& gpus);
Storage clone_storage(const Storage& storage);

}  // namespace quorvalen
