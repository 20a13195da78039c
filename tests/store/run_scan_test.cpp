#include "store/run_scan.h"

#include <gtest/gtest.h>

#include "store/scratch_store.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchStore;

std::string run_text(const std::string& extra) {
  return R"({"bench_version": 23, "schema_version": 13, "results": [{"core": "c"}])" + extra + "}";
}

TEST(ScanRunFolder, SortsEveryJsonFileIntoPendingUnreadableOrStale) {
  ScratchStore store;
  const fs::path s = store.root();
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
      {"X.JSON", run_text("")},
      {".json", run_text("")},
      {"X.token", "T"},
      {"X.reason.txt", "r"},
  };
  for (const auto& f : files) test_support::write_text(s / f.name, f.text);
  fs::create_directory(s / "folder.json");

  auto scan = scan_run_folder(s);
  ASSERT_TRUE(scan.ok()) << scan.fehler();
  EXPECT_EQ(scan->pending,
            (std::vector<fs::path>{s / "emptystart.json", s / "b-same.json", s / "early.json", s / "late.json",
                                   s / "nostart.json", s / "numstart.json", s / "textversion.json"}));
  EXPECT_EQ(scan->unreadable,
            (std::vector<fs::path>{s / "array.json", s / "broken.json", s / "empty.json", s / "latin1.json"}));
  EXPECT_EQ(scan->without_values, (std::vector<fs::path>{s / "noresults.json", s / "noschema.json"}));
  using Stale = std::pair<fs::path, std::string>;
  EXPECT_EQ(scan->stale, (std::vector<Stale>{{s / "old.json", "bench_version 22, dieser Bau ist 23"},
                                             {s / "oldschema.json", "schema_version 12, dieser Bau ist 13"}}));
}

TEST(ScanRunFolder, GivesNothingForAMissingFolder) {
  auto scan = scan_run_folder("/nonexistent/quorvalen/store");
  ASSERT_TRUE(scan.ok());
  EXPECT_TRUE(scan->pending.empty() && scan->unreadable.empty() && scan->without_values.empty() && scan->stale.empty());
}

}  // namespace
}  // namespace quorvalen
