// The test file of one drive: a file without a name in its own test folder, so that nothing of
// it can outlive the process, however the process ends. Every handle of the kernels reopens it
// through the one handle that keeps it.
#pragma once

#include <cstdint>
#include <string>

#include "bench/storage/file_handle.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

inline constexpr std::uint64_t TEST_FILE_1G = 1073741824;
inline constexpr std::uint64_t TEST_FILE_256M = 268435456;
inline constexpr std::uint64_t TEST_FILE_64M = 67108864;

struct TestFile {
  FileHandle anchor;   // the handle that keeps the file; it goes with the last handle
  std::string folder;  // the test folder
  std::uint64_t size = 0;

  // The name every further handle is opened by: "/proc/self/fd/<anchor>".
  std::string open_path() const;
};

// A new file without a name in `folder`, open for reading and writing: O_TMPFILE where the
// file system offers it, else `fallback_name` created (never through a link) and unlinked at
// once.
Ergebnis<FileHandle> create_nameless_file(const std::string& folder, const std::string& fallback_name);

// Creates the test file of `size` bytes of 0x5A in `folder` and flushes it to the device.
// Gives up as soon as a stop is requested.
Ergebnis<TestFile> create_test_file(const std::string& folder, std::uint64_t size);

// Words for the file-system features that make the kernels measure the file system instead of
// the drive: "komprimiert", "verschluesselt", both joined by " und ", or empty.
std::string compression_or_encryption(const TestFile& file);

// Closes the file, which the system then frees, and removes the (empty) test folder; failures
// are ignored.
void release_test_file(TestFile& file);

}  // namespace quorvalen
