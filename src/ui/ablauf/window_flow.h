// The whole measuring run of window mode, on the thread "messen": the run sequence the
// console runs too, with messages to the window instead of printed lines and the user's
// Start instead of the start prompt.
#pragma once

#include "szenen/lauf/szenen_sitzung.h"
#include "ui/zustand/answer_channel.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {

// Never ends the process: the window decides the exit code. Returns when the run is over,
// when a problem ended it, or when the window went away before Start. scenes: the session
// the window shows the scenes in.
void run_window_flow(UiPoster poster, AnswerReceiver answers, SzenenSitzung& scenes);

}  // namespace quorvalen::ui
