// A whole console run under an address-space limit (ulimit -v) too small for a graphics device:
// the software driver would crash inside the library, so the card is refused with its reason
// in the record; the rest of the run is measured and saved, with no crash and no fault report.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/stored_run.h"
#include "upload/fake_server.h"

namespace quorvalen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string REFUSED =
    "der Treiber gibt kein Geraet her: der Prozess darf nur 1907 MB Adressraum belegen (ulimit -v), ein Geraet der "
    "GPU-Schnittstelle braucht mindestens 3072 MB";

class AddressSpaceLimit : public GuardedRunTest {};

TEST_F(AddressSpaceLimit, ARunBelowWhatADeviceNeedsIsSavedWithTheCardsFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limit for themselves";
#endif
  Launch run{.args = {},
             .env = {{"LOCALAPPDATA", home_.string()},
                     {"HOME", home_.string()},
                     {"TMPDIR", (home_ / "tmp").string()},
                     {"QUORVALEN_TEST_SOFTWARE_GPU", "1"},
                     {"QUORVALEN_TEST_MESSDAUER_MS", "20"},
                     {"QUORVALEN_TEST_SERVER_BASE", test_support::unused_loopback_base()}},
             .unset = {"QUORVALEN_RUNS", "QUORVALEN_MODUS_ZEIGEN", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "DISPLAY",
                       "WAYLAND_DISPLAY"},
             .wrapper = {"prlimit", "--as=2000000000", "--"}};
  const Started started = run_binary(run);
  EXPECT_TRUE(wait_for_leftovers(std::chrono::seconds(60)).has_value()) << "the run's guard is still there";
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_NE(started.out.find(" faellt aus (vulkan): " + REFUSED), std::string::npos) << started.out;
  EXPECT_NE(started.out.find("Der Lauf wartet in ~/Quorvalen"), std::string::npos) << started.out;

  const fs::path store = home_ / "Quorvalen";
  EXPECT_FALSE(fs::exists(store / "reports") && !fs::is_empty(store / "reports")) << "a fault report was filed";
  const std::optional<quorvalen::Run> saved = stored_run(store);
  ASSERT_TRUE(saved.has_value()) << "no run waits in the store";
  ASSERT_TRUE(saved->diagnostics.has_value());
  EXPECT_EQ(saved->diagnostics->gpu_failed, std::vector<std::string>{REFUSED});
  EXPECT_FALSE(saved->results.empty()) << "the processor and drive parts are measured";
}

}  // namespace
}  // namespace quorvalen::e2e
