/*
 * Exercises the WebGPU wrapper against a real library: loading from a bad path, then, in the
 * SoftwareDevice fixture, an instance, its Vulkan adapters and devices made on the first adapter.
 * SetUp points the loader at QUORVALEN_WEBGPU_LIBRARY and sets the test environment variable
 * before Instance::create, and make_device builds on the instance and adapters it leaves behind.
 * The tests follow where errors go, to the innermost error scope if one is pushed and otherwise to
 * DeviceCallbacks::on_error, and check that on_lost fires for a forced loss but not for
 * destruction or a refused request.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen::gpu {
namespace {

// Runs first in its own process (ctest runs every case alone): nothing is loaded yet.
TEST(WebGpuLibrary, MissingLibraryIsReportedWithItsPath) {
  // A path that cannot exist, so load_webgpu must fail and its message must name the path.
  set_webgpu_library_path("/nonexistent/libwebgpu_wrapper.so");
  auto api = load_webgpu();
  ASSERT_FALSE(api.ok());
  EXPECT_NE(api.fehler().find("/nonexistent/libwebgpu_wrapper.so"), std::string::npos);
}

class SoftwareDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    set_webgpu_library_path(QUORVALEN_WEBGPU_LIBRARY);
    // The third argument 1 replaces any value the environment already had.
    setenv("QUORVALEN_TEST_SOFTWARE_GPU", "1", 1);
    auto created = Instance::create();
    ASSERT_TRUE(created.ok()) << created.fehler();
    instance = *created;
    // make_device takes adapters.front(), so an empty list must end SetUp here.
    adapters = list_vulkan_adapters(*instance);
    ASSERT_FALSE(adapters.empty()) << "no Vulkan adapter (is lavapipe installed?)";
  }

  // Returns nullptr when creation fails, after recording the failure, so callers follow with
  // ASSERT_TRUE(device).
  std::unique_ptr<Device> make_device(DeviceCallbacks callbacks = {}) {
    Device::Request request;
    request.label = "quorvalen-test";
    request.callbacks = std::move(callbacks);
    auto device = Device::create(instance, adapters.front().adapter.get(), std::move(request));
    EXPECT_TRUE(device.ok()) << device.fehler();
    return device.ok() ? std::move(*device) : nullptr;
  }

  std::shared_ptr<Instance> instance;
  std::vector<FoundAdapter> adapters;
};

TEST_F(SoftwareDevice, AdaptersAreVulkanOnlyAndDistinct) {
  for (const FoundAdapter& a : adapters) {
    EXPECT_EQ(a.facts.backend, WGPUBackendType_Vulkan);
    EXPECT_FALSE(a.facts.name.empty());
  }
  // No two adapters may share both name and device id, so one adapter is not listed twice.
  for (size_t i = 0; i < adapters.size(); ++i)
    for (size_t j = i + 1; j < adapters.size(); ++j)
      EXPECT_FALSE(adapters[i].facts.name == adapters[j].facts.name &&
                   adapters[i].facts.device_id == adapters[j].facts.device_id);
}

TEST_F(SoftwareDevice, SelfTestComputesAndRendersKnownValues) {
  auto device = make_device();
  ASSERT_TRUE(device);
  Status test = run_self_test(*device);
  EXPECT_TRUE(test.ok()) << test.fehler();
}

TEST_F(SoftwareDevice, ErrorsReachScopeOrCallbackAndDestroyIsNoLoss) {
  std::atomic<int> errors{0}, losses{0};
  std::string last_error;
  {
    DeviceCallbacks callbacks;
    callbacks.on_error = [&](WGPUErrorType, const std::string& message) {
      last_error = message;
      ++errors;
    };
    callbacks.on_lost = [&](WGPUDeviceLostReason, const std::string&) { ++losses; };
    auto device = make_device(std::move(callbacks));
    ASSERT_TRUE(device);

    // MapRead may only go with CopyDst: an invalid buffer is a validation error.
    device->push_error_scope(WGPUErrorFilter_Validation);
    Buffer bad = device->create_buffer("falsch", WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, 64);
    // The scope catches the invalid buffer's error, so on_error is not called and errors stays 0.
    auto captured = device->pop_error_scope();
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(device->pop_error_scope().has_value(), true) << "popping an empty stack is an error";

    // With no scope left, this second invalid buffer's error reaches on_error, and its message
    // must name the label.
    Buffer bad_again = device->create_buffer("falsch", WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, 64);
    EXPECT_EQ(errors.load(), 1);
    EXPECT_NE(last_error.find("falsch"), std::string::npos) << last_error;
  }
  // The device was destroyed at the closing brace above; that must not count as a loss.
  EXPECT_EQ(losses.load(), 0);
}

TEST_F(SoftwareDevice, ARefusedRequestGivesTheLibrarysReasonAndNoLoss) {
  WGPULimits limits = adapter_limits(adapters.front().adapter.get());
  // 2^30 exceeds what the adapter allows, so Device::create must fail with a non-empty reason.
  limits.maxComputeWorkgroupSizeX = 1u << 30;  // more than any adapter offers
  std::atomic<int> losses{0};
  Device::Request request;
  request.label = "zu-viel";
  request.required_limits = &limits;
  request.callbacks.on_lost = [&](WGPUDeviceLostReason, const std::string&) { ++losses; };
  auto device = Device::create(instance, adapters.front().adapter.get(), std::move(request));
  ASSERT_FALSE(device.ok());
  EXPECT_FALSE(device.fehler().empty());
  // A refused request never produced a device, so on_lost must stay silent.
  EXPECT_EQ(losses.load(), 0);
}

// More than any address space holds, so the library cannot allocate memory to map: it hands
// out no buffer at all and reports nothing. The caller gets an unfilled stand-in and an
// out-of-memory error naming the buffer, in its error scope or, without one, at its handler.
TEST_F(SoftwareDevice, ABufferThatCannotBeMappedComesBackUnfilledWithAnOutOfMemoryError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers end the process on an allocation this large instead of failing it";
#endif
  // 2^62 is 4,611,686,018,427,387,904, the byte count the expected message quotes.
  const uint64_t huge = uint64_t{1} << 62;
  // Once with an out-of-memory scope pushed and once without, so both routes for the error are
  // checked.
  for (const bool scoped : {true, false}) {
    SCOPED_TRACE(scoped ? "in an error scope" : "at the error handler");
    std::vector<std::pair<WGPUErrorType, std::string>> handled;
    DeviceCallbacks callbacks;
    callbacks.on_error = [&](WGPUErrorType type, const std::string& message) { handled.emplace_back(type, message); };
    auto device = make_device(std::move(callbacks));
    ASSERT_TRUE(device);
    if (scoped) device->push_error_scope(WGPUErrorFilter_OutOfMemory);
    bool filled = false;
    Buffer buffer = device->create_filled_buffer("riesig", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, huge,
                                                 [&](std::span<uint8_t>) { filled = true; });
    // A buffer handle still comes back, but the fill callback never runs.
    EXPECT_TRUE(buffer);
    EXPECT_FALSE(filled);
    std::optional<std::string> out_of_memory;
    if (scoped) out_of_memory = device->pop_error_scope();
    // Without a scope the error arrives at on_error, so the message is taken from the handled
    // list.
    for (const auto& [type, message] : handled)
      if (type == WGPUErrorType_OutOfMemory) out_of_memory = message;
    ASSERT_TRUE(out_of_memory.has_value());
    EXPECT_NE(out_of_memory->find("\"riesig\" (4611686018427387904 Byte)"), std::string::npos) << *out_of_memory;
  }
}

TEST_F(SoftwareDevice, ARealLossReachesTheLostHandlerOnce) {
  std::atomic<int> losses{0};
  std::atomic<WGPUDeviceLostReason> reason{WGPUDeviceLostReason_Destroyed};
  DeviceCallbacks callbacks;
  callbacks.on_lost = [&](WGPUDeviceLostReason r, const std::string&) {
    reason = r;
    ++losses;
  };
  auto device = make_device(std::move(callbacks));
  ASSERT_TRUE(device);
  // Forces a loss with reason Unknown, which must replace the Destroyed value reason starts with.
  wgpu().wgpuDeviceForceLoss(device->get(), WGPUDeviceLostReason_Unknown, view("test"));
  device->wait_idle();  // lets the loss be delivered
  device.reset();       // destroying a lost device reports nothing more
  EXPECT_EQ(losses.load(), 1);
  EXPECT_EQ(reason.load(), WGPUDeviceLostReason_Unknown);
}

TEST_F(SoftwareDevice, ReadMappedCutsToWholeWordsAndWaitsForWork) {
  auto device = make_device();
  ASSERT_TRUE(device);
  // Fills the 16 bytes with 1 to 16, so each byte holds its index plus one.
  Buffer source = device->create_filled_buffer("quelle", WGPUBufferUsage_CopySrc, 16, [](std::span<uint8_t> b) {
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
  });
  Buffer target = device->create_buffer("ziel", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, 16);
  CommandEncoder encoder = device->create_encoder();
  wgpu().wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), source.get(), 0, target.get(), 0, 16);
  device->submit(finish(encoder));
  // The copy must be finished before the target is mapped, or the read would not see the copied
  // bytes.
  EXPECT_TRUE(device->wait_idle());
  auto bytes = device->read_mapped(target.get(), 0, 15);
  ASSERT_TRUE(bytes.has_value());
  // A request for 15 bytes rounds down to 12, the largest multiple of four; bytes 0 and 11 then
  // hold 1 and 12.
  ASSERT_EQ(bytes->size(), 12u);
  EXPECT_EQ((*bytes)[0], 1);
  EXPECT_EQ((*bytes)[11], 12);
}

}  // namespace
}  // namespace quorvalen::gpu
