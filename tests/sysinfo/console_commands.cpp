// The two console commands of hardware detection: the --pci report over fixture trees, and
// both commands run end to end against this machine.
#include <gtest/gtest.h>

#include <cpuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "json/parse.h"
#include "report/pci_report.h"
#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// Root of the fixtures: the desktop, vm and missing trees and the pci.ids name list.
const std::filesystem::path DATA = QUORVALEN_TEST_DATA_DIR;

// Overlapping matches count too, since each search restarts one character after the previous hit.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PciReport, DesktopChainsOfCardsAndDrives) {
  const std::string text = pci_report_text(DATA / "desktop", PciIdNames::load(DATA / "pci.ids"));
  // rfind with start 0 can match only at position 0, so this checks the text begins with the
  // header and the first card.
  EXPECT_EQ(text.rfind("PCIe-Anbindung, wie Linux sie meldet:\n\nNVIDIA GeForce RTX 4090\n", 0), 0u) << text;
  // The card runs at Gen 1 x16 while its root port runs Gen 4 x16, so the narrowest link of this
  // chain is the card's own.
  EXPECT_NE(text.find("NVIDIA GeForce RTX 4090\n"
                      "  Instanz    0000:01:00.0\n"
                      "  Link       Gen 1 x16  (faehig: Gen 4 x16)   [Endpunkt, PCIe-Spezifikation 2]\n"
                      "  Ort        /sys/devices/pci0000:00/0000:00:01.1/0000:01:00.0\n"
                      "  Kette nach oben:\n"
                      "    Phoenix GPP Bridge\n"
                      "      Link       Gen 4 x16  (faehig: Gen 5 x16)   [Wurzelport, PCIe-Spezifikation 2]\n"
                      "  Schmalster Link der Kette: Gen 1 x16\n"),
            std::string::npos)
      << text;
  // The switch's upstream port runs narrower than the card: it limits the chain.
  EXPECT_NE(
      text.find(
          "        Link       Gen 4 x8  (faehig: Gen 4 x16)   [Upstream-Port einer Bruecke, PCIe-Spezifikation 2]\n"),
      std::string::npos);
  EXPECT_NE(text.find("  Schmalster Link der Kette: Gen 4 x8\n"), std::string::npos);
  // The drives section is set off by a heading between two rows of 63 equals signs.
  EXPECT_NE(text.find("\n" + std::string(63, '=') + "\n Laufwerke\n" + std::string(63, '=') + "\n"), std::string::npos);
  // The mount /data leads to the block device nvme1n1, which has no PCIe link of its own. The
  // chain then goes to the PCI function 0000:03:00.0 and the root port above it, and ends where no
  // parent exists.
  EXPECT_NE(text.find("\n/data  WD_BLACK SN850X 1000GB  [nvme]\n"
                      "  Datentraeger 1\n"
                      "  Instanz    nvme1n1\n"
                      "  Kette nach oben:\n"
                      "    WD_BLACK SN850X 1000GB\n"
                      "      Instanz  nvme1n1\n"
                      "      Link       keine PCIe-Angaben   [unbekannt]\n"
                      "      WD Black SN850X NVMe SSD\n"
                      "        Instanz  0000:03:00.0\n"
                      "        Link       Gen 3 x4  (faehig: Gen 4 x4)   [Endpunkt, PCIe-Spezifikation 2]\n"
                      "        Phoenix GPP Bridge\n"
                      "          Instanz  0000:00:02.1\n"
                      "          Link       Gen 3 x4  (faehig: Gen 4 x4)   [Wurzelport, PCIe-Spezifikation 2]\n"
                      "          (kein Elternteil)\n"),
            std::string::npos)
      << text;
  // Two cards and three volumes: the btrfs subvolume counts once, NFS and FUSE mounts not at all.
  EXPECT_EQ(count(text, "  Kette nach oben:\n"), 5u);
  const std::string closing =
      "Anbindung dem Chipsatz und nicht dem Laufwerk — dann meldet der Client bewusst nichts.\n";
  // The report must end with this exact line, and the reading guide must appear somewhere in it.
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
  EXPECT_NE(text.find("Lesart: 'Gen n xM' ist das, was Linux meldet, im Leerlauf gelesen.\n"), std::string::npos);
}

