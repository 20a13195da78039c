/*
 * Flattens a HardwareSummary into rows for the Ready screen: processor, memory and board items, a
 * gap, the graphics list, a gap, then the drive list. add_device_list_rows builds each list. It
 * puts a reason note under each not-measured item, except when at least two not-measured lines
 * share the same reason; then one note follows at the end.
 */
#include "ui/ansicht/hardware_rows.h"

#include <algorithm>

#include "ui/ansicht/upper_case.h"

namespace quorvalen::ui {

namespace {

MeasureBadge badge_of(const DeviceStatus& status) {
  switch (status.kind) {
    case DeviceStatus::Kind::Measured: return MeasureBadge::Measured;
    case DeviceStatus::Kind::NotMeasured: return MeasureBadge::NotMeasured;
    // A device whose status is unknown gets no badge.
    case DeviceStatus::Kind::Unknown: return MeasureBadge::Hidden;
  }
  // This is reached only for a kind value outside the enum.
  return MeasureBadge::Hidden;
}

// The reason every not-measured line gives, when there are at least two and all agree.
std::optional<std::string> shared_reason(const std::vector<DeviceLine>& lines) {
  std::vector<const std::string*> reasons;
  for (const DeviceLine& line : lines) {
    if (line.status.kind == DeviceStatus::Kind::NotMeasured) reasons.push_back(&line.status.reason);
  }
  // A single not-measured line keeps its own note under its item rather than a shared note.
  if (reasons.size() < 2) return std::nullopt;
  for (const std::string* reason : reasons) {
    if (*reason != *reasons.front()) return std::nullopt;
  }
  return *reasons.front();
}

}  // namespace

void add_device_list_rows(std::vector<HardwareRow>& rows, const std::string& caption,
                          const std::vector<DeviceLine>& lines, std::uint64_t limit, const std::string& fallback) {
  if (lines.empty()) {
    rows.push_back(HardwareItem{fallback, std::nullopt, caption, MeasureBadge::Hidden});
    return;
  }
  const std::optional<std::string> shared = shared_reason(lines);
  // For example, 5 drives with a limit of 3 give three items followed by "2 more not shown.".
  const std::uint64_t shown = std::min<std::uint64_t>(lines.size(), limit);
  for (std::uint64_t i = 0; i < shown; ++i) {
    const DeviceLine& line = lines[i];
    rows.push_back(
        HardwareItem{line.name, line.detail, i == 0 ? std::optional(caption) : std::nullopt, badge_of(line.status)});
    // When a shared reason exists, the per-item notes are left out, and that reason is added once
    // after the "more" note.
    if (line.status.kind == DeviceStatus::Kind::NotMeasured && !shared) {
      rows.push_back(HardwareNote{as_sentence(line.status.reason)});
    }
  }
  if (lines.size() > limit) rows.push_back(HardwareNote{std::to_string(lines.size() - limit) + " more not shown."});
  if (shared) rows.push_back(HardwareNote{as_sentence(*shared)});
}

std::vector<HardwareRow> build_hardware_rows(const HardwareSummary& summary, std::uint64_t drive_limit) {
  std::vector<HardwareRow> rows;
  rows.push_back(HardwareItem{summary.cpu_name, summary.cores_text, "Processor", MeasureBadge::Hidden});
  if (summary.memory_text)
    rows.push_back(HardwareItem{*summary.memory_text, std::nullopt, "Memory", MeasureBadge::Hidden});
  if (summary.board_text)
    rows.push_back(HardwareItem{*summary.board_text, std::nullopt, "Board", MeasureBadge::Hidden});
  rows.push_back(HardwareGap{});
  // The graphics list is never cut short.
  add_device_list_rows(rows, "Graphics", summary.gpus, NO_ROW_LIMIT, "none found");
  rows.push_back(HardwareGap{});
  // The plural caption follows the size of the full list, not the number shown.
  add_device_list_rows(rows, summary.drives.size() >= 2 ? "Drives" : "Drive", summary.drives, drive_limit,
                       "not recognized - the folder of the test file is measured");
  return rows;
}

}  // namespace quorvalen::ui
