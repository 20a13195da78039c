// The WebGPU library (a Dawn build shipped as libwebgpu_wrapper.so), opened with dlopen by
// full path once per process; every entry point the program calls is looked up by name.
#pragma once

#include <string>

#include "plattform/ergebnis.h"
#include "plattform/webgpu/webgpu_abi.h"

namespace quorvalen {

struct WebGpuApi {
#define QV_WEBGPU_MEMBER(name) PFN_##name name = nullptr;
  QV_WEBGPU_FUNCTIONS(QV_WEBGPU_MEMBER)
#undef QV_WEBGPU_MEMBER
};

// Chooses the library file before the first load (tests point it at their build folder).
// Without it the program takes <folder of the executable>/lib/libwebgpu_wrapper.so.
void set_webgpu_library_path(std::string path);

// Loads the library; once loaded, later calls return it at once. The error text names the
// file and what is wrong with it.
Ergebnis<const WebGpuApi*> load_webgpu();

// The loaded entry points; only valid once load_webgpu() succeeded.
const WebGpuApi& wgpu();

}  // namespace quorvalen
