/*
 * Builds the stage in phases. The bind group layouts and fixed-size targets come first, on the
 * calling thread. Next the track buffers, the car buffers, the stage textures and four shader
 * modules are built as one group of BauFaden products, followed by the bind groups and pipeline
 * layouts that use them. The six render pipelines are built as a second group, and the final
 * pass's layout, uniform and bind group come last. Whether the products run on threads depends on
 * the device's implicit synchronisation feature. Each group is joined before any product is taken.
 */
#include <memory>
#include <optional>
#include <thread>

#include "plattform/fatal.h"
#include "plattform/thread.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehne_teile.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/strecke/strecken_netz.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

using gpu::view;

// One build product made on a thread of its own, or on the calling thread when the device
// cannot take objects from several threads at once.
template <class T>
class BauFaden {
 public:
  // The thread is started in the body, after arbeit_ and produkt_ are constructed, so laufen sees
  // both ready. Without parallelism the work runs here, before the constructor returns.
  BauFaden(bool parallel, std::function<T()> arbeit) : arbeit_(std::move(arbeit)) {
    if (parallel) {
      faden_ = std::thread([this] { laufen(); });
    } else {
      laufen();
    }
  }
  // Copying is deleted and no move is declared, because the thread captures this and the object
  // must stay where it is.
  BauFaden(const BauFaden&) = delete;
  BauFaden& operator=(const BauFaden&) = delete;
  // Joining here keeps a thread from outliving the locals its work captured by reference.
  ~BauFaden() { warten(); }

  void warten() {
    if (faden_.joinable()) faden_.join();
  }
  // produkt_ is set only after arbeit_ returns a value, so a work that did not return leaves this
  // false.
  bool gelungen() const { return produkt_.has_value(); }
  // Moves the product out. Call it once, only after warten() and when gelungen() is true.
  T nehmen() { return std::move(*produkt_); }

 private:
  void laufen() {
    run_thread_body([&] { produkt_.emplace(arbeit_()); });
  }
  std::function<T()> arbeit_;
  std::optional<T> produkt_;
  std::thread faden_;
};

// Waits for every thread of a group in start order; a thread that broke stops the build only
// once all of them have ended.
template <class... Faeden>
void join_group(Faeden&... faeden) {
  (faeden.warten(), ...);
  // The && fold over every thread's gelungen() decides whether the whole group succeeded.
  if (!(faeden.gelungen() && ...)) fatal_error("ein Thread beim Bau der Buehne ist abgebrochen");
}

// Arguments are in the order format, offset, shader location, with no chained extension.
constexpr WGPUVertexAttribute attribut(WGPUVertexFormat format, std::uint64_t offset, std::uint32_t ort) {
  return WGPUVertexAttribute{nullptr, format, offset, ort};
}

// Ecke: two float3 at 0 and 12, a u32 at 24 and a float2 at 28, at locations 0 to 3. The stride is
// sizeof(Ecke).
const WGPUVertexAttribute ECKE_ATTRIBUTE[] = {
    attribut(WGPUVertexFormat_Float32x3, 0, 0), attribut(WGPUVertexFormat_Float32x3, 12, 1),
    attribut(WGPUVertexFormat_Uint32, 24, 2), attribut(WGPUVertexFormat_Float32x2, 28, 3)};
// WagenEcke puts the float2 at 24 (location 2) and the u32 at 32 (location 3), so car and track
// shaders cannot share a vertex layout.
const WGPUVertexAttribute WAGEN_ECKE_ATTRIBUTE[] = {
    attribut(WGPUVertexFormat_Float32x3, 0, 0), attribut(WGPUVertexFormat_Float32x3, 12, 1),
    attribut(WGPUVertexFormat_Float32x2, 24, 2), attribut(WGPUVertexFormat_Uint32, 32, 3)};
