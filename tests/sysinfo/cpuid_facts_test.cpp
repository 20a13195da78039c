/*
 * Checks read_cpuid_facts against a scripted processor. FakeCpu maps each leaf and subleaf to four
 * registers and hands out a query that looks them up; processor fills the vendor, the highest
 * leaves and the brand leaves, and set_hypervisor adds the guest bit and a signature. The tests
 * then set single register bits and compare the vendor, brand, instruction set list and guest
 * verdict, and a last test reads the real processor.
 */
#include "sysinfo/linux/cpuid_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace quorvalen {
namespace {

// A processor described by its leaves; unlisted leaves read as zeros.
struct FakeCpu {
  std::map<std::pair<std::uint32_t, std::uint32_t>, CpuidRegisters> leaves;

  CpuidQuery query() const {
    // The lambda keeps `this`, so the FakeCpu must outlive the query it returns.
    return [this](std::uint32_t leaf, std::uint32_t subleaf) {
      auto found = leaves.find({leaf, subleaf});
      // Unlisted leaves give value-initialised registers, all zero.
      return found == leaves.end() ? CpuidRegisters{} : found->second;
    };
  }
};

std::uint32_t word(const char* four) {
  std::uint32_t value = 0;
  // Copies four bytes in host byte order; the argument must point at four readable bytes.
  std::memcpy(&value, four, 4);
  return value;
}

// Leaf 0 with the vendor, the extended range and the brand string.
FakeCpu processor(const char* vendor12, const std::string& brand, std::uint32_t max_leaf = 7) {
  FakeCpu cpu;
  // The vendor's twelve characters go to the second, fourth and third fields in that order, so a
  // reader that takes them back in that order rebuilds the text.
  cpu.leaves[{0, 0}] = {max_leaf, word(vendor12), word(vendor12 + 8), word(vendor12 + 4)};
  // With an empty brand the highest extended leaf is set below 0x80000002, so the brand leaves lie
  // out of range.
  cpu.leaves[{0x80000000, 0}] = {brand.empty() ? 0x80000001u : 0x80000004u, 0, 0, 0};
  std::string padded = brand;
  // Padding to 48 bytes fills three leaves of 16 bytes each; a longer brand is cut.
  padded.resize(48, '\0');
  for (std::uint32_t i = 0; i < 3; ++i) {
    const char* p = padded.data() + 16 * i;
    cpu.leaves[{0x80000002 + i, 0}] = {word(p), word(p + 4), word(p + 8), word(p + 12)};
  }
  return cpu;
}

void set_hypervisor(FakeCpu& cpu, const char* signature12) {
  // The |= keeps bits a test has already set in leaf 1, and operator[] creates the entry if it is
  // absent.
  cpu.leaves[{1, 0}].ecx |= 1u << 31;
  cpu.leaves[{0x40000000, 0}] = {0x40000010, word(signature12), word(signature12 + 4), word(signature12 + 8)};
}

TEST(CpuidFacts, VendorBrandAndInstructionSets) {
  FakeCpu cpu = processor("GenuineIntel", "  Intel(R) Core(TM)   i7-14700K  ");
  // The seven feature bits set across leaves 1 and 7 match the seven expected names; the expected
  // list follows a fixed order, not the bit numbers.
  cpu.leaves[{1, 0}].ecx = (1u << 20) | (1u << 25) | (1u << 28) | (1u << 12);
  cpu.leaves[{7, 0}].ebx = (1u << 5) | (1u << 29);
  cpu.leaves[{7, 0}].ecx = 1u << 9;
  CpuidFacts facts = read_cpuid_facts(cpu.query());
  EXPECT_EQ(facts.vendor, "Intel");
  // Leading, trailing and repeated spaces collapse to single spaces.
  EXPECT_EQ(facts.brand, "Intel(R) Core(TM) i7-14700K");
  EXPECT_EQ(facts.isa, (std::vector<std::string>{"sse4.2", "aes-ni", "avx", "fma", "avx2", "sha", "vaes"}));
  EXPECT_FALSE(facts.vm);
}

TEST(CpuidFacts, OddVendorsAndMissingBrand) {
  EXPECT_EQ(read_cpuid_facts(processor("AuthenticAMD", "").query()).vendor, "AMD");
  EXPECT_FALSE(read_cpuid_facts(processor("AuthenticAMD", "").query()).brand.has_value());
  // An unmapped vendor keeps its raw text.
  EXPECT_EQ(read_cpuid_facts(processor("HygonGenuine", "x").query()).vendor, "HygonGenuine");
  // Bytes that are not valid text give a fixed replacement brand.
  EXPECT_EQ(read_cpuid_facts(processor("GenuineIntel", "\xff\xfe bad").query()).brand,
            "Invalid Processor Brand String");
  // Leaf 7 only counts when the processor has it.
  FakeCpu old = processor("GenuineIntel", "old", 1);
  old.leaves[{7, 0}].ebx = 1u << 5;
  // max_leaf 1 puts leaf 7 out of range, so its bits are ignored.
  EXPECT_TRUE(read_cpuid_facts(old.query()).isa.empty());
}

TEST(CpuidFacts, KnownHypervisorsMakeAGuest) {
  // The explicit length of 12 keeps the trailing NULs, which construction from a plain pointer
  // would stop at.
  const std::pair<std::string, bool> cases[] = {{std::string("KVMKVMKVM\0\0\0", 12), true},
                                                {"VMwareVMware", true},
                                                {"TCGTCGTCGTCG", true},
                                                {"bhyve bhyve ", true},
                                                {"SomethingNew", false}};
  for (const auto& [signature, guest] : cases) {
    FakeCpu cpu = processor("GenuineIntel", "x");
    set_hypervisor(cpu, signature.data());
    EXPECT_EQ(read_cpuid_facts(cpu.query()).vm, guest) << signature;
  }
  FakeCpu bare = processor("GenuineIntel", "x");
  // The same signature without bit 31 of leaf 1 must not make a guest.
  bare.leaves[{0x40000000, 0}] = {0x40000010, word("KVMK"), word("VMKV"), word("M\0\0\0")};
  EXPECT_FALSE(read_cpuid_facts(bare.query()).vm);  // no hypervisor bit
}

TEST(CpuidFacts, HyperVHostIsNoGuest) {
  FakeCpu guest = processor("GenuineIntel", "x");
  set_hypervisor(guest, "Microsoft Hv");
  EXPECT_TRUE(read_cpuid_facts(guest.query()).vm);
  FakeCpu host = guest;
  // The copy differs only in this bit, so this bit alone turns the verdict.
  host.leaves[{0x40000003, 0}].ebx = 1;  // CreatePartitions: the root partition
  EXPECT_FALSE(read_cpuid_facts(host.query()).vm);
}

// Runs on the real processor; only a non-empty vendor is required.
TEST(CpuidFacts, ThisProcessorHasAVendor) { EXPECT_FALSE(read_cpuid_facts(hardware_cpuid()).vendor.empty()); }

}  // namespace
}  // namespace quorvalen
