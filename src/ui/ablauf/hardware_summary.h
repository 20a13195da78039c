// What the window shows of the detected hardware before a run starts: the processor, memory
// and board, each card and drive with whether it will be measured, and the expected duration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run_record/hardware.h"
#include "run_record/run.h"
#include "ui/ablauf/card_list.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Puts the drives in the order in which they are listed, measured and numbered: a drive
// whose device number is free as a place goes there, the rest (system drive first) fill the
// places left.
void order_drives(std::vector<Storage>& drives);

HardwareSummary build_hardware_summary(const Run& run, const std::optional<CardList>& cards,
                                       std::uint64_t pending_runs);

// The drive's size, bus and removable mark joined with " · "; nothing when none applies.
std::optional<std::string> bus_type_label(const Storage& drive);

}  // namespace quorvalen::ui
