// Window states built from scripted messages, for the view tests, the golden pictures and the
// view benchmark: every screen and dialog, and the cases whose texts and lists overflow.
#pragma once

#include <string>
#include <vector>

#include "ui/zustand/ui_message.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// The DejaVu faces of the pinned font package, whatever else the machine has installed.
Schriften dejavu_fonts();

// A fresh window state with the DejaVu faces; answers go to `answers` when it is given.
WindowApp new_window_app(std::vector<UiAnswer>* answers = nullptr);

// A desktop with two cards and two drives measured and a USB stick without a mount point.
HardwareSummary sample_summary();

// Applies the messages in order with a fixed clock.
void apply_all(WindowApp& app, std::vector<UiMessage> messages);

struct ScriptedCase {
  std::string name;  // also the golden picture's file name
  void (*script)(WindowApp& app);
};

// One case per screen and dialog, then the overflow cases.
const std::vector<ScriptedCase>& scripted_cases();

}  // namespace quorvalen::ui
