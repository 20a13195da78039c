/*
 * Keeps a mutex-guarded list of this process's test folders: make_test_folder creates and records
 * one, remove_test_folder removes and forgets one, and remove_test_folders_now empties every
 * recorded folder and sets a flag so later creations fail with ECANCELED.
 */
#include "bench/storage/test_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "bench/storage/stale_test_files.h"

namespace quorvalen {
namespace {

std::mutex folders_lock;
std::vector<std::string> folders;
bool closed = false;

}  // namespace

int make_test_folder(const std::string& path) {
  std::lock_guard guard(folders_lock);
  if (closed) return ECANCELED;
  if (::mkdir(path.c_str(), 0700) != 0) return errno;
  folders.push_back(path);
  return 0;
}

void remove_test_folder(const std::string& path) {
  std::lock_guard guard(folders_lock);
  ::rmdir(path.c_str());
  folders.erase(std::remove(folders.begin(), folders.end(), path), folders.end());
}

void remove_test_folders_now() {
  std::lock_guard guard(folders_lock);
  closed = true;
  for (const std::string& path : folders) remove_tree(path);
  folders.clear();
}

}  // namespace quorvalen
