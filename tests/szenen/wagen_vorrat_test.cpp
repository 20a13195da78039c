/*
 * Checks that WagenVorrat calls its builder once and hands every load the same shared result,
 * failures included. Only preload builds again, replacing the kept result.
 */
#include "szenen/lauf/wagen_vorrat.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

TEST(CarModelCache, OneBuildSharedByEveryCaller) {
  int builds = 0;
  WagenVorrat cache([&]() -> Ergebnis<WorldAssets> {
    ++builds;
    WorldAssets assets;
    assets.car_file_bytes = 1234;
    return assets;
  });
  auto first = cache.load();
  auto second = cache.load();
  ASSERT_TRUE(first.ok() && second.ok());
  // Compares the shared pointers, so both loads see one object.
  EXPECT_EQ(*first, *second);
  EXPECT_EQ((*first)->car_file_bytes, 1234u);
  EXPECT_EQ(builds, 1);

  // preload rebuilds even though a result is already kept.
  cache.preload();  // the window flow's early build replaces the slot
  EXPECT_EQ(builds, 2);
  auto third = cache.load();
  EXPECT_NE(*third, *first);
  EXPECT_EQ(builds, 2);
}

TEST(CarModelCache, FailureIsKeptLikeASuccess) {
  int builds = 0;
  WagenVorrat cache([&]() -> Ergebnis<WorldAssets> {
    ++builds;
    return fehler("die Wagendatei ist beschaedigt");
  });
  for (int i = 0; i < 3; ++i) {
    auto result = cache.load();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.fehler(), "die Wagendatei ist beschaedigt");
  }
  // A failed build is not retried by later loads.
  EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace quorvalen
