// A small C++ layer over the WebGPU C API: owning handles, futures waited for with WaitAny,
// error scopes, device-lost and uncaptured-error callbacks, and the few object builders the
// benchmarks and the scenes share. Always Vulkan: the library's Null adapter computes zeros.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plattform/ergebnis.h"
#include "plattform/webgpu/library.h"

namespace quorvalen::gpu {

WGPUStringView view(std::string_view text);
std::string text_of(WGPUStringView view);

template <class H>
struct Releaser;
#define QV_GPU_RELEASER(type, fn)                 \
  template <>                                     \
  struct Releaser<type> {                         \
    static void release(type h) { wgpu().fn(h); } \
  };
QV_GPU_RELEASER(WGPUAdapter, wgpuAdapterRelease)
QV_GPU_RELEASER(WGPUBuffer, wgpuBufferRelease)
QV_GPU_RELEASER(WGPUTexture, wgpuTextureRelease)
QV_GPU_RELEASER(WGPUTextureView, wgpuTextureViewRelease)
QV_GPU_RELEASER(WGPUShaderModule, wgpuShaderModuleRelease)
QV_GPU_RELEASER(WGPUComputePipeline, wgpuComputePipelineRelease)
QV_GPU_RELEASER(WGPURenderPipeline, wgpuRenderPipelineRelease)
QV_GPU_RELEASER(WGPUBindGroup, wgpuBindGroupRelease)
QV_GPU_RELEASER(WGPUBindGroupLayout, wgpuBindGroupLayoutRelease)
QV_GPU_RELEASER(WGPUCommandEncoder, wgpuCommandEncoderRelease)
QV_GPU_RELEASER(WGPUCommandBuffer, wgpuCommandBufferRelease)
QV_GPU_RELEASER(WGPUComputePassEncoder, wgpuComputePassEncoderRelease)
QV_GPU_RELEASER(WGPURenderPassEncoder, wgpuRenderPassEncoderRelease)
QV_GPU_RELEASER(WGPUPipelineLayout, wgpuPipelineLayoutRelease)
QV_GPU_RELEASER(WGPUSampler, wgpuSamplerRelease)
QV_GPU_RELEASER(WGPUQuerySet, wgpuQuerySetRelease)
QV_GPU_RELEASER(WGPUSurface, wgpuSurfaceRelease)
QV_GPU_RELEASER(WGPURenderBundle, wgpuRenderBundleRelease)
QV_GPU_RELEASER(WGPURenderBundleEncoder, wgpuRenderBundleEncoderRelease)
#undef QV_GPU_RELEASER

// Owns one reference to a WebGPU object and releases it at the end.
template <class H>
class Handle {
 public:
  Handle() = default;
  explicit Handle(H h) : h_(h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  H get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_ != nullptr) Releaser<H>::release(std::exchange(h_, nullptr));
  }

 private:
  H h_ = nullptr;
};

using Adapter = Handle<WGPUAdapter>;
using Buffer = Handle<WGPUBuffer>;
using Texture = Handle<WGPUTexture>;
using TextureView = Handle<WGPUTextureView>;
using ShaderModule = Handle<WGPUShaderModule>;
using ComputePipeline = Handle<WGPUComputePipeline>;
using RenderPipeline = Handle<WGPURenderPipeline>;
using BindGroup = Handle<WGPUBindGroup>;
using BindGroupLayout = Handle<WGPUBindGroupLayout>;
using CommandEncoder = Handle<WGPUCommandEncoder>;
using CommandBuffer = Handle<WGPUCommandBuffer>;
using ComputePass = Handle<WGPUComputePassEncoder>;
using RenderPass = Handle<WGPURenderPassEncoder>;
using PipelineLayout = Handle<WGPUPipelineLayout>;
using Sampler = Handle<WGPUSampler>;
using QuerySet = Handle<WGPUQuerySet>;
using Surface = Handle<WGPUSurface>;
using RenderBundle = Handle<WGPURenderBundle>;
using RenderBundleEncoder = Handle<WGPURenderBundleEncoder>;

// Longest wait for one future; a device that takes longer counts as hung.
inline constexpr std::chrono::seconds LONGEST_WAIT{120};

class Instance {
 public:
  // Loads the library when needed and creates an instance whose WaitAny accepts timeouts.
  static Ergebnis<std::shared_ptr<Instance>> create();
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  WGPUInstance get() const { return instance_; }
  // Waits for one future; false when it did not complete in time or the wait failed.
  bool wait(WGPUFuture future, std::chrono::nanoseconds timeout = LONGEST_WAIT) const;

 private:
  explicit Instance(WGPUInstance instance) : instance_(instance) {}
  WGPUInstance instance_;
};

// What the library tells about an adapter.
struct AdapterFacts {
  std::string name;  // the device name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  WGPUAdapterType type = WGPUAdapterType_Unknown;
  WGPUBackendType backend = WGPUBackendType_Undefined;
};

