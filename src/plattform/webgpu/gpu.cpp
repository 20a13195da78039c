/*
 * Wraps the WebGPU C API in the handles and synchronous calls that gpu.h declares. Each
 * asynchronous call gets a WaitAnyOnly callback that writes into an Outcome on the caller's stack,
 * and then blocks on Instance::wait, so the callback runs only inside that wait. A Device keeps
 * its Instance alive, because every one of its waits goes through that Instance. The device
 * callbacks share a heap-held DeviceSink with the Device. The Device sets the sink's
 * owner_destroys flag before destroying the device, so the loss that its own destruction causes is
 * not reported as a real loss.
 */
#include "plattform/webgpu/gpu.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace quorvalen::gpu {

// The view points at the caller's bytes without copying them, so `text` must outlive every use of
// the returned view. No terminating null is needed, since the length travels with it.
WGPUStringView view(std::string_view text) { return WGPUStringView{text.data(), text.size()}; }

// Null data gives an empty string. WGPU_STRLEN marks a null-terminated string. Any other length
// copies exactly that many bytes, including embedded nulls.
std::string text_of(WGPUStringView v) {
  if (v.data == nullptr) return {};
  if (v.length == WGPU_STRLEN) return std::string(v.data);
  return std::string(v.data, v.length);
}

// ---- Instance ----

Ergebnis<std::shared_ptr<Instance>> Instance::create() {
  // Loads the library first, because every wgpu() call below needs its function table.
  QV_VERSUCHE(load_webgpu());
  WGPUInstanceDescriptor descriptor{};
  // WaitAny with a timeout fails unless the instance is created for timed waits.
  descriptor.capabilities.timedWaitAnyEnable = 1;
  WGPUInstance instance = wgpu().wgpuCreateInstance(&descriptor);
  if (instance == nullptr) return fehler("Die GPU-Schnittstelle liess sich nicht starten");
  return std::shared_ptr<Instance>(new Instance(instance));
}

Instance::~Instance() { wgpu().wgpuInstanceRelease(instance_); }

// Success alone is not enough; the future's completed flag must also be set. A timeout or a failed
// wait returns false.
bool Instance::wait(WGPUFuture future, std::chrono::nanoseconds timeout) const {
  WGPUFutureWaitInfo info{future, 0};
  WGPUWaitStatus status = wgpu().wgpuInstanceWaitAny(instance_, 1, &info, static_cast<uint64_t>(timeout.count()));
  return status == WGPUWaitStatus_Success && info.completed != 0;
}

// ---- Adapters ----

AdapterFacts adapter_facts(WGPUAdapter adapter) {
  WGPUAdapterInfo info{};
  AdapterFacts facts;
  // When the library gives no info, the facts stay at their defaults, including the backend
  // Undefined, so list_vulkan_adapters drops such an adapter.
  if (wgpu().wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) return facts;
  facts.name = text_of(info.device);
  facts.vendor_id = info.vendorID;
  facts.device_id = info.deviceID;
  facts.type = info.adapterType;
  facts.backend = info.backendType;
  // Frees the library-owned strings only after text_of has copied the device name out.
  wgpu().wgpuAdapterInfoFreeMembers(info);
  return facts;
}

WGPULimits adapter_limits(WGPUAdapter adapter) {
  WGPULimits limits{};
  wgpu().wgpuAdapterGetLimits(adapter, &limits);
  return limits;
}

std::vector<WGPUFeatureName> adapter_features(WGPUAdapter adapter) {
  WGPUSupportedFeatures features{};
  wgpu().wgpuAdapterGetFeatures(adapter, &features);
  // Copies the feature array before the library frees it in the next line.
  std::vector<WGPUFeatureName> names(features.features, features.features + features.featureCount);
  wgpu().wgpuSupportedFeaturesFreeMembers(features);
  return names;
}

bool software_adapters_admitted() {
  const char* value = std::getenv("QUORVALEN_TEST_SOFTWARE_GPU");
  // Only the exact text "1" admits software adapters; "true" or "yes" does not.
  return value != nullptr && std::string_view(value) == "1";
}

