// The builders only the scenes and their presenter use: the stage-sized picture copy and
// shader modules from the embedded scene texts. The general ones are in plattform/webgpu/bau.h.
#pragma once

#include <string_view>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

// Copies a whole picture of the stage's size (level 0) into another of the same format.
void copy_picture(WGPUCommandEncoder encoder, WGPUTexture von, WGPUTexture nach);

// The module assembled from the embedded pieces of a scene shader module (e.g. "strecke"),
// labelled `label`; a module the program does not carry ends it (the texts are built in).
gpu::ShaderModule make_scene_module(const gpu::Device& device, std::string_view label, std::string_view modul);

}  // namespace quorvalen
