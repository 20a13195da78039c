/*
 * Picks which enumerated adapters correspond to a measured card, and writes a one-line log
 * description of an adapter. Matching filters by software-adapter admission, vendor, device id and
 * a name compare that ignores case and surrounding blanks. The description gathers the adapter's
 * facts, timestamp features and driver text. Names and driver text go through clean_driver_text,
 * so control characters cannot split the log line.
 */
#include "szenen/geraet/szenen_adapter.h"

#include <algorithm>

namespace quorvalen {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const char* blanks = " \t\n\r\f\v";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  // find_last_not_of cannot be npos here, because at least one non-blank exists. For example, "
  // ab " gives begin 2, last 3 and length 2.
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Only ASCII A to Z are folded, by adding 32; all other bytes must match exactly. The
    // two-range std::equal returns false for strings of different length.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string_view type_name(WGPUAdapterType type) {
  switch (type) {
    case WGPUAdapterType_DiscreteGPU: return "DiscreteGpu";
    case WGPUAdapterType_IntegratedGPU: return "IntegratedGpu";
    case WGPUAdapterType_CPU: return "Cpu";
    default: return "Other";
  }
}

std::string_view backend_name(WGPUBackendType backend) {
  switch (backend) {
    case WGPUBackendType_Null: return "Noop";
    case WGPUBackendType_Vulkan: return "Vulkan";
    case WGPUBackendType_Metal: return "Metal";
    case WGPUBackendType_D3D12: return "Dx12";
    case WGPUBackendType_OpenGL:
    case WGPUBackendType_OpenGLES: return "Gl";
    case WGPUBackendType_WebGPU: return "BrowserWebGpu";
    // Backends not listed share the Null backend's name.
    default: return "Noop";
  }
}

// The library's driver description with double quotes made single; "-" when empty.
std::string driver_text(WGPUAdapter adapter) {
  WGPUAdapterInfo info{};
  std::string text;
  if (wgpu().wgpuAdapterGetInfo(adapter, &info) == WGPUStatus_Success) {
    text = std::string(trim_blanks(gpu::text_of(info.description)));
    wgpu().wgpuAdapterInfoFreeMembers(info);
  }
  // Double quotes are replaced because describe_scene_adapter places this text between double
  // quotes.
  std::replace(text.begin(), text.end(), '"', '\'');
  return text.empty() ? "-" : clean_driver_text(text);
}

}  // namespace

std::string clean_driver_text(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::vector<size_t> match_scene_adapter(std::span<const gpu::FoundAdapter> adapters, const KartenKennung& karte) {
  std::vector<size_t> matching;
  const std::string_view wanted = trim_blanks(karte.name);
  for (size_t i = 0; i < adapters.size(); ++i) {
    const gpu::AdapterFacts& facts = adapters[i].facts;
    // Software adapters are skipped before any id comparison unless they are admitted.
    if (facts.type == WGPUAdapterType_CPU && !gpu::software_adapters_admitted()) continue;
    if (facts.vendor_id != karte.vendor_id) continue;
    if (karte.device_id != 0 && facts.device_id != karte.device_id) continue;
    const std::string_view name = trim_blanks(facts.name);
    // An empty name on either side does not exclude the adapter. For example, the card name "
    // Karte A " matches the adapter name "karte a".
    if (!name.empty() && !wanted.empty() && !equal_ignoring_ascii_case(name, wanted)) continue;
    matching.push_back(i);
  }
  return matching;
}

// The adapter is queried three times: once for its facts, once for its features, and once more
// inside driver_text for its info.
std::string describe_scene_adapter(size_t number, WGPUAdapter adapter) {
  const gpu::AdapterFacts facts = gpu::adapter_facts(adapter);
  const std::vector<WGPUFeatureName> features = gpu::adapter_features(adapter);
  auto yes_no = [&](WGPUFeatureName f) {
    return std::find(features.begin(), features.end(), f) != features.end() ? "ja" : "nein";
  };
  // The library has no feature of its own for timestamps written by encoders: they come with
  // TimestampQuery. Shaders go through SPIR-V; there are no ray queries.
  return "KARTE " + std::to_string(number) + "  " + clean_driver_text(facts.name) + "  [" +
         std::string(type_name(facts.type)) + ", " + std::string(backend_name(facts.backend)) +
         "]  TIMESTAMP_QUERY=" + yes_no(WGPUFeatureName_TimestampQuery) +
         " INSIDE_ENCODERS=" + yes_no(WGPUFeatureName_TimestampQuery) +
         " INSIDE_PASSES=" + yes_no(WGPUFeatureName_ChromiumExperimentalTimestampQueryInsidePasses) +
         " UEBERSETZER=SPIRV RAY_QUERY=nein TREIBER=\"" + driver_text(adapter) + "\"";
}

}  // namespace quorvalen
