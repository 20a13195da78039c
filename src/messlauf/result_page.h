// The result page of a sent run and the addresses that lead to it, as both front ends show
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "upload/send_filing.h"
#include "upload/server_protocol.h"

namespace quorvalen {

// "{address before its '#'}#key={token}"; the address unchanged when either is empty.
std::string result_page_address(const std::string& url, const std::string& delete_token);

// Opens only http(s) addresses on the result server; false means "did not open".
bool open_in_browser(const std::string& address, std::string_view server_base = DEFAULT_SERVER_BASE);

// An address from the server as it may be shown: control characters (C1 included) left out,
// invalid UTF-8 shown as U+FFFD.
// (Prose from the server goes through clean_report_text, which would cut an address.)
std::string printable_address(std::string_view address);

// The I/O error that kept a sent run in the store (not deleted, or not moved to "uploaded").
std::optional<std::string> sent_run_filing_error(const FilingResult& filing);

}  // namespace quorvalen
