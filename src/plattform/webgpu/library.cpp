#include "plattform/webgpu/library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

#include "plattform/folders.h"

namespace quorvalen {
namespace {

std::mutex library_lock;
std::optional<std::string> chosen_path;
bool loaded = false;
WebGpuApi loaded_api;

Ergebnis<std::string> library_path() {
  if (chosen_path) return *chosen_path;
  QV_WERT(auto folder, executable_folder());
  return (folder / "lib" / "libwebgpu_wrapper.so").string();
}

Ergebnis<const WebGpuApi*> open_library() {
  QV_WERT(std::string path, library_path());
  // RTLD_LOCAL keeps the library's own symbols from mixing with anything else we load.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fehler("Die GPU-Bibliothek " + path + " laesst sich nicht laden: " + (why ? why : "unbekannt"));
  }
  WebGpuApi api;
#define QV_WEBGPU_LOOKUP(name)                                                        \
  api.name = reinterpret_cast<PFN_##name>(dlsym(handle, #name));                      \
  if (api.name == nullptr) {                                                          \
    dlclose(handle);                                                                  \
    return fehler("Der GPU-Bibliothek " + path + " fehlt der Einstiegspunkt " #name); \
  }
  QV_WEBGPU_FUNCTIONS(QV_WEBGPU_LOOKUP)
#undef QV_WEBGPU_LOOKUP
  // The handle stays open for the life of the process: devices and callbacks live as long.
  loaded_api = api;
  return &loaded_api;
}

}  // namespace

void set_webgpu_library_path(std::string path) {
  std::lock_guard<std::mutex> guard(library_lock);
  chosen_path = std::move(path);
}

Ergebnis<const WebGpuApi*> load_webgpu() {
  std::lock_guard<std::mutex> guard(library_lock);
  // A failure is not kept: the next call tries again, so a fixed path can still work.
  if (loaded) return &loaded_api;
  Ergebnis<const WebGpuApi*> outcome = open_library();
  loaded = outcome.ok();
  return outcome;
}

const WebGpuApi& wgpu() { return loaded_api; }

}  // namespace quorvalen