namespace {

Adapter request_vulkan_adapter(const Instance& instance, WGPUPowerPreference preference, bool fallback) {
  struct Outcome {
    WGPUAdapter adapter = nullptr;
  } outcome;
  WGPURequestAdapterOptions options{};
  options.featureLevel = WGPUFeatureLevel_Core;
  options.powerPreference = preference;
  options.forceFallbackAdapter = fallback ? 1 : 0;
  options.backendType = WGPUBackendType_Vulkan;
  WGPURequestAdapterCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  // The lambda captures nothing, so it converts to the C function pointer. `out` is userdata1, the
  // stack Outcome, and an adapter from a failed request is released rather than leaked.
  callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView, void* out, void*) {
    if (status == WGPURequestAdapterStatus_Success) static_cast<Outcome*>(out)->adapter = adapter;
    else if (adapter != nullptr) wgpu().wgpuAdapterRelease(adapter);
  };
  callback.userdata1 = &outcome;
  WGPUFuture future = wgpu().wgpuInstanceRequestAdapter(instance.get(), &options, callback);
  instance.wait(future);
  return Adapter(outcome.adapter);
}

}  // namespace

std::vector<FoundAdapter> list_vulkan_adapters(const Instance& instance) {
  // The C API hands out one adapter per request, so each preference is asked once and
  // repeats are dropped.
  const std::tuple<WGPUPowerPreference, bool> requests[] = {
      {WGPUPowerPreference_HighPerformance, false},
      {WGPUPowerPreference_LowPower, false},
      {WGPUPowerPreference_Undefined, true},
  };
  std::vector<FoundAdapter> found;
  // Example: on a machine with one graphics card, HighPerformance and LowPower both yield that
  // card, so the second is a repeat. The fallback request can yield a software adapter, which
  // gives two entries in all.
  for (auto [preference, fallback] : requests) {
    Adapter adapter = request_vulkan_adapter(instance, preference, fallback);
    if (!adapter) continue;
    AdapterFacts facts = adapter_facts(adapter.get());
    // A null handle or an adapter on another backend is skipped; the Adapter handle releases it at
    // the end of the iteration.
    if (facts.backend != WGPUBackendType_Vulkan) continue;
    // Two adapters count as the same when vendor id, device id, name and type all match.
    bool seen = false;
    for (const FoundAdapter& f : found) {
      seen = seen || (f.facts.vendor_id == facts.vendor_id && f.facts.device_id == facts.device_id &&
                      f.facts.name == facts.name && f.facts.type == facts.type);
    }
    if (!seen) found.push_back(FoundAdapter{std::move(adapter), std::move(facts)});
  }
  return found;
}

// ---- Device ----

struct DeviceSink {
  DeviceCallbacks callbacks;
  // Set by ~Device before it destroys the device. It is atomic because, with AllowSpontaneous, the
  // lost callback may read it on another thread.
  std::atomic<bool> owner_destroys{false};
};

namespace {

void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void* sink, void*) {
  // The sink is the heap shared_ptr that Device::create allocated. This callback only reads it;
  // on_device_lost alone deletes it.
  auto* s = static_cast<std::shared_ptr<DeviceSink>*>(sink);
  if ((*s)->callbacks.on_error) (*s)->callbacks.on_error(type, text_of(message));
}

void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message, void* sink, void*) {
  // Fires exactly once per device, so the sink's extra owner is given up here.
  auto* s = static_cast<std::shared_ptr<DeviceSink>*>(sink);
  // The owner's destruction and shutdown are normal ends; a failed creation is reported by the
  // request. A device destroyed behind its owner's back is lost to that owner.
  bool normal_end = (reason == WGPUDeviceLostReason_Destroyed && (*s)->owner_destroys.load()) ||
                    reason == WGPUDeviceLostReason_CallbackCancelled || reason == WGPUDeviceLostReason_FailedCreation;
  if (!normal_end && (*s)->callbacks.on_lost) (*s)->callbacks.on_lost(reason, text_of(message));
  // Drops the callbacks' reference. The DeviceSink itself lives on for as long as a Device still
  // holds sink_.
  delete s;
}

