/*
 * Builds WebGPU descriptor structs and objects with the fields this program uses set and all
 * others zero-initialised. The entry builders return plain structs that callers collect in
 * vectors; the make_ functions point a descriptor at such a vector, call the device through wgpu()
 * and wrap the returned handle in a gpu:: owner type. The vectors and strings passed in must stay
 * alive and unchanged for the duration of each call.
 */
#include "plattform/webgpu/bau.h"

namespace quorvalen {

using gpu::view;

WGPUColorTargetState colour_target(WGPUTextureFormat format, bool vormultipliziert) {
  WGPUColorTargetState ziel{};
  ziel.format = format;
  // The struct stores the address of VORMULTIPLIZIERT, which must outlive its use; nullptr means
  // no blending, so fragment output replaces the target.
  ziel.blend = vormultipliziert ? &VORMULTIPLIZIERT : nullptr;
  ziel.writeMask = WGPUColorWriteMask_All;
  return ziel;
}

WGPUDepthStencilState depth_test(WGPUTextureFormat format, WGPUCompareFunction vergleich, bool schreiben) {
  WGPUDepthStencilState tiefe{};
  tiefe.format = format;
  // Set to an explicit True or False rather than left undefined.
  tiefe.depthWriteEnabled = schreiben ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  tiefe.depthCompare = vergleich;
  // Compare Always with Keep for fail, depth-fail and pass: the stencil test always passes and
  // never changes the buffer, so only the depth test decides.
  const WGPUStencilFaceState aus{WGPUCompareFunction_Always, WGPUStencilOperation_Keep, WGPUStencilOperation_Keep,
                                 WGPUStencilOperation_Keep};
  tiefe.stencilFront = aus;
  tiefe.stencilBack = aus;
  return tiefe;
}

WGPUBindGroupLayoutEntry buffer_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUBufferBindingType art) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = sichtbar;
  // Only the buffer member is filled, so the entry is a buffer binding with zero minimum size and
  // no dynamic offset.
  e.buffer.type = art;
  return e;
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUSamplerBindingType art) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = sichtbar;
  e.sampler.type = art;
  return e;
}

WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding, WGPUShaderStage sichtbar, WGPUTextureSampleType art) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = sichtbar;
  e.texture.sampleType = art;
  // Always a 2D view; multisampled stays false from the zero initialisation.
  e.texture.viewDimension = WGPUTextureViewDimension_2D;
  return e;
}

WGPUBindGroupLayoutEntry storage_texture_entry(std::uint32_t binding, WGPUTextureFormat format) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  // Storage textures here are bound for compute shaders only and only written.
  e.visibility = WGPUShaderStage_Compute;
  e.storageTexture.access = WGPUStorageTextureAccess_WriteOnly;
  e.storageTexture.format = format;
  e.storageTexture.viewDimension = WGPUTextureViewDimension_2D;
  return e;
}

gpu::BindGroupLayout make_bind_group_layout(WGPUDevice device, std::string_view label,
                                            const std::vector<WGPUBindGroupLayoutEntry>& entries) {
  WGPUBindGroupLayoutDescriptor d{};
  d.label = view(label);
  // An empty vector gives a layout with no bindings.
  d.entryCount = entries.size();
  d.entries = entries.data();
  return gpu::BindGroupLayout(wgpu().wgpuDeviceCreateBindGroupLayout(device, &d));
}

WGPUBindGroupEntry bind_buffer(std::uint32_t binding, WGPUBuffer buffer) {
  WGPUBindGroupEntry e{};
  e.binding = binding;
  e.buffer = buffer;
  // With offset 0, WGPU_WHOLE_SIZE binds the entire buffer.
  e.size = WGPU_WHOLE_SIZE;
  return e;
}

WGPUBindGroupEntry bind_sampler(std::uint32_t binding, WGPUSampler sampler) {
  WGPUBindGroupEntry e{};
  e.binding = binding;
  e.sampler = sampler;
  return e;
}

WGPUBindGroupEntry bind_view(std::uint32_t binding, WGPUTextureView texture_view) {
  WGPUBindGroupEntry e{};
  e.binding = binding;
  e.textureView = texture_view;
  return e;
}

gpu::BindGroup make_bind_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                               const std::vector<WGPUBindGroupEntry>& entries) {
  WGPUBindGroupDescriptor d{};
  d.label = view(label);
  d.layout = layout;
  d.entryCount = entries.size();
  d.entries = entries.data();
  return gpu::BindGroup(wgpu().wgpuDeviceCreateBindGroup(device, &d));
}

gpu::PipelineLayout make_pipeline_layout(WGPUDevice device, std::string_view label,
                                         const std::vector<WGPUBindGroupLayout>& groups) {
  WGPUPipelineLayoutDescriptor d{};
  d.label = view(label);
  d.bindGroupLayoutCount = groups.size();
  d.bindGroupLayouts = groups.data();
  return gpu::PipelineLayout(wgpu().wgpuDeviceCreatePipelineLayout(device, &d));
}

