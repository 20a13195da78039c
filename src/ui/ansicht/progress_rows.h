// What the measuring screens show of the run's progress, computed afresh for every frame
// from the window state: one row per processor, memory, card and drive with its status, the
// fraction of the whole measurement, and the English label of a step id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

struct RowStatus {
  enum class Kind : std::uint8_t { Waiting = 0, Running = 1, Done = 2, Ended = 3 };
  Kind kind = Kind::Waiting;
  // Running only:
  bool active = false;  // the row's section is the one being measured
  float progress = 0;
  std::uint64_t steps_started = 0;
  std::uint64_t steps_total = 0;
  // Ended only:
  std::string reason;

  bool operator==(const RowStatus&) const = default;
};

struct ProgressRow {
  std::string title;
  std::optional<std::string> detail;
  RowStatus status;
  std::string caption;

  bool operator==(const ProgressRow&) const = default;
};

// Processor, memory, one row per measured card and drive (a summary row where none is).
std::vector<ProgressRow> build_progress_rows(const WindowApp& app);
// Processor, memory, one graphics and one drives summary row.
std::vector<ProgressRow> build_compact_progress_rows(const WindowApp& app);

void add_device_rows(std::vector<ProgressRow>& rows, const WindowApp& app, Section section, const std::string& caption,
                     const std::vector<DeviceLine>& lines);
RowStatus device_row_status(const WindowApp& app, Section section, const std::string& label);
ProgressRow section_summary_row(const WindowApp& app, Section section, const std::string& caption,
                                const std::vector<DeviceLine>& lines);
// The status of a whole section's panel.
RowStatus section_status(const WindowApp& app, Section section);

// The name and detail of the line the unit label belongs to; the label itself when none.
std::pair<std::string, std::optional<std::string>> find_device_line(const std::vector<DeviceLine>& lines,
                                                                    const std::string& label);

std::pair<std::string, std::uint32_t> row_status_text(const RowStatus& status);

float overall_progress(const WindowApp& app);

std::string step_label(std::string_view step_id);

}  // namespace quorvalen::ui
