/*
 * Owns one dynamic loader handle. A failed load gives nothing, and the destructor closes the
 * handle unless keep_loaded cleared it.
 */
#include "telemetry/linux/vendor_library.h"

#include <dlfcn.h>

namespace quorvalen {

std::unique_ptr<VendorLibrary> VendorLibrary::load(const std::string& name) {
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<VendorLibrary>(new VendorLibrary(handle));
}

VendorLibrary::~VendorLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* VendorLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

// Clearing the handle makes the destructor skip dlclose.
void VendorLibrary::keep_loaded() { handle_ = nullptr; }

}  // namespace quorvalen
