// The three fixture machines of tests/sysinfo/data, with the processor and the volume
// sizes that a tree of files cannot hold.
#pragma once

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "sysinfo/system_scan.h"

namespace quorvalen::fixtures {

// The path comes from a compile-time definition; inline keeps a single object across every test
// file that includes this header.
inline const std::filesystem::path DATA = QUORVALEN_TEST_DATA_DIR;

inline std::uint32_t word(const char* four) {
  std::uint32_t value = 0;
  std::memcpy(&value, four, 4);
  return value;
}

// A processor with a vendor, a brand and optionally a hypervisor signature.
inline CpuidQuery fake_cpuid(std::string vendor, std::string brand, std::string hypervisor = {}) {
  // Captures by value, so the query outlives its arguments; the subleaf is ignored, and leaf 0
  // reports 7 as the highest standard leaf.
  return [=](std::uint32_t leaf, std::uint32_t) -> CpuidRegisters {
    std::string padded = brand;
    padded.resize(48, '\0');
    switch (leaf) {
      // The vendor characters go to the second, fourth and third fields, the order a reader
      // reassembles them in.
      case 0: return {7, word(vendor.data()), word(vendor.data() + 8), word(vendor.data() + 4)};
      // Bit 20 is always set; bit 31, the guest bit the tests use, only when a signature is given.
      case 1: return {0, 0, (1u << 20) | (hypervisor.empty() ? 0u : 1u << 31), 0};
      case 0x40000000:
        // Without a signature the hypervisor leaf is all zeros.
        if (hypervisor.empty()) return {};
        return {0x40000001, word(hypervisor.data()), word(hypervisor.data() + 4), word(hypervisor.data() + 8)};
      case 0x80000000: return {0x80000004, 0, 0, 0};
      case 0x80000002:
      case 0x80000003:
      case 0x80000004: {
        // leaf - 0x80000002 is 0, 1 or 2, which selects the 16-byte slice of the 48-byte padded
        // brand.
        const char* p = padded.data() + 16 * (leaf - 0x80000002);
        return {word(p), word(p + 4), word(p + 8), word(p + 12)};
      }
      default: return {};
    }
  };
}

inline VolumeSpaceQuery fake_space(std::map<std::string, VolumeSpace> sizes) {
  // The map is copied into the lambda; an unlisted mount point yields no size.
  return [sizes](const std::string& mount_point) -> std::optional<VolumeSpace> {
    auto found = sizes.find(mount_point);
    if (found == sizes.end()) return std::nullopt;
    return found->second;
  };
}

inline ScanSources machine(const std::string& name) {
  ScanSources sources;
  sources.root = DATA / name;
  sources.pci_ids = DATA / "pci.ids";
  // Any name other than laptop or desktop, vm among them, gets the guest processor with a
  // hypervisor signature and a single root volume.
  if (name == "laptop") {
    sources.cpuid = fake_cpuid("GenuineIntel", "12th Gen Intel(R) Core(TM) i7-1265U");
    sources.volume_space = fake_space({{"/", {900000000000, 450000000000}},
                                       {"/boot/efi", {500000000, 400000000}},
                                       {"/var", {50000000000, 25000000000}},
                                       {"/media/anna/CRUZER BLADE", {16000000000, 12000000000}}});
  } else if (name == "desktop") {
    sources.cpuid = fake_cpuid("AuthenticAMD", "AMD Ryzen 7 7800X3D 8-Core Processor");
    sources.volume_space = fake_space({{"/", {1900000000000, 960000000000}},
                                       {"/home", {1900000000000, 960000000000}},
                                       {"/mnt/fake", {1000000000000, 0}},
                                       {"/boot/efi", {500000000, 500000000}},
                                       {"/data", {1000000000000, 1000000000000}}});
  } else {
    // The explicit length keeps the 12-byte signature with its trailing NULs.
    sources.cpuid = fake_cpuid("GenuineIntel", "Intel(R) Xeon(R) Processor", std::string("KVMKVMKVM\0\0\0", 12));
    sources.volume_space = fake_space({{"/", {270000000000, 200000000000}}});
  }
  return sources;
}

}  // namespace quorvalen::fixtures