AdapterFacts adapter_facts(WGPUAdapter adapter);
WGPULimits adapter_limits(WGPUAdapter adapter);
std::vector<WGPUFeatureName> adapter_features(WGPUAdapter adapter);

// True when QUORVALEN_TEST_SOFTWARE_GPU=1 lets software (CPU) adapters be measured; for tests
// and CI machines without a graphics card only.
bool software_adapters_admitted();

struct FoundAdapter {
  Adapter adapter;
  AdapterFacts facts;
};

// Every distinct Vulkan adapter the library hands out (asked once per power preference, and
// for the software fallback too). Adapters on any other backend are never returned.
std::vector<FoundAdapter> list_vulkan_adapters(const Instance& instance);

// Handlers of a device's errors; the layer calls on_lost only for a real loss (not for the
// destruction by its Device owner, the instance's shutdown or a failed request; a device
// destroyed by anyone else is lost, with the reason Destroyed). Both may run on any thread.
struct DeviceCallbacks {
  std::function<void(WGPUErrorType type, const std::string& message)> on_error;
  std::function<void(WGPUDeviceLostReason reason, const std::string& message)> on_lost;
};

struct DeviceSink;

// The address space (ulimit -v) below which no device is requested. A software-driver run of
// the GPU part on an eight-processor machine peaks at about 2.1 GB; the driver's threads and
// the library's buffers grow with the processors and the card.
inline constexpr uint64_t DEVICE_ADDRESS_SPACE_BYTES = uint64_t{3} << 30;

class Device {
 public:
  struct Request {
    std::string label;
    const WGPULimits* required_limits = nullptr;
    std::vector<WGPUFeatureName> required_features;
    // Switches of the library turned off for this device, by the library's own names.
    std::vector<const char*> disabled_toggles;
    DeviceCallbacks callbacks;
  };
  // Requests a device of the adapter; the error text is the library's message, or says that
  // the process's address-space limit is below DEVICE_ADDRESS_SPACE_BYTES.
  static Ergebnis<std::unique_ptr<Device>> create(std::shared_ptr<Instance> instance, WGPUAdapter adapter,
                                                  Request request);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  WGPUDevice get() const { return device_; }
  WGPUQueue queue() const { return queue_; }

  // Submits one command buffer on the queue.
  void submit(const CommandBuffer& commands) const;
  // Waits until the queue has finished all work submitted so far; false when it did not.
  bool wait_idle() const;
  // Maps bytes [offset, offset + size) of a MapRead buffer, copies them out and unmaps;
  // nothing when the mapping fails. The size is cut to whole 32-bit words.
  std::optional<std::vector<uint8_t>> read_mapped(WGPUBuffer buffer, uint64_t offset, uint64_t size) const;

  // Captures errors of the calls between push and pop instead of reporting them.
  void push_error_scope(WGPUErrorFilter filter) const;
  // The captured error's message, or nothing when there was none.
  std::optional<std::string> pop_error_scope() const;

  // Object builders; labels name the objects in the library's own messages.
  Buffer create_buffer(std::string_view label, WGPUBufferUsage usage, uint64_t size,
                       bool mapped_at_creation = false) const;
  // A buffer mapped at creation, filled by `fill` with its whole mapped range, then unmapped.
  // When it cannot be mapped, `fill` is not called: an unfilled buffer comes back and an
  // out-of-memory error goes to the error scope or the error handler.
  Buffer create_filled_buffer(std::string_view label, WGPUBufferUsage usage, uint64_t size,
                              const std::function<void(std::span<uint8_t>)>& fill) const;
  ShaderModule create_wgsl_module(std::string_view label, std::string_view code) const;
  ComputePipeline create_compute_pipeline(std::string_view label, const ShaderModule& module,
                                          std::string_view entry_point) const;
  // Bind group 0 of a pipeline's automatic layout with whole buffers at the given bindings.
  BindGroup create_buffer_bind_group(std::string_view label, WGPUBindGroupLayout layout,
                                     const std::vector<std::pair<uint32_t, WGPUBuffer>>& entries) const;
  CommandEncoder create_encoder() const;

 private:
  Device(std::shared_ptr<Instance> instance, WGPUDevice device, std::shared_ptr<DeviceSink> sink);
  std::shared_ptr<Instance> instance_;
  WGPUDevice device_;
  WGPUQueue queue_;
  std::shared_ptr<DeviceSink> sink_;
};

// Finishes an encoder into a command buffer.
CommandBuffer finish(const CommandEncoder& encoder);

// Proves once that the declarations and the library agree: computes a known buffer and
// renders a known pixel. The error text tells which of the two went wrong.
Status run_self_test(const Device& device);

}  // namespace quorvalen::gpu