const WGPUVertexBufferLayout ECKE_LAYOUT{nullptr, WGPUVertexStepMode_Vertex, sizeof(Ecke), 4, ECKE_ATTRIBUTE};
const WGPUVertexBufferLayout WAGEN_ECKE_LAYOUT{nullptr, WGPUVertexStepMode_Vertex, sizeof(WagenEcke), 4,
                                               WAGEN_ECKE_ATTRIBUTE};

// keine is used only with no fragment stage. deckend writes colour and motion unblended, and glas
// is handled in make_stage_pipeline.
enum class Ziele { keine, deckend, glas };

struct PipelinePlan {
  const char* label;
  WGPUPipelineLayout layout;
  WGPUShaderModule module;
  const char* vertex;
  const WGPUVertexBufferLayout* ecken;  // none: the vertices come from the vertex index
  bool tiefe_schreiben;
  WGPUCompareFunction vergleich;
  const char* fragment;  // none for the shadow pipelines
  Ziele ziele;
};

// Every stage pipeline has the same two targets, colour and motion, with the same depth format. A
// plan differs only in depth compare, depth write, blending and which stages exist.
gpu::RenderPipeline make_stage_pipeline(WGPUDevice device, const PipelinePlan& plan) {
  const WGPUDepthStencilState tiefe = depth_test(TIEFE_FORMAT, plan.vergleich, plan.tiefe_schreiben);

  WGPUColorTargetState ziele[2]{};
  ziele[0].format = FARBE_FORMAT;
  ziele[0].writeMask = WGPUColorWriteMask_All;
  ziele[1].format = GESCHW_FORMAT;
  ziele[1].writeMask = WGPUColorWriteMask_All;
  if (plan.ziele == Ziele::glas) {
    ziele[0].blend = &VORMULTIPLIZIERT;
    ziele[1].writeMask = WGPUColorWriteMask_None;  // the glass leaves the motion unchanged
  }
  WGPUFragmentState fragment{};
  fragment.module = plan.module;
  // view is given "" when there is no fragment entry, but then d.fragment stays null, so that
  // state is never used.
  fragment.entryPoint = view(plan.fragment != nullptr ? plan.fragment : "");
  fragment.targetCount = 2;
  fragment.targets = ziele;

  WGPURenderPipelineDescriptor d{};
  d.label = view(plan.label);
  d.layout = plan.layout;
  d.vertex.module = plan.module;
  d.vertex.entryPoint = view(plan.vertex);
  // Only the sky has no vertex buffer.
  d.vertex.bufferCount = plan.ecken != nullptr ? 1 : 0;
  d.vertex.buffers = plan.ecken;
  // The program's meshes are not wound consistently, so nothing is culled.
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.primitive.frontFace = WGPUFrontFace_CCW;
  d.primitive.cullMode = WGPUCullMode_None;
  d.depthStencil = &tiefe;
  d.multisample.count = 1;
  d.multisample.mask = 0xFFFFFFFF;
  d.fragment = plan.fragment != nullptr ? &fragment : nullptr;
  return gpu::RenderPipeline(wgpu().wgpuDeviceCreateRenderPipeline(device, &d));
}

