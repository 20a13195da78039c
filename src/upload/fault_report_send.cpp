/*
 * Sends one fault report. post_fault_report fetches a proof-of-work task, solves it over the
 * body's SHA-256 hex and posts the body with the nonce and counter in a header. send_fault_report
 * maps the answer's status to a verdict and repeats the whole post once when the first answer is
 * 428.
 */
#include "upload/fault_report_send.h"

#include "pow/proof_of_work.h"
#include "pow/sha256.h"
#include "run_record/run.h"

namespace quorvalen {
namespace {

// 200 and 201 count as sent and a fixed list of client errors as refused for good; every other
// status, a second 428 included, gives Later.
ReportVerdict verdict_of(std::uint16_t status) {
  switch (status) {
    case 200:
    case 201: return ReportVerdict::Sent;
    case 400:
    case 413:
    case 415:
    case 422:
    case 426: return ReportVerdict::Refused;
    default: return ReportVerdict::Later;
  }
}

}  // namespace

std::variant<std::uint16_t, SendError> post_fault_report(const std::string& payload_hex, const std::string& body,
                                                         std::string_view server_base) {
  auto challenge = fetch_challenge(server_base);
  if (auto* error = std::get_if<SendError>(&challenge)) return *error;
  const Challenge& task = std::get<Challenge>(challenge);
  const auto counter = solve_pow(task.nonce, payload_hex, static_cast<std::uint32_t>(task.bits));
  if (!counter) return SendError{false, "Rechenaufgabe mit " + std::to_string(task.bits) + " Bit nicht geloest"};
  const std::vector<HttpHeader> headers = {
      {std::string(CLIENT_VERSION_HEADER), std::string(CLIENT_VERSION)},
      {std::string(POW_HEADER), task.nonce + ":" + std::to_string(*counter)},
  };
  auto result = http_request("POST", std::string(server_base) + "/api/report", headers, body);
  if (auto* error = std::get_if<SendError>(&result)) return *error;
  return std::get<HttpResponse>(result).status;
}

ReportVerdict send_fault_report(const std::string& body, std::string_view server_base) {
  // The hash is computed once and reused by the second try, whose new task covers the same
  // payload.
  const std::string payload_hex = sha256_hex(body);
  auto first = post_fault_report(payload_hex, body, server_base);
  // A failure before any answer, in the task fetch, the work or the request, keeps the file for
  // later.
  if (std::holds_alternative<SendError>(first)) return ReportVerdict::Later;
  if (std::get<std::uint16_t>(first) != 428) return verdict_of(std::get<std::uint16_t>(first));
  // One more try with a new task; a second 428 waits for the next start.
  auto second = post_fault_report(payload_hex, body, server_base);
  if (std::holds_alternative<SendError>(second)) return ReportVerdict::Later;
  return verdict_of(std::get<std::uint16_t>(second));
}

}  // namespace quorvalen
