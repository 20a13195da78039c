// Test support: a scratch run store per test, file helpers and a small finished run.
#pragma once

#include <filesystem>
#include <string>

#include "run_record/run.h"

namespace quorvalen::test_support {

// A fresh private folder; LOCALAPPDATA points at it and QUORVALEN_RUNS is cleared, so
// store_dir() is "<root>/Quorvalen". Removed at the end.
class ScratchStore {
 public:
  ScratchStore();
  ~ScratchStore();
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path store() const { return root_ / "Quorvalen"; }

 private:
  std::filesystem::path root_;
};

// A fresh folder named prefix + random letters in the system's temporary folder.
std::filesystem::path fresh_folder(const char* prefix);

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

// Two measured kernels with raw values in several number forms.
Run sample_run(const std::string& started_at = "2026-12-14T06:00:00Z");

}  // namespace quorvalen::test_support
