// Reading a whole file whose folder others may fill: only a regular file is read, checked on the
// opened descriptor, and never more than a cap, so a FIFO, a device or a link to one carrying a
// file's name can neither block the program nor be read without end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "plattform/ergebnis.h"

namespace quorvalen {

enum class LastLink { Follow, Refuse };

// The whole file. Fails with "{path}: {reason}" when it cannot be opened or read, when it is no
// regular file (FIFO, device, folder, socket, or a kernel file whose read would wait) and when it
// holds more than max_bytes. Neither the open nor a read waits for a writer.
Ergebnis<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                        LastLink last_link = LastLink::Follow);

}  // namespace quorvalen
