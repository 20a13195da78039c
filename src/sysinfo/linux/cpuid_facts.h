// Processor vendor, brand, instruction sets and hypervisor verdict from the CPUID
// instruction. The instruction is reached through a query function so tests can feed the
// register values of other processors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

using CpuidQuery = std::function<CpuidRegisters(std::uint32_t leaf, std::uint32_t subleaf)>;

// The real instruction on this processor.
CpuidQuery hardware_cpuid();

struct CpuidFacts {
  std::string vendor;                // "Intel", "AMD" or the raw vendor string
  std::optional<std::string> brand;  // white space collapsed
  std::vector<std::string> isa;      // fixed order, see the .cpp
  bool vm = false;                   // a known hypervisor runs us as a guest
};

CpuidFacts read_cpuid_facts(const CpuidQuery& cpuid);

}  // namespace quorvalen
