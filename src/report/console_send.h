// The console's send of the run just measured: where its result page is, and what an
// outcome that did not end on a result page means for the stored run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "run_record/run.h"
#include "upload/server_protocol.h"

namespace quorvalen {

// Sends the stored run, files the outcome and prints the result page (or what happened).
SendOutcome send_run_console(const std::filesystem::path& run_file, const std::string& delete_token,
                             std::string_view server_base = DEFAULT_SERVER_BASE);

// Explains an outcome that is not a plain send, then any notice of a newer client version.
void print_send_refusal(const Run& run, const SendOutcome& outcome);

// "{address before its '#'}#key={token}"; the address unchanged when either is empty.
std::string result_page_address(const std::string& url, const std::string& delete_token);

// Opens only http(s) addresses on the result server; false means "did not open".
bool open_in_browser(const std::string& address, std::string_view server_base = DEFAULT_SERVER_BASE);

// An address from the server as the console may show it: control characters left out.
// (Prose from the server goes through clean_report_text, which would cut an address.)
std::string printable_address(std::string_view address);

// The console shows no send phases.
void ignore_send_phase(UploadPhase phase);

}  // namespace quorvalen
