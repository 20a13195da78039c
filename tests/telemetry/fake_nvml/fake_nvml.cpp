// A stand-in for the NVIDIA Management Library with fixed devices and answers, built in
// variants that lack entry points or fail at start. Only the C entry points are exported.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

struct FakeDevice {
  const char* name;  // nullptr: the name call fails
  unsigned clock_mhz;
  int clock_code;
  unsigned temp_c;
  int value_code;  // non-zero: temperature and power calls fail with it
  unsigned power_mw;
  unsigned limit_mw;
  unsigned long long throttle_mask;
  int threshold_code;
  unsigned threshold_c;
};

FakeDevice DEVICES[] = {
    {"NVIDIA GeForce RTX 4070", 2505, 0, 66, 0, 123456, 200000, 0x84, 0, 83},
    {nullptr, 0, 3, 71, 0, 80000, 150000, 0x1, 3, 0},
    {"Quadro K2000", 0, 3, 0, 3, 0, 0, 0, 0, 95},
};
// The silent variant has only the card that answers no value call.
#if defined(FAKE_NVML_SPARSE)
constexpr unsigned FIRST_DEVICE = 0, DEVICE_COUNT = 1;
#elif defined(FAKE_NVML_SILENT)
constexpr unsigned FIRST_DEVICE = 2, DEVICE_COUNT = 1;
#else
constexpr unsigned FIRST_DEVICE = 0, DEVICE_COUNT = 2;
#endif

std::atomic<bool> HOLD{false};
std::atomic<bool> WAITING{false};
std::atomic<int> SHUTDOWNS{0};

FakeDevice* device(void* handle) { return static_cast<FakeDevice*>(handle); }

}  // namespace

extern "C" {

// Test controls: hold makes the clock call wait until released; waiting tells whether a
// caller is held there now.
void fake_nvml_hold(int on) { HOLD.store(on != 0); }
int fake_nvml_waiting() { return WAITING.load() ? 1 : 0; }
int fake_nvml_shutdowns() { return SHUTDOWNS.load(); }

int nvmlInit_v2() {
#ifdef FAKE_NVML_INIT_FAILS
  return 1;
#else
  return 0;
#endif
}
int nvmlShutdown() {
  SHUTDOWNS.fetch_add(1);
  return 0;
}
int nvmlDeviceGetCount_v2(unsigned* count) {
  *count = DEVICE_COUNT;
  return 0;
}
int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** handle) {
  if (index >= DEVICE_COUNT) return 2;
  *handle = &DEVICES[FIRST_DEVICE + index];
  return 0;
}
int nvmlDeviceGetName(void* handle, char* buffer, unsigned size) {
  if (device(handle)->name == nullptr) return 999;
  std::strncpy(buffer, device(handle)->name, size - 1);
  return 0;
}
int nvmlDeviceGetClockInfo(void* handle, int type, unsigned* mhz) {
  while (HOLD.load()) {
    WAITING.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  WAITING.store(false);
  if (type != 0) return 2;
  if (device(handle)->clock_code != 0) return device(handle)->clock_code;
  *mhz = device(handle)->clock_mhz;
  return 0;
}
int nvmlDeviceGetTemperature(void* handle, int sensor, unsigned* temp) {
  if (sensor != 0) return 2;
  if (device(handle)->value_code != 0) return device(handle)->value_code;
  *temp = device(handle)->temp_c;
  return 0;
}
#ifdef FAKE_NVML_SPARSE
// An older driver: the throttle query under its former name, no power, threshold or offsets
// records, only the VF offset.
int nvmlDeviceGetCurrentClocksThrottleReasons(void* handle, unsigned long long* mask) {
  *mask = device(handle)->throttle_mask;
  return 0;
}
int nvmlDeviceGetGpcClkVfOffset(void*, int* offset) {
  *offset = -50;
  return 0;
}
#else
int nvmlDeviceGetPowerUsage(void* handle, unsigned* mw) {
  if (device(handle)->value_code != 0) return device(handle)->value_code;
  *mw = device(handle)->power_mw;
  return 0;
}
int nvmlDeviceGetEnforcedPowerLimit(void* handle, unsigned* mw) {
  *mw = device(handle)->limit_mw;
  return 0;
}
int nvmlDeviceGetTemperatureThreshold(void* handle, int type, unsigned* temp) {
  if (type != 1) return 2;
  if (device(handle)->threshold_code != 0) return device(handle)->threshold_code;
  *temp = device(handle)->threshold_c;
  return 0;
}
int nvmlDeviceGetCurrentClocksEventReasons(void* handle, unsigned long long* mask) {
  *mask = device(handle)->throttle_mask;
  return 0;
}
// Deliberately exported too: the newer name must win.
int nvmlDeviceGetCurrentClocksThrottleReasons(void*, unsigned long long* mask) {
  *mask = 0x8;
  return 0;
}
int nvmlDeviceGetMaxClockInfo(void* handle, int type, unsigned* mhz) {
  if (type != 0) return 2;
  *mhz = device(handle)->name ? 3105 : 0;
  return 0;
}
struct ClockOffset {
  unsigned version;
  int type, pstate, offset, min_offset, max_offset;
};
int nvmlDeviceGetClockOffsets(void* handle, ClockOffset* record) {
  if (record->version != 0x1000018 || record->type != 0) return 2;
  if (device(handle)->name == nullptr) return 3;
  record->offset = 150;
  return 0;
}
int nvmlDeviceGetGpcClkVfOffset(void*, int* offset) {
  *offset = 7;
  return 0;
}
#endif
}
