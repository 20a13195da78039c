// The console's words for the resend of waiting runs.
#pragma once

#include <filesystem>
#include <string_view>

#include "messlauf/resend_queue.h"

namespace quorvalen {

// The console's lines for one event; runs_mode names "runs/" instead of the queue.
void print_resend_outcome(bool runs_mode, const ResendEvent& event);

// The console run's resend after its own send: send_allowed is the negation of that
// outcome's not_ready.
void resend_after_run(bool send_allowed, const std::filesystem::path& just_sent,
                      std::string_view server_base = DEFAULT_SERVER_BASE);

}  // namespace quorvalen
