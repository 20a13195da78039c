/*
 * Checks that open_watched_parent returns a handle only for the test process's own parent, and
 * refuses both the process itself and process 1.
 */
#include "fehlerbericht/waechter/watched_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quorvalen {
namespace {

TEST(WatchedProcess, OnlyTheParentCanBeWatched) {
  EXPECT_EQ(open_watched_parent(static_cast<std::uint32_t>(getpid())), nullptr);
  EXPECT_EQ(open_watched_parent(1), nullptr);
  EXPECT_NE(open_watched_parent(static_cast<std::uint32_t>(getppid())), nullptr);
}

}  // namespace
}  // namespace quorvalen