// Binding order must stay in step with the bind groups built in build_stage and build_car_buffers.
// umgebung holds the depth shadow map, a comparison sampler, a filtering sampler and two float
// textures (noise and logo). wagen holds two storage buffers, a uniform and two textures.
void make_layouts(Buehne& b) {
  const WGPUDevice d = b.device;
  b.welt_layout = make_bind_group_layout(d, "welt", {buffer_entry(0, SICHTBAR_VFC, WGPUBufferBindingType_Uniform)});
  b.umgebung_layout = make_bind_group_layout(d, "umgebung",
                                             {texture_entry(0, SICHTBAR_VFC, WGPUTextureSampleType_Depth),
                                              sampler_entry(1, SICHTBAR_VFC, WGPUSamplerBindingType_Comparison),
                                              sampler_entry(2, SICHTBAR_VFC, WGPUSamplerBindingType_Filtering),
                                              texture_entry(3, SICHTBAR_VFC, WGPUTextureSampleType_Float),
                                              texture_entry(4, SICHTBAR_VFC, WGPUTextureSampleType_Float)});
  // An empty group 1 for shadow passes keeps group 2 at index 2 in the shadow layouts as well as
  // the lit ones.
  b.leer_layout = make_bind_group_layout(d, "leer", {});
  b.lagen_layout = make_bind_group_layout(
      d, "lagen", {buffer_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_ReadOnlyStorage)});
  b.wagen_layout = make_bind_group_layout(d, "wagen",
                                          {buffer_entry(0, SICHTBAR_VF, WGPUBufferBindingType_ReadOnlyStorage),
                                           buffer_entry(1, SICHTBAR_VF, WGPUBufferBindingType_ReadOnlyStorage),
                                           buffer_entry(2, WGPUShaderStage_Fragment, WGPUBufferBindingType_Uniform),
                                           texture_entry(3, WGPUShaderStage_Fragment, WGPUTextureSampleType_Float),
                                           texture_entry(4, WGPUShaderStage_Fragment, WGPUTextureSampleType_Float)});
}

// All three targets are 2560 x 1440. Only the colour target can also be copied into, and only
// colour and motion can be copied from.
gpu::TextureView make_targets(Buehne& b) {
  const WGPUTextureUsage ziel = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
  b.farbe = make_texture(b.device, "farbe", FARBE_BREITE, FARBE_HOEHE, FARBE_FORMAT,
                         ziel | WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst);
  b.farbe_sicht = default_view(b.farbe);
  b.geschw =
      make_texture(b.device, "geschw", FARBE_BREITE, FARBE_HOEHE, GESCHW_FORMAT, ziel | WGPUTextureUsage_CopySrc);
  b.geschw_sicht = default_view(b.geschw);
  b.tiefe = make_texture(b.device, "tiefe", FARBE_BREITE, FARBE_HOEHE, TIEFE_FORMAT, ziel);
  b.tiefe_sicht = default_view(b.tiefe);
  // Only its view is kept; the view holds the texture.
  const gpu::Texture schatten =
      make_texture(b.device, "schattenkarte", SCHATTENKARTE_SEITE, SCHATTENKARTE_SEITE, TIEFE_FORMAT, ziel);
  return default_view(schatten);
}

}  // namespace

gpu::RenderPipeline make_mesh_pipeline(WGPUDevice device, const char* label, WGPUPipelineLayout layout,
                                       WGPUShaderModule module, const char* vertex, const char* fragment) {
  // Mesh pipelines test with Greater and write depth, exactly like the track pipeline.
  return make_stage_pipeline(device, {label, layout, module, vertex, &ECKE_LAYOUT, true, WGPUCompareFunction_Greater,
                                      fragment, fragment != nullptr ? Ziele::deckend : Ziele::keine});
}

Buehne build_stage(const SzenenGeraet& geraet, const WorldAssets& welt) {
  // welt is captured by reference; the lambda is called on a build thread that is joined before
  // build_stage returns.
  return build_stage(geraet, welt.car, [&welt] { return build_track_mesh(welt.track); });
}

