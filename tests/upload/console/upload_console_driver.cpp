// Test driver: the console's send steps as a program of their own, against a server base
// given on the command line (the real program only knows its built-in base).
//   upload_console_driver BASE run STARTED_AT   store a measured run, send it, resend waiting runs
//   upload_console_driver BASE retry            --retry
//   upload_console_driver BASE delete VALUE     --delete VALUE
#include <cstdio>
#include <string>

#include "plattform/std_handles.h"
#include "report/console_send.h"
#include "report/resend.h"
#include "report/side_commands.h"
#include "store/run_saving.h"
#include "store/scratch_store.h"

namespace {

using namespace quorvalen;

bool redirected(int fd) {
  const StdHandleKind kind = std_handle_kind(fd);
  return kind == StdHandleKind::File || kind == StdHandleKind::Pipe || kind == StdHandleKind::Device;
}

Status send_new_run(const std::string& base, const std::string& started_at) {
  const Run run = test_support::sample_run(started_at);
  QV_WERT(auto saved, save_run(run));
  const SendOutcome outcome = send_run_console(saved, run.delete_token, base);
  print_send_refusal(run, outcome);
  const auto* failed = std::get_if<SendFailed>(&outcome.kind);
  resend_after_run(!(failed != nullptr && failed->not_ready), saved, base);
  return Status();
}

}  // namespace

int main(int argc, char** argv) {
  OUTPUT_REDIRECTED = redirected(1) || redirected(2);
  if (argc < 3) return 2;
  const std::string base = argv[1], command = argv[2], value = argc > 3 ? argv[3] : "";
  Status status = command == "run"     ? send_new_run(base, value)
                  : command == "retry" ? run_retry_command(base)
                                       : run_delete_command(value, base);
  if (!status) {
    std::fprintf(stderr, "\nFehler: %s\n", status.fehler().c_str());
    return 1;
  }
  return 0;
}
