/*
 * Builds the window state; the canvas starts one pixel square.
 */
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

WindowApp::WindowApp(Schriften fonts, AnswerSender answers)
    : answers(std::move(answers)), fonts(std::move(fonts)), canvas(1, 1) {}

}  // namespace quorvalen::ui
