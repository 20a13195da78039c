/*
 * Reads the host facts of the system scan from os-release, /proc and /sys below a caller-given
 * root, with each public reader handling one fact through the sysfs_files helpers. Power source
 * and form factor both read every entry of /sys/class/power_supply through power_supplies and use
 * is_system_battery to ignore peripheral batteries. The power plan maps two kernel vocabularies
 * onto three plan names. Memory and microcode each come from the first matching line of their
 * /proc file. No reader keeps state, so they can be called in any order.
 */
#include "sysinfo/linux/host_facts.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// One KEY=value line of os-release, unquoted.
std::optional<std::string> os_release_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  // Only the first line that starts with KEY= counts; for example PRETTY_NAME="My OS 1" gives the
  // text between the quotes, and a value that is empty after unquoting is absent.
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = trim_ascii(line.substr(key.size() + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      std::string unquoted;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash takes the following character literally, so "a\"b" gives a"b; a backslash
        // just before the closing quote is kept as it is.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        unquoted.push_back(value[i]);
      }
      value = unquoted;
    }
    value = trim_ascii(value);
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// The raw attribute files of one supply; type is empty when its file is missing, and the other
// fields are absent.
struct PowerSupply {
  std::string type;
  std::optional<std::string> scope, status;
  std::optional<std::uint64_t> online;
};

// One PowerSupply per entry of /sys/class/power_supply, in byte order of the entry names; empty
// when the folder cannot be read.
std::vector<PowerSupply> power_supplies(const std::filesystem::path& root) {
  std::vector<PowerSupply> supplies;
  const auto folder = under_root(root, "/sys/class/power_supply");
  for (const std::string& name : sorted_entries(folder)) {
    PowerSupply supply;
    supply.type = read_trimmed(folder / name / "type").value_or("");
    supply.scope = read_trimmed(folder / name / "scope");
    supply.status = read_trimmed(folder / name / "status");
    supply.online = read_number(folder / name / "online");
    supplies.push_back(supply);
  }
  return supplies;
}

// Batteries of mice and headsets report scope "Device"; they do not power the machine.
bool is_system_battery(const PowerSupply& s) { return s.type == "Battery" && s.scope != "Device"; }

// Any profile not listed here gives absent, so read_power_plan falls back to the cpufreq
// preference.
std::optional<std::string> plan_from_profile(const std::string& profile) {
  if (profile == "low-power" || profile == "quiet" || profile == "cool") return "power_saver";
  if (profile == "balanced" || profile == "balanced-performance") return "balanced";
  if (profile == "performance") return "high_performance";
  return std::nullopt;
}

// These are prefix matches: "power" gives power_saver, while "balance_performance" and
// "balance_power" both start with "balance" and give balanced; "default" or anything else is
// absent.
std::optional<std::string> plan_from_preference(const std::string& preference) {
  if (preference.rfind("power", 0) == 0) return "power_saver";
  if (preference.rfind("balance", 0) == 0) return "balanced";
  if (preference == "performance") return "high_performance";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_os_text(const std::filesystem::path& root) {
  std::optional<std::string> pretty;
  // The first os-release file that can be read wins even when it has no PRETTY_NAME; the second is
  // tried only when the first cannot be read.
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (auto text = read_file_bytes(under_root(root, file))) {
      pretty = os_release_value(*text, "PRETTY_NAME");
      break;
    }
  }
  auto release = read_trimmed(under_root(root, "/proc/sys/kernel/osrelease"));
  // With both parts the text reads like "My OS 1 · Linux 6.1.0"; without a kernel release only the
  // pretty name is returned, and the result is absent when neither exists.
  if (pretty && release) return *pretty + " · Linux " + *release;
  if (release) return "Linux " + *release;
  return pretty;
}