gpu::Texture make_texture(WGPUDevice device, std::string_view label, std::uint32_t breite, std::uint32_t hoehe,
                          WGPUTextureFormat format, WGPUTextureUsage usage, std::uint32_t mip_stufen) {
  WGPUTextureDescriptor d{};
  d.label = view(label);
  d.usage = usage;
  d.dimension = WGPUTextureDimension_2D;
  // One layer deep; depth and array layers are always 1.
  d.size = {breite, hoehe, 1};
  d.format = format;
  // Number of mip levels; 1 means no mipmaps.
  d.mipLevelCount = mip_stufen;
  d.sampleCount = 1;
  return gpu::Texture(wgpu().wgpuDeviceCreateTexture(device, &d));
}

gpu::TextureView default_view(const gpu::Texture& texture) {
  // A null descriptor asks for the default view: the texture's own format with all its mip levels.
  return gpu::TextureView(wgpu().wgpuTextureCreateView(texture.get(), nullptr));
}

void write_texture_level(WGPUQueue queue, WGPUTexture texture, std::uint32_t stufe, std::uint32_t breite,
                         std::uint32_t hoehe, std::uint32_t bytes_je_zeile, const void* daten, std::size_t groesse) {
  WGPUTexelCopyTextureInfo ziel{};
  ziel.texture = texture;
  ziel.mipLevel = stufe;
  ziel.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferLayout anordnung{};
  // bytes_je_zeile is the distance in daten from one row to the next, which may exceed breite
  // times the texel size.
  anordnung.bytesPerRow = bytes_je_zeile;
  // One image of hoehe rows, since the texture has a single layer.
  anordnung.rowsPerImage = hoehe;
  WGPUExtent3D groessen{breite, hoehe, 1};
  // groesse is the total byte count of daten; the copy covers breite by hoehe texels at mip level
  // stufe.
  wgpu().wgpuQueueWriteTexture(queue, &ziel, daten, groesse, &anordnung, &groessen);
}

gpu::Sampler make_sampler(WGPUDevice device, std::string_view label, WGPUAddressMode uv, WGPUFilterMode filter,
                          WGPUMipmapFilterMode mip, WGPUCompareFunction vergleich) {
  WGPUSamplerDescriptor d{};
  d.label = view(label);
  d.addressModeU = uv;
  d.addressModeV = uv;
  // W is never used by a 2D texture, so it is just clamped.
  d.addressModeW = WGPUAddressMode_ClampToEdge;
  d.magFilter = filter;
  d.minFilter = filter;
  d.mipmapFilter = mip;
  d.lodMinClamp = 0;
  // 32 levels is more than any texture here has, so the clamp does not limit mip selection.
  d.lodMaxClamp = 32;
  // Undefined gives an ordinary sampler; any other function makes a comparison sampler.
  d.compare = vergleich;
  d.maxAnisotropy = 1;
  return gpu::Sampler(wgpu().wgpuDeviceCreateSampler(device, &d));
}

WGPURenderPassColorAttachment cleared_attachment(WGPUTextureView ziel, WGPUColor farbe) {
  WGPURenderPassColorAttachment a{};
  a.view = ziel;
  // Colour targets are 2D views, which have no depth slice.
  a.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  // Clear replaces the previous content with farbe; loaded_attachment keeps it instead.
  a.loadOp = WGPULoadOp_Clear;
  a.storeOp = WGPUStoreOp_Store;
  a.clearValue = farbe;
  return a;
}

WGPURenderPassColorAttachment loaded_attachment(WGPUTextureView ziel) {
  WGPURenderPassColorAttachment a{};
  a.view = ziel;
  a.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  a.loadOp = WGPULoadOp_Load;
  a.storeOp = WGPUStoreOp_Store;
  return a;
}

gpu::RenderPipeline make_full_picture_pipeline(WGPUDevice device, std::string_view label, WGPUPipelineLayout layout,
                                               WGPUShaderModule modul, std::string_view vertex,
                                               std::string_view fragment, WGPUTextureFormat format) {
  const WGPUColorTargetState ziel = colour_target(format, false);
  WGPUFragmentState f{};
  f.module = modul;
  f.entryPoint = view(fragment);
  f.targetCount = 1;
  // ziel lives on the stack, which is enough because creation completes inside this function.
  f.targets = &ziel;
  WGPURenderPipelineDescriptor d{};
  d.label = view(label);
  d.layout = layout;
  d.vertex.module = modul;
  d.vertex.entryPoint = view(vertex);
  // No vertex buffers are set, so vertex positions come from the shader alone.
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.primitive.frontFace = WGPUFrontFace_CCW;
  // No culling, so the triangle winding does not matter.
  d.primitive.cullMode = WGPUCullMode_None;
  d.multisample.count = 1;
  // All sample mask bits set: every sample is written.
  d.multisample.mask = 0xFFFFFFFF;
  d.fragment = &f;
  return gpu::RenderPipeline(wgpu().wgpuDeviceCreateRenderPipeline(device, &d));
}

}  // namespace quorvalen
