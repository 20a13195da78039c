// The test file of one drive: created in its own test folder, removed when the drive is done
// and, through the delete-on-close handle, also when the process ends however it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/storage/file_handle.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

inline constexpr std::uint64_t TEST_FILE_1G = 1073741824;
inline constexpr std::uint64_t TEST_FILE_256M = 268435456;
inline constexpr std::uint64_t TEST_FILE_64M = 67108864;

struct TestFile {
  std::optional<FileHandle> delete_on_close;
  std::string path;    // the test folder joined with "testdatei.bin"
  std::string folder;  // the test folder
  std::uint64_t size = 0;

  // The name every further handle is opened by: once the file has been unlinked it is only
  // reachable through the delete-on-close handle.
  std::string open_path() const;
};

// Creates "testdatei.bin" of `size` bytes of 0x5A in `folder` (new, never through a link) and
// flushes it to the device.
Ergebnis<TestFile> create_test_file(const std::string& folder, std::uint64_t size);

// Keeps one handle open and unlinks the name, so the system frees the file when that handle
// closes. Returns false (and changes nothing) when the handle cannot be had.
bool arm_delete_on_close(TestFile& file);

// Words for the file-system features that make the kernels measure the file system instead of
// the drive: "komprimiert", "verschluesselt", both joined by " und ", or empty.
std::string compression_or_encryption(const TestFile& file);

// Closes the handle, deletes the file and removes the (then empty) folder; failures are ignored.
void release_test_file(TestFile& file);

}  // namespace quorvalen
