// The world assets every scene needs, built once per process and shared: the first caller
// builds them (or the window flow's preload thread does, ahead of the scenes). A failed build
// is kept like a success, so later callers get the same error without building again.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "plattform/ergebnis.h"
#include "plattform/poisonable_mutex.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

using WeltBau = std::function<Ergebnis<WorldAssets>()>;

class WagenVorrat {
 public:
  explicit WagenVorrat(WeltBau build) : build_(std::move(build)) {}

  // The stored assets or error; on first use builds without holding the lock and stores the
  // result, replacing what another thread stored meanwhile. A poisoned lock is bypassed: the
  // caller builds for itself.
  Ergebnis<std::shared_ptr<const WorldAssets>> load();

  // Builds and stores, replacing whatever the slot held (the window flow's preload thread).
  void preload();

 private:
  Ergebnis<std::shared_ptr<const WorldAssets>> build_once();
  void store(const Ergebnis<std::shared_ptr<const WorldAssets>>& result);

  WeltBau build_;
  PoisonableMutex lock_;
  // Not built, built, or failed with its text.
  std::variant<std::monostate, std::shared_ptr<const WorldAssets>, std::string> slot_;
};

// The process-wide cache over build_world_assets.
Ergebnis<std::shared_ptr<const WorldAssets>> load_car_model_cached();
void preload_car_model();

}  // namespace quorvalen
