#include "store/run_saving.h"

#include <unistd.h>

#include "run_record/run_json.h"
#include "store/run_files.h"
#include "store/store_files.h"
#include "store/store_folders.h"

namespace quorvalen {

namespace fs = std::filesystem;

std::string run_to_json_text(const Run& run) {
  Run copy = clone_run(run);
  copy.delete_token = std::string(TOKEN_PLACEHOLDER);
  std::string text;
  write_run_pretty(copy, text);
  return text;
}

Ergebnis<fs::path> write_run_file(const fs::path& folder, const Run& run) {
  const fs::path target = folder / (run.run_id + ".json");
  QV_VERSUCHE(write_file_replacing(target, run_to_json_text(run)));
  return target;
}

Ergebnis<fs::path> save_run(const Run& run) {
  const fs::path folder = store_dir();
  QV_VERSUCHE(create_private_folders(folder));
  QV_VERSUCHE(check_store_folder(folder));
  // Token first: a run file without its token could never be sent.
  const fs::path token = folder / (run.run_id + ".token");
  QV_VERSUCHE(write_file_replacing(token, run.delete_token));
  auto written = write_run_file(folder, run);
  // Nothing of a run that could not be kept stays behind.
  if (!written) ::unlink(token.c_str());
  return written;
}

Ergebnis<fs::path> save_info_run(const Run& run) {
  const fs::path folder = store_dir() / "info";
  QV_VERSUCHE(create_private_folders(folder));
  return write_run_file(folder, run);
}

}  // namespace quorvalen
