// A private X server for one test: Xvfb on a display number it picks itself, stopped at the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quorvalen {

class XvfbServer {
 public:
  // screen: width x height x depth.
  explicit XvfbServer(const std::string& screen = "1280x720x24") {
    int rohr[2];
    if (pipe(rohr) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(rohr[0]);
      const std::string fd = std::to_string(rohr[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(rohr[1]);
    // Xvfb writes the display number once it accepts connections.
    char puffer[32] = {};
    std::size_t gelesen = 0;
    while (gelesen < sizeof(puffer) - 1) {
      const ssize_t n = read(rohr[0], puffer + gelesen, sizeof(puffer) - 1 - gelesen);
      if (n <= 0) break;
      gelesen += static_cast<std::size_t>(n);
      if (puffer[gelesen - 1] == '\n') break;
    }
    close(rohr[0]);
    if (gelesen > 1) display_ = ":" + std::string(puffer, gelesen - 1);
  }
  ~XvfbServer() { stop(SIGTERM); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

  // Ends the server with the signal and waits until it has gone; its clients lose their
  // connection as in a logout or a crash of the server (SIGKILL).
  void stop(int signal_number) {
    if (pid_ <= 0) return;
    kill(pid_, signal_number);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace quorvalen
