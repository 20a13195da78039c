/*
 * Creates a drive's nameless test file, fills it with 1 MiB pieces, flushes it and returns it as a
 * TestFile whose open_path reaches it again through /proc/self/fd. create_test_file relies on
 * create_nameless_file for the file itself; release_test_file closes the anchor and then removes
 * the test folder, which the nameless file has left empty.
 */
#include "bench/storage/test_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bench/stop_flag.h"
#include "bench/storage/io_workers.h"
#include "bench/storage/test_folders.h"

namespace quorvalen {

std::string TestFile::open_path() const { return "/proc/self/fd/" + std::to_string(anchor.fd()); }

Ergebnis<FileHandle> create_nameless_file(const std::string& folder, const std::string& fallback_name) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return FileHandle(fd);
  // File systems without O_TMPFILE answer one of these; then the name lives for one call.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fehler(system_error_text(errno));
  const std::string path = folder + "/" + fallback_name;
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fehler(system_error_text(errno));
  FileHandle handle(fd);
  // A failed unlink is reported as an error, because a file that keeps its name could outlive the
  // process.
  if (::unlink(path.c_str()) != 0) return fehler(system_error_text(errno));
  return handle;
}

Ergebnis<TestFile> create_test_file(const std::string& folder, std::uint64_t size) {
  QV_WERT(FileHandle handle, create_nameless_file(folder, "testdatei.bin"));
  const int fd = handle.fd();
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) return fehler(system_error_text(errno));
  const std::string piece(MIB, '\x5A');
  for (std::uint64_t offset = 0; offset < size;) {
    // A gigabyte takes seconds to write: a stop must not wait for it.
    if (STOP_REQUESTED.load()) return fehler("angehalten");
    // Example: a size of 1.5 MiB gives a 1 MiB write, then a 0.5 MiB write at offset 1 MiB.
    std::uint64_t length = std::min<std::uint64_t>(MIB, size - offset);
    TransferResult written = write_at(fd, piece.data(), length, offset);
    // A write of zero bytes counts as EIO; otherwise the offset would not advance and the loop
    // would never end.
    if (!written.ok() || written.bytes == 0) return fehler(system_error_text(written.ok() ? EIO : written.error));
    offset += static_cast<std::uint64_t>(written.bytes);
  }
  if (fsync(fd) != 0) return fehler(system_error_text(errno));
  // The data is on the device now; the cached copy would only crowd out other memory.
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  TestFile file;
  file.anchor = std::move(handle);
  file.folder = folder;
  file.size = size;
  return file;
}

std::string compression_or_encryption(const TestFile& file) {
  struct statx info;
  if (statx(file.anchor.fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &info) != 0) return "";
  // An attribute counts only when the mask says the file system reports it; a set bit outside the
  // mask is ignored.
  bool compressed = (info.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (info.stx_attributes & STATX_ATTR_COMPRESSED);
  bool encrypted = (info.stx_attributes_mask & STATX_ATTR_ENCRYPTED) && (info.stx_attributes & STATX_ATTR_ENCRYPTED);
  if (compressed && encrypted) return "komprimiert und verschluesselt";
  if (compressed) return "komprimiert";
  if (encrypted) return "verschluesselt";
  return "";
}

void release_test_file(TestFile& file) {
  file.anchor.close();
  if (!file.folder.empty()) remove_test_folder(file.folder);
}

}  // namespace quorvalen
