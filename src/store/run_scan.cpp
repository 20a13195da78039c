#include "store/run_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "json/parse.h"
#include "json/utf8.h"
#include "run_record/run.h"
#include "store/run_files.h"
#include "store/store_files.h"
#include "store/store_folders.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Sorts after every real time text.
constexpr const char* MISSING_START = "9999";

bool has_json_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

std::optional<std::uint64_t> non_negative_integer(const JsonValue* value) {
  if (value == nullptr || value->kind() != JsonValue::Kind::Unsigned) return std::nullopt;
  return value->as_unsigned();
}

struct Sorted {
  std::vector<std::pair<std::string, fs::path>> pending;
  RunScan scan;
};

struct Candidate {
  fs::path path;
  std::uint64_t size = 0;
};

void classify(const Candidate& candidate, Sorted& sorted) {
  const fs::path& path = candidate.path;
  if (candidate.size > STORE_FILE_LIMIT) {
    sorted.scan.unreadable.push_back(path);
    return;
  }
  auto bytes = read_whole_file(path);
  if (!bytes) {
    sorted.scan.not_read.push_back(path);
    return;
  }
  if (to_valid_utf8(*bytes) != *bytes) {
    sorted.scan.unreadable.push_back(path);
    return;
  }
  auto parsed = parse_json(*bytes);
  if (!parsed || !parsed.value().is_object() || parsed.value().as_object().empty()) {
    sorted.scan.unreadable.push_back(path);
    return;
  }
  const JsonValue& run = parsed.value();
  const auto bench = non_negative_integer(run.find("bench_version"));
  const auto schema = non_negative_integer(run.find("schema_version"));
  if (bench && *bench != BENCH_VERSION) {
    sorted.scan.stale.emplace_back(
        path, "bench_version " + std::to_string(*bench) + ", dieser Bau ist " + std::to_string(BENCH_VERSION));
    return;
  }
  if (schema && *schema != SCHEMA_VERSION) {
    sorted.scan.stale.emplace_back(
        path, "schema_version " + std::to_string(*schema) + ", dieser Bau ist " + std::to_string(SCHEMA_VERSION));
    return;
  }
  const JsonValue* results = run.find("results");
  if (schema && results != nullptr && results->is_array() && !results->as_array().empty()) {
    const JsonValue* started = run.find("started_at");
    const bool has_start = started != nullptr && started->kind() == JsonValue::Kind::String;
    sorted.pending.emplace_back(has_start ? started->as_string() : MISSING_START, path);
    return;
  }
  sorted.scan.without_values.push_back(path);
}

enum class Names { Any, RunIds };

Ergebnis<RunScan> scan_folder(const fs::path& folder, Names names) {
  QV_VERSUCHE(check_store_folder(folder));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return RunScan{};
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return io_error(folder, errno);
  std::vector<Candidate> candidates;
  std::vector<fs::path> no_files;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      const int error = errno;
      ::closedir(listing);
      if (error != 0) return io_error(folder, error);
      break;
    }
    const fs::path path = folder / entry->d_name;
    if (!has_json_extension(path.filename().string()) || (names == Names::RunIds && !named_like_a_run(path))) continue;
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      candidates.push_back({path, static_cast<std::uint64_t>(file.st_size)});
    } else {
      no_files.push_back(path);
    }
  }
  Sorted sorted;
  sorted.scan.not_read = std::move(no_files);
  for (const Candidate& candidate : candidates) classify(candidate, sorted);
  std::stable_sort(sorted.pending.begin(), sorted.pending.end());
  std::stable_sort(sorted.scan.unreadable.begin(), sorted.scan.unreadable.end());
  std::stable_sort(sorted.scan.without_values.begin(), sorted.scan.without_values.end());
  std::stable_sort(sorted.scan.stale.begin(), sorted.scan.stale.end());
  std::stable_sort(sorted.scan.not_read.begin(), sorted.scan.not_read.end());
  for (auto& [key, path] : sorted.pending) sorted.scan.pending.push_back(std::move(path));
  return std::move(sorted.scan);
}

}  // namespace

Ergebnis<RunScan> scan_run_folder(const fs::path& folder) { return scan_folder(folder, Names::Any); }

Ergebnis<RunScan> scan_store() { return scan_folder(store_dir(), uses_local_store() ? Names::RunIds : Names::Any); }

Ergebnis<std::vector<fs::path>> pending_runs() {
  QV_WERT(RunScan scan, scan_store());
  return std::move(scan.pending);
}

Ergebnis<std::vector<fs::path>> unreadable_runs() {
  QV_WERT(RunScan scan, scan_store());
  std::vector<fs::path> all = std::move(scan.unreadable);
  all.insert(all.end(), scan.without_values.begin(), scan.without_values.end());
  all.insert(all.end(), scan.not_read.begin(), scan.not_read.end());
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quorvalen