// The vm fixture and a fixture path that does not exist each give the header plus one distinct
// line, with no device sections.
TEST(PciReport, MachinesWithoutCardsOrDevices) {
  const PciIdNames names = PciIdNames::load(DATA / "pci.ids");
  EXPECT_EQ(pci_report_text(DATA / "vm", names),
            "PCIe-Anbindung, wie Linux sie meldet:\nKeine Anzeigegeraete gefunden.\n");
  EXPECT_EQ(pci_report_text(DATA / "missing", names),
            "PCIe-Anbindung, wie Linux sie meldet:\nKeine Geraete gelesen — /sys/bus/pci hat nichts geliefert.\n");
}

// exit_code stays -1 when the command could not start or did not exit normally.
struct Finished {
  int exit_code = -1;
  std::string output;
};

// The shell runs the command, with the environment assignments placed before the quoted binary
// path and stderr merged into stdout. Arguments are inserted unquoted, so callers pass text that
// is already ready for the shell.
Finished run_binary(const std::string& environment, const std::string& arguments) {
  Finished result;
  const std::string command = environment + " \"" + std::string(QUORVALEN_BINARY) + "\" " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
  // pclose returns a wait status, and WIFEXITED separates a normal exit from one ended by a
  // signal.
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Only success and the header are checked, because the rest depends on this machine's devices.
TEST(ConsoleCommands, PciReportOfThisMachineSucceeds) {
  Finished pci = run_binary("", "--pci");
  EXPECT_EQ(pci.exit_code, 0) << pci.output;
  EXPECT_NE(pci.output.find("PCIe-Anbindung, wie Linux sie meldet:\n"), std::string::npos) << pci.output;
}

// What the processor itself answers, the way the program asks: the CPUID instruction. Tools
// such as lscpu print what the kernel read at boot, which a hypervisor may have named otherwise.
std::string cpuid_vendor() {
  // Leaf 0 returns the 12-byte vendor string in EBX, EDX and ECX, in that order, which is why the
  // array reorders the registers.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __get_cpuid(0, &eax, &ebx, &ecx, &edx);
  const unsigned words[] = {ebx, edx, ecx};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

std::string cpuid_brand() {
  // Leaves 0x80000002 to 0x80000004 hold the 48-byte brand string. A processor whose highest
  // extended leaf is lower gives an empty brand.
  if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004) return "";
  unsigned words[12] = {};
  for (unsigned i = 0; i < 3; ++i)
    __get_cpuid(0x80000002 + i, &words[4 * i], &words[4 * i + 1], &words[4 * i + 2], &words[4 * i + 3]);
  // strnlen stops at the first NUL within the 48 bytes. Rejoining the words with single spaces
  // then trims both ends and collapses runs of blanks.
  std::istringstream text(
      std::string(reinterpret_cast<const char*>(words), strnlen(reinterpret_cast<const char*>(words), sizeof words)));
  std::string word, brand;
  while (text >> word) brand += (brand.empty() ? "" : " ") + word;
  return brand;
}

// Online processors and the cores they form, from the kernel's topology files.
struct OnlineTopology {
  std::size_t processors = 0;
  std::size_t cores = 0;
};

// An online list that cannot be read or parsed gives zero for both counts. Otherwise threads of
// one core share the same sibling list text, so the set holds one entry per core.
OnlineTopology online_topology() {
  const std::filesystem::path cpus = "/sys/devices/system/cpu";
  OnlineTopology topology;
  auto online = parse_cpu_list(read_trimmed(cpus / "online").value_or(""));
  if (!online) return topology;
  std::set<std::string> cores;
  for (std::uint32_t cpu : *online) {
    const std::filesystem::path core = cpus / ("cpu" + std::to_string(cpu)) / "topology";
    // core_cpus_list is preferred and thread_siblings_list serves when it is absent. A CPU with
    // neither file adds the empty string, which then counts as one core.
    cores.insert(
        read_trimmed(core / "core_cpus_list").value_or(read_trimmed(core / "thread_siblings_list").value_or("")));
  }
  topology.processors = online->size();
  topology.cores = cores.size();
  return topology;
}

// "--info" prints the run record; its facts must agree with what the machine reports through
// the very sources the program reads, so that another tool's reading never decides.
TEST(ConsoleCommands, InfoAgreesWithCpuidSysfsAndMeminfo) {
  // A store folder of its own, so the test never touches the user's.
  const auto store = std::filesystem::temp_directory_path() / ("quorvalen-info-test-" + std::to_string(getpid()));
  // The assignment stands before the command, so only the child process sees it. The folder is
  // deleted right after, whatever the outcome.
  Finished info = run_binary("LOCALAPPDATA='" + store.string() + "'", "--info");
  std::filesystem::remove_all(store);
  ASSERT_EQ(info.exit_code, 0) << info.output;
  // The record is the text from a line holding only an opening brace to the next line holding only
  // a closing brace. The length end - begin + 1 takes in that brace but not the newline after it.
  const std::size_t begin = info.output.find("\n{\n");
  const std::size_t end = info.output.find("\n}\n", begin);
  ASSERT_NE(begin, std::string::npos) << info.output;
  ASSERT_NE(end, std::string::npos) << info.output;
  auto parsed = parse_json(std::string_view(info.output).substr(begin + 1, end - begin + 1));
  ASSERT_TRUE(parsed.ok()) << parsed.error().full_text();
  const JsonValue* hardware = parsed.value().find("hardware");
  ASSERT_NE(hardware, nullptr);
  const JsonValue& cpu = *hardware->find("cpu");

  const std::string vendor = cpuid_vendor();
  // The two well-known vendor strings must become short names, and any other must pass through
  // unchanged.
  EXPECT_EQ(cpu.find("vendor")->as_string(), vendor == "GenuineIntel"   ? "Intel"
                                             : vendor == "AuthenticAMD" ? "AMD"
                                                                        : vendor);
  // model_raw must equal the brand with its blanks normalised the way cpuid_brand does.
  EXPECT_EQ(cpu.find("model_raw")->as_string(), cpuid_brand());
  const OnlineTopology topology = online_topology();
  EXPECT_EQ(cpu.find("threads")->as_unsigned(), topology.processors);
  EXPECT_EQ(cpu.find("cores")->as_unsigned(), topology.cores);

  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  // The first line of /proc/meminfo is MemTotal in KiB, so reading a key and then a number takes
  // just that value.
  meminfo >> key >> kib;
  const std::uint64_t total_mb = hardware->find("memory")->find("total_mb")->as_unsigned();
  // total_mb × 1024 must not be below the KiB total and may exceed it by at most 1 GiB. For
  // 16,000,000 KiB that allows 15,625 to 16,648 MB.
  EXPECT_GE(total_mb * 1024, kib);
  EXPECT_LT(total_mb * 1024 - kib, 1024u * 1024u + 1u);

  // Every drive's size agrees with one of the block devices the kernel lists.
  std::set<std::uint64_t> disk_gb;
  for (const std::string& name : sorted_entries("/sys/block")) {
    // The size file counts 512-byte sectors. Integer division gives decimal gigabytes, so
    // 1,953,525,168 sectors become 1000 GB.
    if (auto sectors = read_number(std::filesystem::path("/sys/block") / name / "size"))
      disk_gb.insert(*sectors * 512 / 1000000000);
  }
  const auto& storage = hardware->find("storage")->as_array();
  ASSERT_FALSE(storage.empty());
  for (const JsonValue& drive : storage) {
    // Each reported size_gb must equal one of those truncated values exactly.
    EXPECT_TRUE(disk_gb.count(drive.find("size_gb")->as_unsigned())) << drive.find("size_gb")->as_unsigned();
  }
  // The closing notice of an --info run must be printed.
  EXPECT_NE(info.output.find("Ein --info-Lauf hat keine Messwerte und wird nicht hochgeladen.\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvalen
