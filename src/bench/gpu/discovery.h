// Finding the graphics cards to measure: every usable Vulkan adapter gets a short probe, its
// own measuring device and a number for result names. The card list is built once per
// process and kept to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/gpu/labor_karte.h"

namespace quorvalen {

// Cards of one backend in probe order (best probe first); their note lines are appended to
// `notes`, the backend line inserted at the front. Linux has the one backend Vulkan.
std::vector<LaborKarte> discover_gpu_adapters(const std::shared_ptr<gpu::Instance>& instance, uint8_t backend,
                                              bool fallback, std::vector<std::string>& notes);

// The card list of the process, built on first use (the GPU setup); empty without cards or
// without the GPU library (then the notes say why).
const std::vector<LaborKarte>& lab_adapters();

// A copy of the backend note lines stored by the GPU setup; empty before it ran.
std::vector<std::string> backend_notes_snapshot();

// The compiler of the lab kernels once the GPU setup ran: "spirv" (Vulkan); none before.
std::optional<std::string> lab_shader_compiler();

// Whether card a comes before card b in suffix order: not integrated before integrated, a
// parsed address before none, then addresses ascending.
bool card_order_less(const LaborKarte& a, const LaborKarte& b);

// Numbers the cards in suffix order and, with two or more, appends the suffix line.
void assign_suffix_numbers(std::vector<LaborKarte>& cards, std::vector<std::string>& notes);

// "Reihenfolge nach Probelauf" line of cards already in probe order.
std::string probe_order_line(const std::vector<LaborKarte>& cards);

// The capability line of a card.
std::string capability_line(ShaderModel model, const WGPULimits& limits, size_t feature_count);

// Records each card's limits below the kernel minima, a shader model below Sm5 and missing
// compute shaders in the card's diagnostics entry.
void record_kernel_limit_check(const std::vector<LaborKarte>& cards);

// Dispatches per probe timing for one dispatch of t seconds: min(round(0.03 / t),
// floor(0.4 / t)) clamped to 1 ... 4096; 1 when t is not a normal finite number.
uint32_t probe_dispatches(double t);

}  // namespace quorvalen