// The software driver fails inside the library, beyond any error, when the process runs out of
// address space: while it makes a device, or by handing out unusable memory that the library
// then writes to. A limit that cannot hold a device's threads and buffers refuses the device.
Status check_address_space() {
  rlimit limit{};
  // A failed query or an unlimited address space lets the request go ahead.
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
  // Example: ulimit -v 2097152 gives rlim_cur 2147483648, which is below 3221225472, so the error
  // names 2048 MB and 3072 MB.
  if (limit.rlim_cur >= DEVICE_ADDRESS_SPACE_BYTES) return {};
  constexpr uint64_t MIB = 1024 * 1024;
  return fehler("der Prozess darf nur " + std::to_string(limit.rlim_cur / MIB) +
                " MB Adressraum belegen (ulimit -v), ein Geraet der GPU-Schnittstelle braucht mindestens " +
                std::to_string(DEVICE_ADDRESS_SPACE_BYTES / MIB) + " MB");
}

}  // namespace

Ergebnis<std::unique_ptr<Device>> Device::create(std::shared_ptr<Instance> instance, WGPUAdapter adapter,
                                                 Request request) {
  // Checked before callback_owner is allocated, so refusing here allocates nothing that the lost
  // callback would have to free.
  QV_VERSUCHE(check_address_space());
  auto sink = std::make_shared<DeviceSink>();
  sink->callbacks = std::move(request.callbacks);
  // Owned by the callbacks until device loss; kept alive past the Device for late callbacks.
  auto* callback_owner = new std::shared_ptr<DeviceSink>(sink);

  WGPUDeviceDescriptor descriptor{};
  // The view points into request.label, which is held by value until create returns, so the label
  // stays valid through the request. The feature and toggle arrays below follow the same rule.
  descriptor.label = view(request.label);
  descriptor.requiredFeatureCount = request.required_features.size();
  descriptor.requiredFeatures = request.required_features.data();
  descriptor.requiredLimits = request.required_limits;
  descriptor.defaultQueue.label = view(request.label);
  // Device loss may arrive at any time and on any thread, unlike the request's WaitAnyOnly
  // callback.
  descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  descriptor.deviceLostCallbackInfo.callback = on_device_lost;
  descriptor.deviceLostCallbackInfo.userdata1 = callback_owner;
  descriptor.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
  descriptor.uncapturedErrorCallbackInfo.userdata1 = callback_owner;
  WGPUDawnTogglesDescriptor schalter{};
  // The toggle struct is chained only when there are toggles. It lives on this stack frame, which
  // outlasts the request call.
  if (!request.disabled_toggles.empty()) {
    schalter.chain.sType = WGPUSType_DawnTogglesDescriptor;
    schalter.disabledToggleCount = request.disabled_toggles.size();
    schalter.disabledToggles = request.disabled_toggles.data();
    descriptor.nextInChain = &schalter.chain;
  }

  struct Outcome {
    WGPUDevice device = nullptr;
    std::string message;
    bool answered = false;
  } outcome;
  WGPURequestDeviceCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message, void* out, void*) {
    auto* o = static_cast<Outcome*>(out);
    o->answered = true;
    if (status == WGPURequestDeviceStatus_Success) o->device = device;
    else o->message = text_of(message);
  };
  callback.userdata1 = &outcome;
  WGPUFuture future = wgpu().wgpuAdapterRequestDevice(adapter, &descriptor, callback);
  // A timeout and a wait that ends without the callback both count as no answer.
  if (!instance->wait(future) || !outcome.answered) return fehler("keine Antwort auf die Anfrage nach einem Geraet");
  // A failed request has already fired device-lost (FailedCreation), which freed the owner.
  if (outcome.device == nullptr)
    return fehler(outcome.message.empty() ? std::string("unbekannter Fehler") : outcome.message);
  // `sink` goes to the Device, so the callbacks and the owner share one DeviceSink.
  return std::unique_ptr<Device>(new Device(std::move(instance), outcome.device, std::move(sink)));
}

// The queue is fetched once here and released in ~Device.
Device::Device(std::shared_ptr<Instance> instance, WGPUDevice device, std::shared_ptr<DeviceSink> sink)
    : instance_(std::move(instance)),
      device_(device),
      queue_(wgpu().wgpuDeviceGetQueue(device)),
      sink_(std::move(sink)) {}

