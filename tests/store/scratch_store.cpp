/*
 * Implements the test helpers. ScratchStore makes a private temporary folder, points LOCALAPPDATA
 * at it and unsets QUORVALEN_RUNS, so code under test resolves its store inside that folder. The
 * whole tree is deleted when the object is destroyed. read_text and write_text move bytes
 * unchanged in binary mode, and sample_run builds a run with two results.
 */
#include "store/scratch_store.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util/ids.h"

namespace quorvalen::test_support {

namespace fs = std::filesystem;

fs::path fresh_folder(const char* prefix) {
  // mkdtemp rewrites the trailing six X characters in place, so the pattern must be a mutable
  // string whose data() is passed.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return fs::path(pattern);
}

// Both environment changes affect the whole process, and the destructor does not undo them.
ScratchStore::ScratchStore() : root_(fresh_folder("qv-store-")) {
  ::setenv("LOCALAPPDATA", root_.c_str(), 1);
  ::unsetenv("QUORVALEN_RUNS");
}

ScratchStore::~ScratchStore() {
  // Errors are ignored so the destructor never throws when something in the tree cannot be
  // removed.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string read_text(const fs::path& path) {
  // A file that cannot be opened yields empty text rather than an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

Run sample_run(const std::string& started_at) {
  // The latency result gets raw values but no median, unlike the scalar one.
  Run run = new_run_record(random_id(), random_id(), started_at);
  CoreResult scalar;
  scalar.core = "cpu_int_scalar_1t";
  scalar.unit = "ops_s";
  scalar.raw = {1.0e9, 1.25e9, 0.1, 3.0};
  scalar.median = 1.1e9;
  CoreResult latency;
  latency.core = "cpu_mem_lat_1t";
  latency.unit = "ns";
  latency.raw = {85.5, 1e-7, 123456789012345678.0};
  run.results = {scalar, latency};
  return run;
}

}  // namespace quorvalen::test_support
