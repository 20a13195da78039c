// Host facts of the system scan, each from its one Linux source below a root folder
// ("/" on the live system, a fixture tree in tests). Absent means the source said nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvalen {

// /etc/os-release PRETTY_NAME, " · Linux " and /proc/sys/kernel/osrelease.
std::optional<std::string> read_os_text(const std::filesystem::path& root);

// "ac" or "battery" from /sys/class/power_supply.
std::optional<std::string> read_power_source(const std::filesystem::path& root);

// "high_performance", "balanced" or "power_saver" from the ACPI platform profile, else
// from cpufreq's energy-performance preference.
std::optional<std::string> read_power_plan(const std::filesystem::path& root);

// "laptop", "desktop" or "unknown" from the DMI chassis type and the presence of a battery.
std::string read_form_factor(const std::filesystem::path& root);

// /proc/meminfo MemTotal in whole GiB (rounded up from 1 MiB over), as MiB.
std::optional<std::uint64_t> read_total_mb(const std::filesystem::path& root);

// "0x" and lower-case hexadecimal from /proc/cpuinfo; absent when 0 or unknown.
std::optional<std::string> read_microcode(const std::filesystem::path& root);

// Installed bytes of physical memory to MiB, rounded to whole GiB as above.
std::uint64_t total_bytes_to_mb(std::uint64_t bytes);

}  // namespace quorvalen
