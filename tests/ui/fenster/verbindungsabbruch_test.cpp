#include "ui/fenster/verbindungsabbruch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "bench/storage/test_folders.h"
#include "e2e/run_binary.h"
#include "fehlerbericht/guard_pipe.h"
#include "plattform/interrupt_signals.h"
#include "szenen_anzeige/xvfb_server.h"

// Last: its macros would hide names of the headers above.
#include <X11/Xlib.h>

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int returning_handler(Display*) { return 0; }

// Meets the broken connection on a thread of its own, as the scene presenter or a thread that
// lets the child window go would.
void sync_on_another_thread(Display* display) {
  std::thread([display] { XSync(display, False); }).detach();
}

// Each case in a child of its own, with its own X server, which it kills under a connection
// to it: the handlers end the process.
class DisplayLossHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XvfbServer().display().empty()) GTEST_SKIP() << "no Xvfb";
    folder_ = e2e::scratch_folder();
    ASSERT_EQ(pipe2(guard_, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    for (int end : guard_) {
      if (end >= 0) ::close(end);
    }
    e2e::remove_scratch_tree(folder_);
  }

  // In the child: its folders inside the scratch folder, a drive test folder, the guard pipe,
  // and a connection to the server, which is then gone.
  Display* lost_connection(XvfbServer& server) {
    ::setenv("LOCALAPPDATA", (folder_ / "store").c_str(), 1);
    ::setenv("TMPDIR", folder_.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    std::signal(SIGPIPE, SIG_IGN);  // as the program has it: a write to the dead server fails
    if (make_test_folder(test_folder().string()) != 0) std::_Exit(2);
    attach_guard_pipe(::dup(guard_[1]));
    XInitThreads();
    Display* display = XOpenDisplay(server.display().c_str());
    if (display == nullptr) std::_Exit(3);
    install_display_loss_handler();
    server.stop(SIGKILL);
    return display;
  }

  fs::path test_folder() const { return folder_ / "quorvalen_ssd_1_0"; }

  std::string guard_heard() {
    std::string heard;
    char buffer[256];
    for (ssize_t n; (n = ::read(guard_[0], buffer, sizeof buffer)) > 0;)
      heard.append(buffer, static_cast<std::size_t>(n));
    return heard;
  }

  fs::path folder_;
  int guard_[2] = {-1, -1};
};

TEST_F(DisplayLossHandler, EndsTheProcessAsAHangUpWhicheverThreadMeetsIt) {
  struct Case {
    const char* what;
    std::function<void(Display*)> meet;  // never returns when the handlers do their work
    int exit_code;
  };
  const Case cases[] = {
      {"nobody catches a hang-up: the process leaves as an interrupt that cannot wait",
       [](Display* d) { std::thread([d] { XSync(d, False); }).join(); }, 129},
      {"another handler took the process-wide place and returned: the connection's own handler",
       [](Display* d) {
         watch_display_connection(d);
         XSetIOErrorHandler(returning_handler);
         XSync(d, False);
       },
       129},
      {"a catcher gets the hang-up, and its run ends itself",
       [](Display* d) {
         static std::atomic<bool> stop{false};
         InterruptCatcher catcher(stop);
         sync_on_another_thread(d);
         std::_Exit(catcher.wait(20s) == SIGHUP && stop.load() ? 42 : 1);
       },
       42},
      {"a catcher gets the hang-up, but nothing ends the process",
       [](Display* d) {
         static std::atomic<bool> stop{false};
         InterruptCatcher catcher(stop);
         sync_on_another_thread(d);
         for (;;) ::pause();
       },
       129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          XvfbServer server;
          c.meet(lost_connection(server));
          std::_Exit(1);  // back from Xlib
        },
        ::testing::ExitedWithCode(c.exit_code), "");
    if (c.exit_code == 129) {
      EXPECT_FALSE(fs::exists(test_folder()));
      EXPECT_EQ(guard_heard(), "{\"t\":\"ende\"}\n");
    }
    fs::remove_all(test_folder());
    guard_heard();
  }
}

}  // namespace
}  // namespace quorvalen::ui
