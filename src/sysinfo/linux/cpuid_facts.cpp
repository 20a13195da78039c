/*
 * Reads the CPU brand, the vendor, whether it runs under a hypervisor, and a fixed set of
 * instruction-set names through a CpuidQuery. Callers can pass either hardware_cpuid's real
 * instruction or their own register values. Leaf 0 gives the highest basic leaf and the vendor
 * bytes, and the extended limit decides whether the brand leaves are read. Feature leaves 1 and 7
 * are queried only when within that highest leaf.
 */
#include "sysinfo/linux/cpuid_facts.h"

#include <cpuid.h>

#include <cstring>
#include <sstream>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

std::string register_bytes(std::initializer_list<std::uint32_t> registers) {
  std::string bytes;
  for (std::uint32_t value : registers) {
    // Bytes are taken low byte first, so a register of 0x64636261 gives "abcd".
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return bytes;
}

std::string collapse_white(const std::string& text) {
  std::istringstream words(text);
  std::string word, joined;
  while (words >> word) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

bool bit(std::uint32_t value, int index) { return (value >> index) & 1u; }

bool is_guest(const CpuidQuery& cpuid, std::uint32_t max_leaf) {
  // Without leaf 1, or with leaf 1 ECX bit 31 clear, the CPU counts as not a guest.
  if (max_leaf == 0 || !bit(cpuid(1, 0).ecx, 31)) return false;
  CpuidRegisters hv = cpuid(0x40000000, 0);
  if (hv.eax == 0) return false;
  // The signature is 12 bytes in EBX, ECX, EDX order. Entries with trailing NULs are built with an
  // explicit length so the NULs take part in the comparison.
  const std::string signature = register_bytes({hv.ebx, hv.ecx, hv.edx});
  static const std::string KNOWN[] = {
      "XenVMMXenVMM", "VMwareVMware", std::string("KVMKVMKVM\0\0\0", 12), "TCGTCGTCGTCG", "bhyve bhyve ",
      "BHyVE BHyVE ", "ACRNACRNACRN", std::string("QNXQVMBSQG\0\0", 12)};
  for (const std::string& known : KNOWN) {
    if (signature == known) return true;
  }
  // The Hyper-V root partition holds the CreatePartitions privilege; guests do not.
  if (signature == "Microsoft Hv") return !bit(cpuid(0x40000003, 0).ebx, 0);
  return false;
}

}  // namespace

CpuidQuery hardware_cpuid() {
  return [](std::uint32_t leaf, std::uint32_t subleaf) {
    CpuidRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  };
}

CpuidFacts read_cpuid_facts(const CpuidQuery& cpuid) {
  CpuidFacts facts;
  const CpuidRegisters leaf0 = cpuid(0, 0);
  const std::uint32_t max_leaf = leaf0.eax;
  const std::uint32_t max_extended = cpuid(0x80000000, 0).eax;

  if (max_extended >= 0x80000004) {
    std::string bytes;
    // The three brand leaves give 48 bytes, which are cut at the first NUL. Invalid UTF-8 is
    // replaced by a fixed text, and a brand that collapses to empty stays unset.
    for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      CpuidRegisters r = cpuid(leaf, 0);
      bytes += register_bytes({r.eax, r.ebx, r.ecx, r.edx});
    }
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string brand = is_valid_utf8(bytes) ? collapse_white(bytes) : "Invalid Processor Brand String";
    if (!brand.empty()) facts.brand = brand;
  }

  // The vendor uses EBX, EDX, ECX order, unlike the hypervisor signature.
  const std::string vendor = register_bytes({leaf0.ebx, leaf0.edx, leaf0.ecx});
  if (vendor == "GenuineIntel") {
    facts.vendor = "Intel";
  } else if (vendor == "AuthenticAMD") {
    facts.vendor = "AMD";
  } else {
    facts.vendor = is_valid_utf8(vendor) ? vendor : "InvalidVendorString";
  }

  facts.vm = is_guest(cpuid, max_leaf);

  // With no basic leaves beyond 0, the ISA list stays empty.
  if (max_leaf == 0) return facts;
  const CpuidRegisters leaf1 = cpuid(1, 0);
  const std::pair<int, const char*> LEAF1_ECX[] = {
      {20, "sse4.2"}, {25, "aes-ni"}, {28, "avx"}, {12, "fma"}, {29, "f16c"}};
  for (const auto& [index, name] : LEAF1_ECX) {
    if (bit(leaf1.ecx, index)) facts.isa.emplace_back(name);
  }
  if (max_leaf >= 7) {
    const CpuidRegisters leaf7 = cpuid(7, 0);
    const std::pair<int, const char*> LEAF7_EBX[] = {{5, "avx2"}, {16, "avx512f"}, {30, "avx512bw"}, {29, "sha"}};
    for (const auto& [index, name] : LEAF7_EBX) {
      if (bit(leaf7.ebx, index)) facts.isa.emplace_back(name);
    }
    // vaes is the one feature read from leaf 7 ECX rather than EBX.
    if (bit(leaf7.ecx, 9)) facts.isa.emplace_back("vaes");
  }
  return facts;
}

}  // namespace quorvalen
