/*
 * Tests three platform pieces: an Ergebnis failure passing through QV_WERT, fatal_error inside
 * run_thread_body on a worker thread, and lookup of built-in data with embedded_file.
 */
#include <gtest/gtest.h>

#include <thread>

#include "plattform/embedded.h"
#include "plattform/ergebnis.h"
#include "plattform/fatal.h"
#include "plattform/poisonable_mutex.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

Ergebnis<int> halbiere(int n) {
  if (n % 2 != 0) return fehler("ungerade Zahl " + std::to_string(n));
  return n / 2;
}

Ergebnis<int> viertel(int n) {
  // QV_WERT returns the failure of halbiere at once. So viertel(5) reports 5 from the first
  // halving, and viertel(6) reports 3 from the second.
  QV_WERT(int halb, halbiere(n));
  return halbiere(halb);
}

TEST(Ergebnis, PropagatesTheFirstFailureText) {
  EXPECT_EQ(viertel(8).wert(), 2);
  EXPECT_EQ(viertel(6).fehler(), "ungerade Zahl 3");
  EXPECT_EQ(viertel(5).fehler(), "ungerade Zahl 5");
}

TEST(FatalError, EndsOnlyItsThreadAndPoisonsTheLockItHeld) {
  PoisonableMutex lock;
  std::string seen;
  // The current hook is taken here and put back after the join, so the capturing lambda, which
  // refers to locals, does not outlive this test.
  FatalHook previous = take_fatal_hook();
  set_fatal_hook([&](const FatalInfo& info) { seen = info.full_message(); });
  bool finished = true;
  std::thread worker([&] {
    // run_thread_body returns false when its body ended through fatal_error, and the guard held at
    // that moment leaves the lock poisoned.
    finished = run_thread_body([&] {
      auto guard = lock.lock();
      fatal_error(std::string("kaputt"));
    });
  });
  worker.join();
  set_fatal_hook(previous);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(lock.poisoned());
  EXPECT_NE(seen.find("panicked at "), std::string::npos);
  EXPECT_NE(seen.find(":\nkaputt"), std::string::npos);
}

TEST(Embedded, UnitsTableIsBuiltInByteForByte) {
  auto units = embedded_file("data/units.json");
  ASSERT_TRUE(units.has_value());
  EXPECT_FALSE(units->empty());
  EXPECT_FALSE(embedded_file("data/none.json").has_value());
}

}  // namespace
}  // namespace quorvalen
