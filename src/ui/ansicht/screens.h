// What the screens outside the measurement show between header and footer: Detecting,
// Ready with the hardware list and the scenes switch, Sending, Sent, NotSent and Stopped.
#pragma once

#include <vector>

#include "ui/ansicht/hardware_rows.h"
#include "ui/ansicht/painter.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

void draw_screen_content(Painter& p, const WindowApp& app);

// The sizes of one hardware row kind in a metric set.
struct RowMetrics {
  float item_text;
  float note_text;
  float item_row;
  float note_row;
  float gap_row;
};

inline constexpr RowMetrics METRIC_SET_A{14, 12.5f, 23, 18, 8};
inline constexpr RowMetrics METRIC_SET_B{13, 12, 20, 16, 5};
inline constexpr RowMetrics METRIC_SET_C{13, 11.5f, 18.5f, 15, 4};

struct FittedHardwareRows {
  std::vector<HardwareRow> rows;
  RowMetrics metrics;
};

// The largest of the three metric sets in which the rows fit the room; when none does, the
// smallest, with drives left out one at a time down to one.
FittedHardwareRows fit_hardware_rows(const HardwareSummary& summary, float room);

float row_height(const HardwareRow& row, const RowMetrics& metrics);

}  // namespace quorvalen::ui
