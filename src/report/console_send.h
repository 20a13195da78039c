// The console's send of the run just measured: where its result page is, and what an
// outcome that did not end on a result page means for the stored run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "run_record/run.h"
#include "upload/send_filing.h"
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

// An address from the server as the console may show it: control characters (C1 included)
// left out, invalid UTF-8 shown as U+FFFD.
// (Prose from the server goes through clean_report_text, which would cut an address.)
std::string printable_address(std::string_view address);

// The I/O error that kept a sent run in the store (not deleted, or not moved to "uploaded").
std::optional<std::string> sent_run_filing_error(const FilingResult& filing);
// The note for it: such a run is sent again at the next start.
std::string sent_run_not_filed_text(const std::filesystem::path& run_file, const std::string& error);

// The console shows no send phases.
void ignore_send_phase(UploadPhase phase);

}  // namespace quorvalen
