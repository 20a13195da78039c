// The console's send of the run just measured: where its result page is, and what an
// outcome that did not end on a result page means for the stored run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "messlauf/result_page.h"
#include "run_record/run.h"
#include "upload/send_filing.h"
#include "upload/server_protocol.h"

namespace quorvalen {

// Sends the stored run, files the outcome and prints the result page (or what happened).
SendOutcome send_run_console(const std::filesystem::path& run_file, const std::string& delete_token,
                             std::string_view server_base = DEFAULT_SERVER_BASE);

// Explains an outcome that is not a plain send, then any notice of a newer client version.
void print_send_refusal(const Run& run, const SendOutcome& outcome);

// The note for it: such a run is sent again at the next start.
std::string sent_run_not_filed_text(const std::filesystem::path& run_file, const std::string& error);

// The console shows no send phases.
void ignore_send_phase(UploadPhase phase);

}  // namespace quorvalen
