// Makes run files just under STORE_FILE_LIMIT in a temporary store, one and four of them, and
// prints for every reader of such a file its wall time and the peak memory of the process
// that ran it: each measurement is a fresh copy of this program, so its peak is its own.
//   quorvalen-store-cap-bench
// The entries hold run_id, started_at and a results array of eight million zeros; the
// upload and --retry find their key in the side file, so they prepare the whole send and
// stop where the server (a loopback port with nothing listening) does not answer.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/side_commands.h"
#include "run_record/run.h"
#include "store/run_files.h"
#include "store/run_scan.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "upload/fake_server.h"
#include "upload/server_protocol.h"
#include "util/ids.h"

extern char** environ;

using namespace quorvalen;
namespace fs = std::filesystem;

namespace {

enum class TokenPlace { SideFile, Placeholder, Nowhere };

// Written piece by piece, so the measuring parent never holds a file's text.
void write_cap_entry(const fs::path& file, const std::string& run_id, TokenPlace token) {
  std::string head = "{\"schema_version\":" + std::to_string(SCHEMA_VERSION) +
                     ",\"bench_version\":" + std::to_string(BENCH_VERSION) + ",\"run_id\":\"" + run_id +
                     "\",\"started_at\":\"2026-12-14T06:00:00Z\",";
  if (token == TokenPlace::Placeholder) head += "\"delete_token\": \"" + std::string(TOKEN_PLACEHOLDER) + "\",";
  head += "\"results\":[0";
  const std::string tail = "]}";
  const std::size_t zeros = (STORE_FILE_LIMIT - 1 - head.size() - tail.size()) / 2;
  std::ofstream out(file, std::ios::binary);
  out << head;
  const std::string block = [] {
    std::string b;
    for (int i = 0; i < 4096; ++i) b += ",0";
    return b;
  }();
  for (std::size_t done = 0; done < zeros;) {
    const std::size_t n = std::min<std::size_t>(4096, zeros - done);
    out.write(block.data(), static_cast<std::streamsize>(2 * n));
    done += n;
  }
  out << tail;
  if (token != TokenPlace::Nowhere) std::ofstream(token_path(file)->string()) << random_id() << "\n";
}

// A fresh store holding `count` entries; the path of the first.
fs::path fresh_store(std::size_t count, TokenPlace token) {
  std::error_code ignored;
  fs::remove_all(store_dir(), ignored);
  if (!create_private_folders(store_dir())) std::exit(1);
  fs::path first;
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path file = store_dir() / (random_id() + ".json");
    write_cap_entry(file, file.stem().string(), token);
    if (first.empty()) first = file;
  }
  return first;
}

// In the child: one reader on the prepared store. Its console text goes to /dev/null.
int measure(const std::string& what, const fs::path& file, const std::string& base) {
  if (what == "scan") return scan_run_folder(store_dir()).ok() ? 0 : 1;
  if (what == "retry") return run_retry_command(base).ok() ? 0 : 1;
  if (what == "token") return read_delete_token(file).ok() ? 0 : 1;
  if (what == "delete") return run_delete_command(file.string(), base).ok() ? 1 : 0;  // the server is away
  if (what == "upload") {
    const SendOutcome outcome = upload_run_file(
        file, [](UploadPhase) {}, base);
    const auto* failed = std::get_if<SendFailed>(&outcome.kind);
    return failed != nullptr && failed->not_ready ? 0 : 1;  // prepared, then no server
  }
  return 2;
}

struct Figures {
  double seconds = 0;
  double peak_mib = 0;
  int status = -1;
};

Figures run_child(const char* self, const std::string& what, const fs::path& file, const std::string& base) {
  std::vector<std::string> words = {self, "--measure", what, file.string(), base};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--measure") return measure(argv[2], argv[3], argv[4]);

  char pattern[] = "/tmp/qv-store-cap-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  ::setenv("LOCALAPPDATA", pattern, 1);
  ::unsetenv("QUORVALEN_RUNS");
  const std::string base = test_support::unused_loopback_base();
  const struct {
    const char* label;
    const char* what;
    std::size_t entries;
    TokenPlace token;
  } rows[] = {
      {"store scan, 1 entry", "scan", 1, TokenPlace::SideFile},
      {"store scan, 4 entries", "scan", 4, TokenPlace::SideFile},
      {"--retry, 1 entry", "retry", 1, TokenPlace::SideFile},
      {"--retry, 4 entries", "retry", 4, TokenPlace::SideFile},
      {"delete key from the run file", "token", 1, TokenPlace::Nowhere},
      {"--delete <file>", "delete", 1, TokenPlace::SideFile},
      {"upload preparation, member added", "upload", 1, TokenPlace::SideFile},
      {"upload preparation, placeholder", "upload", 1, TokenPlace::Placeholder},
  };
  std::printf("entries of %ju bytes (STORE_FILE_LIMIT %zu)\n",
              static_cast<std::uintmax_t>(fs::file_size(fresh_store(1, TokenPlace::SideFile))), STORE_FILE_LIMIT);
  for (const auto& row : rows) {
    const fs::path file = fresh_store(row.entries, row.token);
    const Figures figures = run_child(argv[0], row.what, file, base);
    std::printf("%-36s %7.2f s  peak %7.1f MiB%s\n", row.label, figures.seconds, figures.peak_mib,
                figures.status == 0 ? "" : "  (unexpected outcome)");
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
  return 0;
}
