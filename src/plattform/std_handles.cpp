/*
 * Classifies and repairs the standard handles, fds 0-2. The install helpers copy an opened
 * descriptor onto standard fds with dup2 and close the spare copy; reopen_console_handle fills one
 * closed fd, and the two start functions repoint all three.
 */
#include "plattform/std_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvalen {

std::atomic<bool> OUTPUT_REDIRECTED{false};

namespace {

// Standard handles must survive exec of our own children, so no O_CLOEXEC here.
void install_as(int opened, int fd) {
  // When the open landed on fd itself (the lowest free number), there is nothing to copy or close.
  if (opened < 0 || opened == fd) return;
  ::dup2(opened, fd);
  ::close(opened);
}

void install_on_all_three(int opened) {
  if (opened < 0) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if (opened != fd) ::dup2(opened, fd);
  }
  // An opened fd of 0-2 is one of the three and stays open. Example: fd 1 closed, open returns 1,
  // it is copied to 0 and 2 and kept.
  if (opened > 2) ::close(opened);
}

}  // namespace

std::string_view std_handle_kind_word(StdHandleKind kind) {
  switch (kind) {
    case StdHandleKind::None: return "keiner";
    case StdHandleKind::Console: return "Konsole";
    case StdHandleKind::File: return "Datei";
    case StdHandleKind::Pipe: return "Leitung";
    case StdHandleKind::Device: return "Geraet";
  }
  return "keiner";
}

StdHandleKind std_handle_kind(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return StdHandleKind::None;
  // Tested before S_ISCHR because a terminal is a character device too.
  if (::isatty(fd)) return StdHandleKind::Console;
  if (S_ISCHR(info.st_mode)) return StdHandleKind::Device;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return StdHandleKind::Pipe;
  return StdHandleKind::File;
}

bool caller_terminal_available() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void reopen_console_handle(int fd) {
  // F_GETFD fails only when fd is not open; an open handle is left as it is.
  if (::fcntl(fd, F_GETFD) != -1) return;
  int opened = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (opened < 0) opened = ::open("/dev/null", O_RDWR);
  install_as(opened, fd);
}

void point_std_handles_at_null() { install_on_all_three(::open("/dev/null", O_RDWR)); }

void attach_terminal_to_std_handles() { install_on_all_three(::open("/dev/tty", O_RDWR | O_NOCTTY)); }

}  // namespace quorvalen
