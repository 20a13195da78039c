// Sending one fault report: proof of work over the SHA-256 of the whole body, POST to
// "/api/report", and a verdict that tells the caller what to do with the report file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "plattform/http.h"
#include "upload/server_protocol.h"

namespace quorvalen {

enum class ReportVerdict : std::uint8_t {
  Sent = 0,     // the caller deletes the file
  Refused = 1,  // refused for good: the caller moves it into "rejected"
  Later = 2,    // not sent now: the file stays for the next start
};

// The HTTP status of the answer (its body is not used), or why nothing was posted.
std::variant<std::uint16_t, SendError> post_fault_report(const std::string& payload_hex, const std::string& body,
                                                         std::string_view server_base = DEFAULT_SERVER_BASE);

// body: the report file's bytes exactly as stored.
ReportVerdict send_fault_report(const std::string& body, std::string_view server_base = DEFAULT_SERVER_BASE);

}  // namespace quorvalen
