/*
 * Provides two helpers: a level-0 texture copy at the stage's fixed picture size, and
 * shader-module creation from assembled scene shader text, where a missing module ends the
 * program.
 */
#include "szenen/buehne/gpu_bau.h"

#include "plattform/fatal.h"
#include "szenen/buehne/buehne.h"
#include "szenen/szenen_shader.h"

namespace quorvalen {

void copy_picture(WGPUCommandEncoder encoder, WGPUTexture von, WGPUTexture nach) {
  WGPUTexelCopyTextureInfo quelle{};
  quelle.texture = von;
  quelle.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyTextureInfo ziel{};
  ziel.texture = nach;
  ziel.aspect = WGPUTextureAspect_All;
  // The copy extent is always the stage's colour size, whatever the textures are. Both origins are
  // zero through the zero-initialised infos.
  const WGPUExtent3D groesse{FARBE_BREITE, FARBE_HOEHE, 1};
  wgpu().wgpuCommandEncoderCopyTextureToTexture(encoder, &quelle, &ziel, &groesse);
}

gpu::ShaderModule make_scene_module(const gpu::Device& device, std::string_view label, std::string_view modul) {
  const std::optional<std::string> text = assemble_scene_shader(modul);
  if (!text) fatal_error("der Shader " + std::string(modul) + " fehlt im Programm");
  return device.create_wgsl_module(label, *text);
}

}  // namespace quorvalen
