// The drive test folders of this process, noted while they exist, so that a process that ends
// on an interrupt can remove them from any thread.
#pragma once

#include <string>

namespace quorvalen {

// Creates the folder (mode 0700; it must not exist yet) and notes it. 0, or the errno.
int make_test_folder(const std::string& path);

// Removes the (empty) folder and forgets it; a failure is ignored.
void remove_test_folder(const std::string& path);

// Removes every noted folder with whatever is in it, never through a link, and refuses new
// folders from then on: the process is about to end.
void remove_test_folders_now();

}  // namespace quorvalen