Device::~Device() {
  // Must come before wgpuDeviceDestroy. Otherwise the loss with the reason Destroyed that the
  // destroy triggers would reach on_lost.
  sink_->owner_destroys.store(true);
  // Releases the queue reference, destroys the device, then gives up this layer's device
  // reference.
  wgpu().wgpuQueueRelease(queue_);
  wgpu().wgpuDeviceDestroy(device_);
  wgpu().wgpuDeviceRelease(device_);
}

// The command buffer stays owned by the caller's Handle; only its raw handle goes to the queue.
void Device::submit(const CommandBuffer& commands) const {
  WGPUCommandBuffer buffer = commands.get();
  wgpu().wgpuQueueSubmit(queue_, 1, &buffer);
}

// Covers only the work that was submitted before this call.
bool Device::wait_idle() const {
  struct Outcome {
    bool done = false;
  } outcome;
  WGPUQueueWorkDoneCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUQueueWorkDoneStatus status, WGPUStringView, void* out, void*) {
    static_cast<Outcome*>(out)->done = status == WGPUQueueWorkDoneStatus_Success;
  };
  callback.userdata1 = &outcome;
  WGPUFuture future = wgpu().wgpuQueueOnSubmittedWorkDone(queue_, callback);
  return instance_->wait(future) && outcome.done;
}

std::optional<std::vector<uint8_t>> Device::read_mapped(WGPUBuffer buffer, uint64_t offset, uint64_t size) const {
  // Example: a size of 10 is mapped as 8 bytes and a size of 3 as 0 bytes. The offset is passed
  // through unchanged.
  size = size / 4 * 4;  // WebGPU maps whole words only
  struct Outcome {
    bool mapped = false;
  } outcome;
  WGPUBufferMapCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* out, void*) {
    static_cast<Outcome*>(out)->mapped = status == WGPUMapAsyncStatus_Success;
  };
  callback.userdata1 = &outcome;
  WGPUFuture future = wgpu().wgpuBufferMapAsync(buffer, WGPUMapMode_Read, offset, size, callback);
  // On a timeout or a failed mapping, the buffer was never mapped, so there is nothing to unmap.
  if (!instance_->wait(future) || !outcome.mapped) return std::nullopt;
  const void* range = wgpu().wgpuBufferGetConstMappedRange(buffer, offset, size);
  std::optional<std::vector<uint8_t>> bytes;
  // A null range still unmaps the buffer and returns nothing.
  if (range != nullptr) {
    bytes.emplace(size);
    std::memcpy(bytes->data(), range, size);
  }
  wgpu().wgpuBufferUnmap(buffer);
  return bytes;
}

void Device::push_error_scope(WGPUErrorFilter filter) const { wgpu().wgpuDevicePushErrorScope(device_, filter); }

// A failed pop and an error caught by the scope both yield a message. A timeout also yields a
// message rather than nothing, so callers see it as an error.
std::optional<std::string> Device::pop_error_scope() const {
  struct Outcome {
    bool error = false;
    std::string message;
  } outcome;
  WGPUPopErrorScopeCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* out, void*) {
    auto* o = static_cast<Outcome*>(out);
    if (status != WGPUPopErrorScopeStatus_Success) {
      o->error = true;
      o->message = "Fehlerbereich liess sich nicht schliessen";
    } else if (type != WGPUErrorType_NoError) {
      o->error = true;
      o->message = text_of(message);
    }
  };
  callback.userdata1 = &outcome;
  WGPUFuture future = wgpu().wgpuDevicePopErrorScope(device_, callback);
  if (!instance_->wait(future)) return std::string("keine Antwort auf den Fehlerbereich");
  if (outcome.error) return outcome.message;
  return std::nullopt;
}

Buffer Device::create_buffer(std::string_view label, WGPUBufferUsage usage, uint64_t size,
                             bool mapped_at_creation) const {
  WGPUBufferDescriptor descriptor{};
  descriptor.label = view(label);
  descriptor.usage = usage;
  descriptor.size = size;
  descriptor.mappedAtCreation = mapped_at_creation ? 1 : 0;
  return Buffer(wgpu().wgpuDeviceCreateBuffer(device_, &descriptor));
}

