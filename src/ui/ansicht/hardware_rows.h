// The Ready screen's list of the detected hardware as flat rows: items with an optional
// caption and a measured badge, notes under them, gaps between the groups.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

enum class MeasureBadge : std::uint8_t { NotMeasured, Measured, Hidden };

struct HardwareItem {
  std::string text;
  std::optional<std::string> detail;
  std::optional<std::string> caption;
  MeasureBadge badge = MeasureBadge::Hidden;

  bool operator==(const HardwareItem&) const = default;
};

struct HardwareNote {
  std::string text;

  bool operator==(const HardwareNote&) const = default;
};

struct HardwareGap {
  bool operator==(const HardwareGap&) const = default;
};

using HardwareRow = std::variant<HardwareItem, HardwareNote, HardwareGap>;

inline constexpr std::uint64_t NO_ROW_LIMIT = std::numeric_limits<std::uint64_t>::max();

// The rows of the summary with at most drive_limit drive items.
std::vector<HardwareRow> build_hardware_rows(const HardwareSummary& summary, std::uint64_t drive_limit);

// One device list: its items (the caption on the first), a note per reason that is not
// shared, "{} more not shown." past the limit, and a reason all share once at the end.
void add_device_list_rows(std::vector<HardwareRow>& rows, const std::string& caption,
                          const std::vector<DeviceLine>& lines, std::uint64_t limit, const std::string& fallback);

}  // namespace quorvalen::ui
