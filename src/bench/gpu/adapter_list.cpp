#include "bench/gpu/adapter_list.h"

#include <string>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

void run_adapter_list(std::ostream& out) {
  std::vector<std::string> names;
  auto instance = gpu::Instance::create();
  if (instance.ok()) {
    for (const gpu::FoundAdapter& found : gpu::list_vulkan_adapters(**instance)) {
      // Software renderers are skipped like in the GPU part (tests may admit them).
      if (found.facts.type == WGPUAdapterType_CPU && !gpu::software_adapters_admitted()) continue;
      names.push_back(found.facts.name);
    }
  }
  if (names.empty()) {
    out << "backend\t-\n";
  } else {
    out << "backend\tvulkan\n";
    for (const std::string& name : names) out << "karte\t" << name << "\n";
  }
  out.flush();
}

}  // namespace quorvalen
