// The last encoder of every frame, "abschluss": the stage's intermediate picture onto the
// frame's output (window copy or image) with exposure, tone curve, vignette and gamma; then
// the frame's timestamps are resolved and copied to the read-back buffer.
#pragma once

#include <cstdint>

#include "szenen/szene.h"

namespace quorvalen {

// n: the scene's measured GPU passes; the timed frame resolves queries 0 to 2n + 1. The final
// pass's pipeline for the output's format is made on first use and kept in the stage.
void encode_final_pass(const Bildziel& ziel, std::uint32_t n);

}  // namespace quorvalen
