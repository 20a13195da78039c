/*
 * Sorts the "*.json" entries of a store folder into lists: runs that can be sent, unreadable
 * files, objects without values, stale runs of another bench or schema version, and entries that
 * could not be read. scan_folder lists the folder with readdir and stats each entry; classify then
 * reads each candidate's top-level members through visit_top_members into a RunHeader and picks
 * its list. Pending runs carry their started_at text as a sort key until the end, when the keys
 * are dropped; every other list is sorted by path. scan_store chooses the folder and the name
 * rule, and pending_runs and unreadable_runs each return parts of one scan.
 */
#include "store/run_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "json/text_reader.h"
#include "json/top_members.h"
#include "run_record/run.h"
#include "store/run_files.h"
#include "store/store_files.h"
#include "store/store_folders.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Sorts after every real time text.
constexpr const char* MISSING_START = "9999";

// True for "a.json"; false for ".json" (the dot is at 0), "a.jsonx" and "a.json.part", because
// everything after the last dot must equal "json".
bool has_json_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

// What the scan needs of a run file, each as the last of equal keys gives it.
struct RunHeader {
  bool has_members = false;
  // A later duplicate key overwrites an earlier one, and a value that is no unsigned integer
  // resets the field to nullopt.
  std::optional<std::uint64_t> bench_version;
  std::optional<std::uint64_t> schema_version;
  bool has_results = false;  // a non-empty array
  std::optional<std::string> started_at;
};

// Only a number the reader reports as Unsigned gives a value; a negative or fractional number
// gives nullopt after being read. Any other token is skipped, so the reader stays in step for the
// next member.
std::optional<std::uint64_t> non_negative_integer(JsonTextReader& reader) {
  if (reader.peek() != JsonToken::Number) {
    reader.skip_value();
    return std::nullopt;
  }
  const JsonNumber number = reader.read_number();
  if (number.kind != JsonNumber::Kind::Unsigned) return std::nullopt;
  return number.u;
}

// Skips the value; true when it was an array with at least one element.
bool non_empty_array(JsonTextReader& reader) {
  if (reader.peek() != JsonToken::Array) {
    reader.skip_value();
    return false;
  }
  reader.begin_array();
  // An empty array returns false here without skipping any element.
  if (!reader.next_element()) return false;
  do {
    reader.skip_value();
  } while (reader.next_element());
  return true;
}

void read_header_member(const std::string& key, JsonTextReader& reader, RunHeader& header) {
  // Any member marks the object, so "{}" ends up unreadable in classify.
  header.has_members = true;
  if (key == "bench_version") {
    header.bench_version = non_negative_integer(reader);
  } else if (key == "schema_version") {
    header.schema_version = non_negative_integer(reader);
  } else if (key == "results") {
    header.has_results = non_empty_array(reader);
  } else if (key == "started_at") {
    header.started_at = read_string_or_skip(reader);
  } else {
    reader.skip_value();
  }
}

// Pending runs are held with their started_at key until the final sort; the other lists go
// straight into scan.
struct Sorted {
  std::vector<std::pair<std::string, fs::path>> pending;
  RunScan scan;
};

struct Candidate {
  fs::path path;
  std::uint64_t size = 0;
};

