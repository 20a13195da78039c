// Console branches that measure nothing: deleting a run on the server, and sending the
// runs that wait in the store.
#pragma once

#include <string>
#include <string_view>

#include "plattform/ergebnis.h"
#include "upload/server_protocol.h"

namespace quorvalen {

// --delete <file|id>: deletes the run on the server with its delete token; on success the
// copy that still waits in the store is withdrawn.
Status run_delete_command(const std::string& value, std::string_view server_base = DEFAULT_SERVER_BASE);

// Withdraws the waiting run of that id from the store, and says what it did.
void delete_queued_run(const std::string& run_id);

// --retry: lists the waiting runs and sends them (at most five per call).
Status run_retry_command(std::string_view server_base = DEFAULT_SERVER_BASE);

}  // namespace quorvalen
