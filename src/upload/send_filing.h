// What happens to a stored run after a send: the local store lets it go once the server
// took or refused it; runs mode files it into "uploaded" or "rejected". Also the reading
// of the server's "reason" for answers shown to the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "upload/server_protocol.h"

namespace quorvalen {

struct FilingRemoved {};
struct FilingMovedTo {
  std::filesystem::path path;
};
struct FilingError {
  std::string text;  // the I/O error that stopped the filing; the files stay as far as it left them
};
using FilingDetail = std::variant<FilingRemoved, FilingMovedTo, FilingError>;

struct SentFiled {
  FilingDetail detail;
};
struct RefusedFiled {
  FilingDetail detail;
};
struct KeptFiles {};
struct FailedRemoved {
  std::optional<std::string> error;  // present when deleting failed
};
using FilingResult = std::variant<SentFiled, RefusedFiled, KeptFiles, FailedRemoved>;

FilingResult file_send_outcome(const std::filesystem::path& run_file, const SendOutcome& outcome);

// The answer's "reason" string, else its first 120 characters.
std::string response_reason(const std::string& body);

}  // namespace quorvalen
