/*
 * Keeps one lazily built set of world assets per process behind a poisonable mutex. load reads a
 * three-state slot, builds outside the lock when the slot is empty, and stores success or error
 * text alike; preload builds and overwrites the slot.
 */
#include "szenen/lauf/wagen_vorrat.h"

namespace quorvalen {
namespace {

WagenVorrat& process_cache() {
  // Being a function-local static, it is constructed once on the first call, even when threads
  // race to it.
  static WagenVorrat cache(build_world_assets);  // lives to the end of the process
  return cache;
}

}  // namespace

Ergebnis<std::shared_ptr<const WorldAssets>> WagenVorrat::build_once() {
  Ergebnis<WorldAssets> built = build_();
  // A failed build passes its error on unchanged and is not wrapped.
  if (!built.ok()) return built.fehler_wert();
  return std::shared_ptr<const WorldAssets>(std::make_shared<WorldAssets>(std::move(built).wert()));
}

Ergebnis<std::shared_ptr<const WorldAssets>> WagenVorrat::load() {
  {
    auto guard = lock_.lock();
    // A poisoned lock skips the slot entirely, so the result built here is returned but never
    // cached.
    if (guard.poisoned()) return build_once();
    if (auto* assets = std::get_if<std::shared_ptr<const WorldAssets>>(&slot_)) return *assets;
    if (auto* text = std::get_if<std::string>(&slot_)) return fehler(*text);
  }
  // Building outside the lock lets two first callers both build; whichever stores later wins.
  Ergebnis<std::shared_ptr<const WorldAssets>> result = build_once();
  store(result);
  return result;
}

void WagenVorrat::preload() { store(build_once()); }

void WagenVorrat::store(const Ergebnis<std::shared_ptr<const WorldAssets>>& result) {
  auto guard = lock_.lock();
  // With a poisoned lock the result is dropped, and the slot keeps what it held.
  if (guard.poisoned()) return;
  if (result.ok()) slot_ = *result;
  else slot_ = result.fehler();
}

Ergebnis<std::shared_ptr<const WorldAssets>> load_car_model_cached() { return process_cache().load(); }

void preload_car_model() { process_cache().preload(); }

}  // namespace quorvalen