std::optional<std::string> read_power_source(const std::filesystem::path& root) {
  const auto supplies = power_supplies(root);
  bool battery = false, mains = false, discharging = false;
  for (const PowerSupply& s : supplies) {
    if (is_system_battery(s)) {
      battery = true;
      if (s.status == "Discharging") discharging = true;
    } else if (s.type == "Mains" || s.type == "USB") {
      mains = true;
      // A mains or USB supply with online 1 decides at once, whatever the batteries report.
      if (s.online == std::uint64_t{1}) return "ac";
    }
  }
  // A machine without a system battery can only run from the mains.
  if (!battery) return "ac";
  // Reached only with a system battery and no online mains: a discharging battery, or a mains
  // supply that exists but is not online, means battery; a battery that is not discharging with no
  // mains entry gives absent.
  if (discharging || mains) return "battery";
  return std::nullopt;
}

std::optional<std::string> read_power_plan(const std::filesystem::path& root) {
  if (auto profile = read_trimmed(under_root(root, "/sys/firmware/acpi/platform_profile"))) {
    // An unrecognised profile does not end the search; it falls through to the cpufreq preference.
    if (auto plan = plan_from_profile(*profile)) return plan;
  }
  auto preference =
      read_trimmed(under_root(root, "/sys/devices/system/cpu/cpu0/cpufreq/energy_performance_preference"));
  // An unrecognised preference gives absent, with no further fallback.
  if (preference) return plan_from_preference(*preference);
  return std::nullopt;
}

std::string read_form_factor(const std::filesystem::path& root) {
  auto chassis = read_number(under_root(root, "/sys/class/dmi/id/chassis_type"));
  // Portable, laptop, notebook, hand held, sub notebook, tablet, convertible, detachable.
  for (std::uint64_t portable : {8, 9, 10, 11, 14, 30, 31, 32}) {
    // The optional comparison is false when the chassis type is absent, so an unreadable DMI file
    // never matches.
    if (chassis == portable) return "laptop";
  }
  for (const PowerSupply& s : power_supplies(root)) {
    if (is_system_battery(s)) return "laptop";
  }
  // With no portable chassis and no system battery, a readable chassis type of any other number
  // gives desktop and an absent one gives unknown.
  return chassis ? "desktop" : "unknown";
}

std::uint64_t total_bytes_to_mb(std::uint64_t bytes) {
  // Masks bits 20 to 29, the part of the size below one GiB from one MiB upward, so a remainder
  // under one MiB is dropped.
  const bool remainder_from_one_mib = (bytes & (((std::uint64_t{1} << 30) - 1) & ~((std::uint64_t{1} << 20) - 1))) != 0;
  // For example MemTotal 16303000 kB is 16694272000 bytes: 15 whole GiB plus about 561 MiB,
  // rounded up to 16 and returned as 16384; exactly 8 GiB plus 4 KiB gives 8192.
  return ((bytes >> 30) + (remainder_from_one_mib ? 1 : 0)) * 1024;
}

std::optional<std::uint64_t> read_total_mb(const std::filesystem::path& root) {
  auto text = read_file_bytes(under_root(root, "/proc/meminfo"));
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("MemTotal:", 0) != 0) continue;
    std::istringstream fields(line.substr(9));
    std::uint64_t kib = 0;
    std::string unit;
    // Only the first MemTotal line counts; a missing or non-kB unit or a zero total gives absent.
    if (!(fields >> kib >> unit) || unit != "kB" || kib == 0) return std::nullopt;
    return total_bytes_to_mb(kib * 1024);
  }
  return std::nullopt;
}

std::optional<std::string> read_microcode(const std::filesystem::path& root) {
  auto text = read_file_bytes(under_root(root, "/proc/cpuinfo"));
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first microcode line, that of the first listed processor, is used.
    if (line.rfind("microcode", 0) != 0) continue;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string value = trim_ascii(line.substr(colon + 1));
    // The value is always read as hexadecimal, with or without a 0x prefix, so "0x000000F4" and
    // "f4" both give "0xf4".
    if (value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0) value = value.substr(2);
    std::uint64_t revision = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), revision, 16);
    // A parse failure, trailing text after the digits or revision 0 gives absent.
    if (error != std::errc() || end != value.data() + value.size() || revision == 0) return std::nullopt;
    std::ostringstream hex;
    hex << "0x" << std::hex << revision;
    return hex.str();
  }
  return std::nullopt;
}

}  // namespace quorvalen