Buffer Device::create_filled_buffer(std::string_view label, WGPUBufferUsage usage, uint64_t size,
                                    const std::function<void(std::span<uint8_t>)>& fill) const {
  Buffer buffer = create_buffer(label, usage, size, true);
  // The whole buffer is mapped from offset 0, so `fill` sees exactly `size` bytes.
  void* range = buffer ? wgpu().wgpuBufferGetMappedRange(buffer.get(), 0, size) : nullptr;
  if (range != nullptr) {
    fill(std::span<uint8_t>(static_cast<uint8_t*>(range), size));
    wgpu().wgpuBufferUnmap(buffer.get());
    return buffer;
  }
  // Without the memory to map it, the library hands out no buffer (or one without a mapping)
  // and says nothing. An unmapped buffer stands in, so that nothing downstream meets a null
  // handle, and the failure goes where the device's errors go: the library's own message
  // when the stand-in fails as well, else ours.
  if (buffer) wgpu().wgpuBufferUnmap(buffer.get());
  push_error_scope(WGPUErrorFilter_OutOfMemory);
  Buffer stand_in = create_buffer(label, usage, size);
  const std::optional<std::string> library_message = pop_error_scope();
  const std::string message = library_message.value_or("kein Speicher, um den Puffer \"" + std::string(label) + "\" (" +
                                                       std::to_string(size) + " Byte) zu fuellen");
  // Injecting the error sends it to whatever scope the caller has open, or to on_error, as if the
  // library had reported it.
  wgpu().wgpuDeviceInjectError(device_, WGPUErrorType_OutOfMemory, view(message));
  return stand_in;
}

ShaderModule Device::create_wgsl_module(std::string_view label, std::string_view code) const {
  // The WGSL source is chained into the descriptor. Errors in the code are not inspected here;
  // they reach the error scope or on_error.
  WGPUShaderSourceWGSL source{};
  source.chain.sType = WGPUSType_ShaderSourceWGSL;
  source.code = view(code);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &source.chain;
  descriptor.label = view(label);
  return ShaderModule(wgpu().wgpuDeviceCreateShaderModule(device_, &descriptor));
}

ComputePipeline Device::create_compute_pipeline(std::string_view label, const ShaderModule& module,
                                                std::string_view entry_point) const {
  WGPUComputePipelineDescriptor descriptor{};
  descriptor.label = view(label);
  descriptor.layout = nullptr;  // automatic layout from the shader
  descriptor.compute.module = module.get();
  descriptor.compute.entryPoint = view(entry_point);
  return ComputePipeline(wgpu().wgpuDeviceCreateComputePipeline(device_, &descriptor));
}

BindGroup Device::create_buffer_bind_group(std::string_view label, WGPUBindGroupLayout layout,
                                           const std::vector<std::pair<uint32_t, WGPUBuffer>>& entries) const {
  std::vector<WGPUBindGroupEntry> list;
  // Each entry binds its buffer from offset 0 over its whole size, in the order given.
  for (auto [binding, buffer] : entries) {
    WGPUBindGroupEntry entry{};
    entry.binding = binding;
    entry.buffer = buffer;
    entry.offset = 0;
    entry.size = WGPU_WHOLE_SIZE;
    list.push_back(entry);
  }
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = view(label);
  descriptor.layout = layout;
  descriptor.entryCount = list.size();
  descriptor.entries = list.data();
  return BindGroup(wgpu().wgpuDeviceCreateBindGroup(device_, &descriptor));
}

CommandEncoder Device::create_encoder() const {
  WGPUCommandEncoderDescriptor descriptor{};
  // An empty descriptor, so the encoder gets no label.
  return CommandEncoder(wgpu().wgpuDeviceCreateCommandEncoder(device_, &descriptor));
}

// A free function, because finishing an encoder needs no device.
CommandBuffer finish(const CommandEncoder& encoder) {
  WGPUCommandBufferDescriptor descriptor{};
  return CommandBuffer(wgpu().wgpuCommandEncoderFinish(encoder.get(), &descriptor));
}

}  // namespace quorvalen::gpu