// The checks run in a fixed order: size, read, object, bench_version, schema_version, values. A
// stale run is therefore stale even without results, and a missing bench_version passes. Example:
// matching versions with "results": [1] and no started_at gets the key "9999" and sorts after
// every dated run.
void classify(const Candidate& candidate, Sorted& sorted) {
  const fs::path& path = candidate.path;
  // The size comes from stat, so an oversized file is counted unreadable without being read.
  if (candidate.size > STORE_FILE_LIMIT) {
    sorted.scan.unreadable.push_back(path);
    return;
  }
  auto bytes = read_whole_file(path);
  // A read that fails, including one past STORE_FILE_LIMIT because the file grew after stat, goes
  // to not_read.
  if (!bytes) {
    sorted.scan.not_read.push_back(path);
    return;
  }
  // Only these members are read, the rest is checked and skipped: a file at the cap may hold
  // millions of values. The reader refuses ill-formed UTF-8 anywhere in the text.
  RunHeader run;
  const auto top = visit_top_members(
      *bytes, [&run](const std::string& key, JsonTextReader& reader) { read_header_member(key, reader, run); });
  // A parse failure, a top-level value that is no object, and an object without members are all
  // unreadable.
  if (!top || top.value() != JsonToken::Object || !run.has_members) {
    sorted.scan.unreadable.push_back(path);
    return;
  }
  if (run.bench_version && *run.bench_version != BENCH_VERSION) {
    sorted.scan.stale.emplace_back(path, "bench_version " + std::to_string(*run.bench_version) + ", dieser Bau ist " +
                                             std::to_string(BENCH_VERSION));
    return;
  }
  if (run.schema_version && *run.schema_version != SCHEMA_VERSION) {
    sorted.scan.stale.emplace_back(path, "schema_version " + std::to_string(*run.schema_version) + ", dieser Bau ist " +
                                             std::to_string(SCHEMA_VERSION));
    return;
  }
  // schema_version must be present (it already equals SCHEMA_VERSION here) and results non-empty.
  if (run.schema_version && run.has_results) {
    sorted.pending.emplace_back(run.started_at.value_or(MISSING_START), path);
    return;
  }
  sorted.scan.without_values.push_back(path);
}

enum class Names { Any, RunIds };

Ergebnis<RunScan> scan_folder(const fs::path& folder, Names names) {
  // A missing folder passes check_store_folder and then fails stat below, giving an empty scan; a
  // link or a foreign folder fails the whole scan.
  QV_VERSUCHE(check_store_folder(folder));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return RunScan{};
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return io_error(folder, errno);
  std::vector<Candidate> candidates;
  std::vector<fs::path> no_files;
  while (true) {
    // readdir returns null both at the end and on an error; only a non-zero errno set during this
    // call tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      const int error = errno;
      ::closedir(listing);
      if (error != 0) return io_error(folder, error);
      break;
    }
    const fs::path path = folder / entry->d_name;
    // "." and ".." never pass has_json_extension.
    if (!has_json_extension(path.filename().string()) || (names == Names::RunIds && !named_like_a_run(path))) continue;
    struct stat file {};
    // stat follows links, so a link to a regular file is a candidate while a dangling link, a
    // folder or a FIFO goes to not_read unopened.
    if (::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      candidates.push_back({path, static_cast<std::uint64_t>(file.st_size)});
    } else {
      no_files.push_back(path);
    }
  }
  Sorted sorted;
  // Entries that are no files come first; classify appends read failures, and the sort below
  // orders them together.
  sorted.scan.not_read = std::move(no_files);
  for (const Candidate& candidate : candidates) classify(candidate, sorted);
  // Pairs compare by started_at text, then by path.
  std::stable_sort(sorted.pending.begin(), sorted.pending.end());
  std::stable_sort(sorted.scan.unreadable.begin(), sorted.scan.unreadable.end());
  std::stable_sort(sorted.scan.without_values.begin(), sorted.scan.without_values.end());
  std::stable_sort(sorted.scan.stale.begin(), sorted.scan.stale.end());
  std::stable_sort(sorted.scan.not_read.begin(), sorted.scan.not_read.end());
  // The keys are dropped here, leaving paths in time order.
  for (auto& [key, path] : sorted.pending) sorted.scan.pending.push_back(std::move(path));
  return std::move(sorted.scan);
}

}  // namespace

Ergebnis<RunScan> scan_run_folder(const fs::path& folder) { return scan_folder(folder, Names::Any); }

// In the local store only names accepted by named_like_a_run count; in the runs folder every
// "*.json" does.
Ergebnis<RunScan> scan_store() { return scan_folder(store_dir(), uses_local_store() ? Names::RunIds : Names::Any); }

Ergebnis<std::vector<fs::path>> pending_runs() {
  QV_WERT(RunScan scan, scan_store());
  return std::move(scan.pending);
}

// Stale runs are not part of this list. The three lists are merged and sorted again, so the result
// is ordered by path across all of them.
Ergebnis<std::vector<fs::path>> unreadable_runs() {
  QV_WERT(RunScan scan, scan_store());
  std::vector<fs::path> all = std::move(scan.unreadable);
  all.insert(all.end(), scan.without_values.begin(), scan.without_values.end());
  all.insert(all.end(), scan.not_read.begin(), scan.not_read.end());
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace quorvalen
