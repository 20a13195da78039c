/*
 * Tests the store scan, which reads each lower-case .json entry of a folder and files its path
 * into one of five lists: pending runs, unreadable files, runs without values, stale runs with a
 * reason, and entries that are no regular file. scan_run_folder works on any folder. scan_store
 * applies it to the local store but keeps only names that are run ids. pending_runs and
 * unreadable_runs are views of that same scan. run_text builds a minimal current run with one
 * result and appends extra members before its closing brace.
 */
#include "store/run_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/scratch_store.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchStore;

// extra is placed inside the object, so it must begin with a comma; run_text("") alone is the
// smallest pending run.
std::string run_text(const std::string& extra) {
  return R"({"bench_version": 23, "schema_version": 13, "results": [{"core": "c"}])" + extra + "}";
}

// Pending runs are ordered by their started_at text, an empty string first, with ties broken by
// name. Runs whose started_at is absent or not a string follow them in name order. Every other
// list is ordered by name.
TEST(ScanRunFolder, SortsEveryJsonFileIntoPendingUnreadableOrStale) {
  ScratchStore store;
  const fs::path s = store.root();
  // bench_version 22 makes a run stale, and it is reported before a schema mismatch. Text or -1 in
  // that field leaves the run pending. A schema_version of 13.0 or none at all, or results that
  // are not a non-empty array, put a run among those without values.
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"late.json", run_text(R"(, "started_at": "2025-01-02T10:00:00Z")")},
      {"early.json", run_text(R"(, "started_at": "2025-01-01T23:59:00Z")")},
      {"b-same.json", run_text(R"(, "started_at": "2025-01-01T23:59:00Z")")},
      {"nostart.json", run_text("")},
      {"numstart.json", run_text(R"(, "started_at": 5)")},
      {"emptystart.json", run_text(R"(, "started_at": "")")},
      {"textversion.json", R"({"bench_version": "x", "schema_version": 13, "results": [1]})"},
      {"old.json", R"({"bench_version": 22, "schema_version": 12, "results": [1]})"},
      {"oldschema.json", R"({"bench_version": 23, "schema_version": 12})"},
      {"noresults.json", R"({"bench_version": 23, "schema_version": 13, "results": []})"},
      {"noschema.json", R"({"bench_version": 23, "results": [1]})"},
      {"empty.json", "{}"},
      {"array.json", "[1]"},
      {"broken.json", "{"},
      {"latin1.json", "{\"started_at\": \"\xe4\"}"},
      // Last of equal keys, as in the tree of the file.
      {"dupstart.json", run_text(R"(, "started_at": "2026-01-01T00:00:00Z", "started_at": "2024-12-31T00:00:00Z")")},
      {"dupbench.json", R"({"bench_version": 22, "schema_version": 13, "results": [1], "bench_version": 23})"},
      {"dupschema.json", R"({"bench_version": 23, "schema_version": 13, "results": [1], "schema_version": 12})"},
      {"fullagain.json", R"({"bench_version": 23, "schema_version": 13, "results": [], "results": [1]})"},
      {"emptyagain.json", R"({"bench_version": 23, "schema_version": 13, "results": [1], "results": []})"},
      {"negbench.json", R"({"bench_version": -1, "schema_version": 13, "results": [1]})"},
      {"floatschema.json", R"({"bench_version": 23, "schema_version": 13.0, "results": [1]})"},
      {"noresultskey.json", R"({"bench_version": 23, "schema_version": 13})"},
      {"resultsobject.json", R"({"bench_version": 23, "schema_version": 13, "results": {"a": 1}})"},
      // Faults in members the scan does not need, and after the object.
      {"deepok.json", run_text(", \"x\": " + std::string(126, '[') + std::string(126, ']'))},
      {"deep.json", run_text(", \"x\": " + std::string(127, '[') + std::string(127, ']'))},
      {"skippedbroken.json", run_text(R"(, "x": [1, 2,])")},
      {"overflow.json", R"({"bench_version": 23, "schema_version": 13, "results": [1, 1e999]})"},
      {"surrogate.json", run_text(", \"x\": \"\xED\xA0\x80\"")},
      {"latin1key.json", run_text(", \"\xE4\": 1")},
      {"latin1outside.json", run_text("") + "\xA0"},
      {"trailing.json", run_text("") + " {}"},
      {"X.JSON", run_text("")},
      {".json", run_text("")},
      {"X.token", "T"},
      {"X.reason.txt", "r"},
  };
  for (const auto& f : files) test_support::write_text(s / f.name, f.text);
  // Entries that carry a run file's name but are no file to read.
  fs::create_directory(s / "folder.json");
  // The FIFO, the folder and both links carry a run file's name, but none is a regular file that
  // can be read, so they belong in not_read.
  ASSERT_EQ(::mkfifo((s / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", s / "zero.json");
  fs::create_symlink(s / "missing", s / "dangling.json");

  // X.JSON (upper-case extension), .json (a stem with no extension) and the .token and .txt files
  // appear in no list.
  auto scan = scan_run_folder(s);
  ASSERT_TRUE(scan.ok()) << scan.fehler();
  // dupstart comes before b-same because the last of its two started_at values, 2024-12-31, is the
  // one used. b-same and early share a timestamp and so fall back to name order.
  EXPECT_EQ(scan->pending, (std::vector<fs::path>{s / "emptystart.json", s / "dupstart.json", s / "b-same.json",
                                                  s / "early.json", s / "late.json", s / "deepok.json",
                                                  s / "dupbench.json", s / "fullagain.json", s / "negbench.json",
                                                  s / "nostart.json", s / "numstart.json", s / "textversion.json"}));
  // An empty object counts as unreadable, not as a run without values. The whole file must parse:
  // 126 arrays nested inside the run object pass, 127 fail, and 1e999 fails as out of range.
  EXPECT_EQ(
      scan->unreadable,
      (std::vector<fs::path>{s / "array.json", s / "broken.json", s / "deep.json", s / "empty.json", s / "latin1.json",
                             s / "latin1key.json", s / "latin1outside.json", s / "overflow.json",
                             s / "skippedbroken.json", s / "surrogate.json", s / "trailing.json"}));
  // emptyagain's later empty results array replaces its first one, and 13.0 is not accepted as an
  // integer schema_version.
  EXPECT_EQ(scan->without_values,
            (std::vector<fs::path>{s / "emptyagain.json", s / "floatschema.json", s / "noresults.json",
                                   s / "noresultskey.json", s / "noschema.json", s / "resultsobject.json"}));
  using Stale = std::pair<fs::path, std::string>;
  // old.json differs in both versions but only bench_version is named, so that version is checked
  // first. oldschema has no results yet is stale, so versions are judged before values.
  EXPECT_EQ(scan->stale, (std::vector<Stale>{{s / "dupschema.json", "schema_version 12, dieser Bau ist 13"},
                                             {s / "old.json", "bench_version 22, dieser Bau ist 23"},
                                             {s / "oldschema.json", "schema_version 12, dieser Bau ist 13"}}));
  // Entries are listed here whatever they point to: a missing target, a pipe, a folder or a
  // device.
  EXPECT_EQ(scan->not_read,
            (std::vector<fs::path>{s / "dangling.json", s / "fifo.json", s / "folder.json", s / "zero.json"}));
}

// The local store lists only what it wrote, named by run id; the runs folder lists everything.
TEST(ScanStore, TheLocalStoreListsOnlyFilesNamedLikeItsRuns) {
  ScratchStore store;
  const fs::path s = store.store();
  const std::string id = "0123456789ABCDEFGHJKMNPQRS";
  fs::create_directories(s);
  // Each kind of entry appears twice, once under a run-id name and once under another name. Only
  // the run-id names may show up in any list.
  for (const std::string& name : {id, std::string("mine")})
    test_support::write_text(s / (name + ".json"), run_text(""));
  for (const std::string& name : {"1123456789ABCDEFGHJKMNPQRS", "notes"})
    test_support::write_text(s / (name + ".json"), "{");
  ASSERT_EQ(::mkfifo((s / "2123456789ABCDEFGHJKMNPQRS.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((s / "pipe.json").c_str(), 0600), 0);

  auto scan = scan_store();
  ASSERT_TRUE(scan.ok()) << scan.fehler();
  EXPECT_EQ(scan->pending, (std::vector<fs::path>{s / (id + ".json")}));
  EXPECT_EQ(scan->unreadable, (std::vector<fs::path>{s / "1123456789ABCDEFGHJKMNPQRS.json"}));
  EXPECT_EQ(scan->not_read, (std::vector<fs::path>{s / "2123456789ABCDEFGHJKMNPQRS.json"}));
  // pending_runs equals scan->pending. unreadable_runs joins the unreadable and not_read lists,
  // here the broken file and the FIFO.
  EXPECT_EQ(pending_runs().wert(), scan->pending);
  EXPECT_EQ(unreadable_runs().wert(),
            (std::vector<fs::path>{s / "1123456789ABCDEFGHJKMNPQRS.json", s / "2123456789ABCDEFGHJKMNPQRS.json"}));
}

// A folder that does not exist reads as an empty store, not as an error.
TEST(ScanRunFolder, GivesNothingForAMissingFolder) {
  auto scan = scan_run_folder("/nonexistent/quorvalen/store");
  ASSERT_TRUE(scan.ok());
  EXPECT_TRUE(scan->pending.empty() && scan->unreadable.empty() && scan->without_values.empty() &&
              scan->stale.empty() && scan->not_read.empty());
}

}  // namespace
}  // namespace quorvalen
