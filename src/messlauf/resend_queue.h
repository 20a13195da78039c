// Runs that were not sent when they were measured: stale runs are filed away, broken and
// orphaned files and runs without measured values cleared from the local store, and at most
// five waiting runs sent, oldest first; a run that its own files keep from being sent gets its
// event but takes none of the five places. Each front end shows the events in its own way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "upload/server_protocol.h"

namespace quorvalen {

struct StaleRun {
  std::filesystem::path path;  // local store: the deleted file; runs mode: its place in rejected/
  std::string reason;
};
struct ResendStaleFiled {
  std::vector<StaleRun> runs;
};
struct ResendStarting {
  std::uint64_t total = 0;  // pending runs found, a skipped one included
  std::uint64_t count = 0;  // places for runs sent now, 1 to 5
};
struct ResendSent {
  std::string id;
  std::string url;
  std::optional<std::string> key_address;  // local store only
  std::filesystem::path file;
  std::optional<std::string> not_filed;  // why the sent run is still in the store
};
struct ResendRefused {
  std::string id;
  std::string error;
  std::string reason;
};
struct ResendKept {
  std::string id;
  std::string text;
};
// A run whose file itself cannot be sent, or that has no measured values, was deleted from
// the local store: said aloud, never silently.
struct ResendDiscarded {
  std::string id;
  std::string text;
};
struct ResendAborted {};
using ResendEvent = std::variant<ResendStaleFiled, ResendStarting, ResendSent, ResendRefused, ResendKept,
                                 ResendDiscarded, ResendAborted>;
using ResendCallback = std::function<void(const ResendEvent&)>;

inline constexpr std::size_t RESEND_BATCH = 5;

// send false: only the filing and cleaning. skip: the run just sent, not sent again now.
void resend_pending_runs(bool send, const std::optional<std::filesystem::path>& skip, const ResendCallback& callback,
                         std::string_view server_base = DEFAULT_SERVER_BASE);

}  // namespace quorvalen
