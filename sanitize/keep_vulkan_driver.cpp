// Linked into every program of the AddressSanitizer tree. The Vulkan loader unloads Mesa's
// software driver with the last instance, and what the driver still holds then is reported
// at exit as a leak from an unknown module, which no suppression can name. Opened here and
// never unloaded, the driver keeps that memory reachable and its frames readable.
#include <dlfcn.h>

namespace {

[[gnu::constructor]] void keep_vulkan_driver_loaded() {
  // A machine without the driver simply has nothing to keep.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

}  // namespace