Buehne build_stage(const SzenenGeraet& geraet, const WagenModell& wagen, const std::function<Netz()>& strecke) {
  const gpu::Device& device = *geraet.device;
  Buehne b;
  b.device = device.get();
  b.queue = device.queue();
  // Without implicit device synchronisation every BauFaden below runs inline, one after another.
  const bool parallel = wgpu().wgpuDeviceHasFeature(b.device, WGPUFeatureName_ImplicitDeviceSynchronization) != 0;
  // Layouts are made before any thread starts, because the track and car builds need lagen and
  // wagen.
  make_layouts(b);
  b.schattenkarte = make_targets(b);

  // modul returns a work function, so each module is compiled on its own thread; label and quelle
  // are copied into it.
  const auto modul = [&device](const char* label, const char* quelle) {
    return [&device, label, quelle] { return make_scene_module(device, label, quelle); };
  };
  // The raw handles are read here so the threads never touch b while it is being filled.
  const WGPUBindGroupLayout lagen = b.lagen_layout.get(), wagen_layout = b.wagen_layout.get();
  BauFaden<StreckenTeile> strecke_faden(parallel, [&] { return build_track_buffers(device, strecke, lagen); });
  BauFaden<WagenTeile> wagen_faden(parallel, [&] { return build_car_buffers(device, wagen, wagen_layout); });
  BauFaden<StageTexturen> texturen_faden(parallel, [&] { return build_stage_textures(device, wagen); });
  BauFaden<gpu::ShaderModule> strecke_modul(parallel, modul("strecke", "strecke"));
  // A second module from the same "strecke" source under another label, used by the track shadow
  // pipeline.
  BauFaden<gpu::ShaderModule> schatten_modul(parallel, modul("strecke schatten", "strecke"));
  BauFaden<gpu::ShaderModule> wagen_modul(parallel, modul("wagen", "wagen"));
  BauFaden<gpu::ShaderModule> himmel_modul(parallel, modul("himmel", "himmel"));
  // Every product of this group must be finished before the bind groups below can use them.
  join_group(strecke_faden, wagen_faden, texturen_faden, strecke_modul, schatten_modul, wagen_modul, himmel_modul);
  b.strecke = strecke_faden.nehmen();
  b.wagen = wagen_faden.nehmen();
  const StageTexturen texturen = texturen_faden.nehmen();
  // module[2] serves three pipelines: the car, its shadow and its glass.
  const gpu::ShaderModule module[4] = {strecke_modul.nehmen(), schatten_modul.nehmen(), wagen_modul.nehmen(),
                                       himmel_modul.nehmen()};

  // The noise and logo textures are kept alive only through these views, which last until
  // umgebung_gruppe holds them.
  const gpu::TextureView rauschen = default_view(texturen.rauschen);
  const gpu::TextureView logo = default_view(texturen.logo);
  b.glatt = make_sampler(b.device, "glatt", WGPUAddressMode_Repeat, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear,
                         WGPUCompareFunction_Undefined);
  // A comparison sampler for the shadow map, clamped so lookups outside the map use edge texels.
  // It lives on through the bind group only.
  const gpu::Sampler vergleich = make_sampler(b.device, "vergleich", WGPUAddressMode_ClampToEdge, WGPUFilterMode_Linear,
                                              WGPUMipmapFilterMode_Nearest, WGPUCompareFunction_GreaterEqual);
  // Sized to Welt; fill_world_uniform rewrites it each frame.
  b.welt = device.create_buffer("welt", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Welt));
  b.welt_gruppe = make_bind_group(b.device, "welt", b.welt_layout.get(), {bind_buffer(0, b.welt.get())});
  b.umgebung_gruppe =
      make_bind_group(b.device, "umgebung", b.umgebung_layout.get(),
                      {bind_view(0, b.schattenkarte.get()), bind_sampler(1, vergleich.get()),
                       bind_sampler(2, b.glatt.get()), bind_view(3, rauschen.get()), bind_view(4, logo.get())});
  b.leer_gruppe = make_bind_group(b.device, "leer", b.leer_layout.get(), {});
  // The shadow layouts swap umgebung for the empty layout, so the same group 0 and group 2
  // bindings work in lit and shadow passes.
  const WGPUBindGroupLayout welt = b.welt_layout.get(), umgebung = b.umgebung_layout.get(), leer = b.leer_layout.get();
  const gpu::PipelineLayout strecke_layout = make_pipeline_layout(b.device, "strecke", {welt, umgebung, lagen});
  const gpu::PipelineLayout schatten_layout = make_pipeline_layout(b.device, "strecke schatten", {welt, leer, lagen});
  const gpu::PipelineLayout wagen_pl = make_pipeline_layout(b.device, "wagen", {welt, umgebung, wagen_layout});
  const gpu::PipelineLayout wagen_schatten_layout =
      make_pipeline_layout(b.device, "wagen schatten", {welt, leer, wagen_layout});
  const gpu::PipelineLayout himmel_layout = make_pipeline_layout(b.device, "himmel", {welt});

  // Greater suits the reversed depth target, where nearer surfaces have larger depth. The sky uses
  // GreaterEqual and never writes depth, and the glass tests depth without writing it.
  const auto gt = WGPUCompareFunction_Greater;
  const PipelinePlan plaene[6] = {
      {"strecke", strecke_layout.get(), module[0].get(), "vs_strecke", &ECKE_LAYOUT, true, gt, "fs_strecke",
       Ziele::deckend},
      {"strecke schatten", schatten_layout.get(), module[1].get(), "vs_strecke_schatten", &ECKE_LAYOUT, true, gt,
       nullptr, Ziele::keine},
      {"wagen", wagen_pl.get(), module[2].get(), "vs_wagen", &WAGEN_ECKE_LAYOUT, true, gt, "fs_wagen", Ziele::deckend},
      {"wagen schatten", wagen_schatten_layout.get(), module[2].get(), "vs_wagen_schatten", &WAGEN_ECKE_LAYOUT, true,
       gt, nullptr, Ziele::keine},
      {"wagen glas", wagen_pl.get(), module[2].get(), "vs_wagen", &WAGEN_ECKE_LAYOUT, false, gt, "fs_wagen_glas",
       Ziele::glas},
      {"himmel", himmel_layout.get(), module[3].get(), "vs_himmel", nullptr, false, WGPUCompareFunction_GreaterEqual,
       "fs_himmel", Ziele::deckend},
  };
  // Each work captures plaene by reference and i by value; plaene outlives the threads because
  // join_group runs before this scope ends.
  const auto pipeline = [&](int i) { return [&, i] { return make_stage_pipeline(b.device, plaene[i]); }; };
  BauFaden<gpu::RenderPipeline> p0(parallel, pipeline(0)), p1(parallel, pipeline(1)), p2(parallel, pipeline(2)),
      p3(parallel, pipeline(3)), p4(parallel, pipeline(4)), p5(parallel, pipeline(5));
  join_group(p0, p1, p2, p3, p4, p5);
  b.strecke_pipeline = p0.nehmen();
  b.strecke_schatten_pipeline = p1.nehmen();
  b.wagen_pipeline = p2.nehmen();
  b.wagen_schatten_pipeline = p3.nehmen();
  b.wagen_glas_pipeline = p4.nehmen();
  b.himmel_pipeline = p5.nehmen();

  // The final pass sees the colour picture, a filtering sampler and its 16-byte uniform, all in
  // the fragment stage only.
  b.abschluss_layout =
      make_bind_group_layout(b.device, "abschluss",
                             {texture_entry(0, WGPUShaderStage_Fragment, WGPUTextureSampleType_Float),
                              sampler_entry(1, WGPUShaderStage_Fragment, WGPUSamplerBindingType_Filtering),
                              buffer_entry(2, WGPUShaderStage_Fragment, WGPUBufferBindingType_Uniform)});
  b.abschluss = device.create_buffer("abschluss", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, 16);
  // The final pass samples the stage's colour picture with the repeating linear sampler glatt.
  // Both are fixed for the stage's life.
  b.abschluss_gruppe = make_bind_group(
      b.device, "abschluss", b.abschluss_layout.get(),
      {bind_view(0, b.farbe_sicht.get()), bind_sampler(1, b.glatt.get()), bind_buffer(2, b.abschluss.get())});
  return b;
}

void fill_world_uniform(Buehne& buehne, const Aufnahme& aufnahme) {
  const Welt welt = make_world_uniform(aufnahme);
  wgpu().wgpuQueueWriteBuffer(buehne.queue, buehne.welt.get(), 0, &welt, sizeof(Welt));
  // This value reaches the uniform through draw_picture, which writes it only when it changes.
  buehne.belichtung = aufnahme.wetter.belichtung;
}

}  // namespace quorvalen
