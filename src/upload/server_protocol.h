// Sending one stored run to the result server: task, proof of work over the canonical
// results text, submit, and the classification of the server's answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "plattform/ergebnis.h"
#include "plattform/http.h"

namespace quorvalen {

// The server base of this build (QUORVALEN_SERVER_BASE), or for tests the loopback address
// in QUORVALEN_TEST_SERVER_BASE: honoured only as http://127.0.0.1 with an optional port.
std::string_view server_base_in_use();
inline const std::string_view DEFAULT_SERVER_BASE = server_base_in_use();
inline constexpr std::string_view CLIENT_VERSION_HEADER = "X-Quorvalen-Client";
inline constexpr std::string_view POW_HEADER = "X-PoW";

struct Challenge {
  std::string nonce;  // 32 hex digits, letter case as received
  std::uint64_t bits = 0;
};

struct ClientInfo {
  std::string latest;
  std::string min;
  std::string download;
};

struct SendSent {
  std::string run_id;
  std::string url;
  bool already_on_server = false;  // 200 rather than 201
};
struct SendRefused {
  std::string error;
  std::string reason;
};
struct SendNewTask {
  std::string reason;
};
struct SendFailed {
  std::string text;
  bool not_ready = false;      // network or server not ready: further sends now are pointless
  bool file_at_fault = false;  // the stored run file itself cannot be sent
  // The stored files keep the run from being sent until someone changes them (a run file at
  // fault, a key that cannot be read): trying again changes nothing.
  bool lasting = false;
};

struct SendOutcome {
  ClientInfo client;
  std::variant<SendSent, SendRefused, SendNewTask, SendFailed> kind;
};

// 0 reading the run file, 1 fetching the task, 2 solving it, 3 uploading, 4 new task.
using UploadPhase = std::uint8_t;
using UploadProgress = std::function<void(UploadPhase)>;

// A page of the result server: the server base, then "/", and no control character
// anywhere. A submit answer whose url is none counts as an answer without url.
bool is_result_page_address(std::string_view address, std::string_view server_base = DEFAULT_SERVER_BASE);

std::variant<Challenge, SendError> fetch_challenge(std::string_view server_base = DEFAULT_SERVER_BASE);

// Solves a fresh task for the payload digest and posts body to "/api/submit".
std::variant<SendOutcome, SendError> submit_run(const std::string& body, const std::string& payload_hex,
                                                const UploadProgress& progress,
                                                std::string_view server_base = DEFAULT_SERVER_BASE);

// Puts the real token in place of the placeholder member, or into the parsed run.
Ergebnis<std::string> insert_delete_token(const std::string& text, const std::filesystem::path& run_file,
                                          const std::string& token);

// Reads, completes and sends a stored run; every failure becomes a SendFailed outcome.
SendOutcome upload_run_file(const std::filesystem::path& run_file, const UploadProgress& progress,
                            std::string_view server_base = DEFAULT_SERVER_BASE);

}  // namespace quorvalen
