/*
 * Runs the measuring process's side of the crash guard. start_guard spawns this program as the
 * guard with a pipe on its standard input, stores the write end in one file-level descriptor
 * guarded by one mutex, and installs a fatal hook and crash signal handlers. Each sender builds
 * one JSON object and writes it as one compact line under that mutex; the first failed write
 * closes the pipe, so later sends do nothing. The crash handler builds its line in a fixed buffer
 * on the stack and only tries the mutex, so a crash while a send holds it loses the line instead
 * of blocking.
 */
#include "fehlerbericht/guard_pipe.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <climits>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "fehlerbericht/reports_folder.h"
#include "json/writer.h"
#include "plattform/exit_code.h"
#include "plattform/folders.h"
#include "plattform/process.h"
#include "run_record/run_json.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "util/report_text.h"

namespace quorvalen {
namespace {

// GUARD_PIPE: the write end, or -1. The crash handlers only try the lock, never wait for it.
std::mutex& pipe_lock() {
  // Function-local static, built on first use, so every sender and the handler share this one
  // mutex.
  static std::mutex lock;
  return lock;
}
// -1 means no pipe; every sender checks it under the lock.
int pipe_fd = -1;

// Writes everything; false on an error or a write that moved nothing. Async-signal-safe.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    // An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Caller holds the lock.
void give_up_pipe() {
  // After this, sends are dropped until attach_guard_pipe hands in a new descriptor.
  if (pipe_fd >= 0) ::close(pipe_fd);
  pipe_fd = -1;
}

JsonValue optional_text(const std::optional<std::string>& text) {
  return text ? JsonValue::string(*text) : JsonValue::null();
}

JsonValue optional_number(const std::optional<double>& value) {
  return value ? JsonValue::float_number(*value) : JsonValue::null();
}

// Keys are set in alphabetical order, as in every sender here; a missing reading becomes JSON null
// rather than an absent key.
JsonValue tele_entry(const std::optional<std::string>& device, const TelemetrySample& sample) {
  JsonValue::Array throttle;
  for (const std::string& code : sample.throttle) throttle.push_back(JsonValue::string(code));
  JsonValue entry = JsonValue::object();
  entry.set("clock_mhz", optional_number(sample.clock_mhz));
  entry.set("device", optional_text(device));
  entry.set("power_w", optional_number(sample.power_w));
  entry.set("source", optional_text(sample.source));
  entry.set("temp_c", optional_number(sample.temp_c));
  entry.set("throttle", JsonValue::array(std::move(throttle)));
  return entry;
}

// ---- crash handlers: everything below runs inside a signal handler ----

struct LineBuffer {
  // Fixed size so the handler allocates nothing; add stops quietly at 1024 bytes and cuts the line
  // there.
  char text[1024];
  std::size_t size = 0;
  void add(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && size < sizeof text; ++i) text[size++] = s[i];
  }
  void add(const char* s) { add(s, std::strlen(s)); }
  // Digits are collected least significant first and emitted in reverse: 0x1A with min_digits 4
  // gives 0x001A.
  void add_hex(std::uintptr_t value, int min_digits) {
    char digits[sizeof(value) * 2];
    int count = 0;
    do {
      digits[count++] = "0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (count < min_digits) digits[count++] = '0';
    add("0x");
    while (count > 0) add(&digits[--count], 1);
  }
  // A JSON string of the file name; ill-formed UTF-8 becomes U+FFFD, so the guard can read the line.
  void add_json_name(const char* name) {
    add("\"");
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    std::size_t i = 0;
    while (bytes[i] != 0) {
      unsigned char b = bytes[i];
      // Control bytes become spaces, so the message stays one line.
      if (b < 0x20) {
        add(" ");
        ++i;
      } else if (b == '"' || b == '\\') {
        add("\\");
        add(reinterpret_cast<const char*>(&bytes[i]), 1);
        ++i;
      } else if (b < 0x80) {
        add(reinterpret_cast<const char*>(&bytes[i]), 1);
        ++i;
      } else {
        // The lead byte sets the sequence length; bytes 0x80 to 0xC1 get length 0 and are
        // replaced.
        std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        bool valid = length > 0;
        // Stops at the first byte that is not a continuation byte, the terminating 0 included, so
        // it never reads past the string.
        for (std::size_t k = 1; valid && k < length; ++k) valid = (bytes[i + k] & 0xC0) == 0x80;
        if (valid && length == 3) {
          // Rejects overlong three-byte forms (E0 followed by a byte below A0) and UTF-16
          // surrogates (ED followed by A0 or above).
          valid = !(b == 0xE0 && bytes[i + 1] < 0xA0) && !(b == 0xED && bytes[i + 1] >= 0xA0);
        }
        if (valid && length == 4) {
          // Rejects overlong four-byte forms and code points above U+10FFFF.
          valid = !(b == 0xF0 && bytes[i + 1] < 0x90) && !(b == 0xF4 && bytes[i + 1] >= 0x90);
        }
        if (valid) {
          add(reinterpret_cast<const char*>(&bytes[i]), length);
          i += length;
        } else {
          // One replacement character per bad byte; scanning resumes at the next byte.
          add("\xEF\xBF\xBD");
          ++i;
        }
      }
    }
    add("\"");
  }
};

// Text after the last slash or backslash; the whole path when there is none.
const char* file_name_part(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

// Written before the crash handlers are installed, only read by them.
char crash_temp_folder[PATH_MAX] = {};

// Writes one line of the form {"code":...,"module":...,"offset":...,"t":"exception"}, using the
// faulting instruction address from the context, or si_addr when no context is given.
void on_crash_signal(int signal_number, siginfo_t* info, void* context) {
  // Saved because write, dladdr and rmdir may change errno for the interrupted code.
  int saved_errno = errno;
  std::uintptr_t address = 0;
  if (context != nullptr) {
    address = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  } else if (info != nullptr) {
    address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  }
  LineBuffer line;
  line.add("{\"code\":\"");
  line.add_hex(exception_code_for_signal(signal_number), 8);
  line.add("\",\"module\":");
  Dl_info module{};
  // Only an address inside a loaded object yields a file name and a load base; offset is the
  // address minus that base.
  bool in_module =
      address != 0 && dladdr(reinterpret_cast<void*>(address), &module) != 0 && module.dli_fbase != nullptr;
  const char* name = in_module && module.dli_fname != nullptr ? file_name_part(module.dli_fname) : "";
  if (in_module && name[0] != 0) {
    line.add_json_name(name);
  } else {
    line.add("null");
  }
  line.add(",\"offset\":");
  if (in_module) {
    line.add("\"");
    line.add_hex(address - reinterpret_cast<std::uintptr_t>(module.dli_fbase), 1);
    line.add("\"");
  } else {
    line.add("null");
  }
  line.add(",\"t\":\"exception\"}\n");
  // try_lock only: if the crashing thread already holds the lock, waiting for it would hang the
  // process.
  if (pipe_lock().try_lock()) {
    if (pipe_fd >= 0 && !write_all(pipe_fd, line.text, line.size)) give_up_pipe();
    pipe_lock().unlock();
  }
  // A crashed run cannot reach its clean-up: its private temporary folder goes here if empty.
  if (crash_temp_folder[0] != 0) ::rmdir(crash_temp_folder);
  errno = saved_errno;
  // The handler was reset to the default on entry: the signal now ends the process as usual.
  raise(signal_number);
}

// All five get the same handler; SA_RESETHAND restores each one's default after its first
// delivery.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

}  // namespace

WaechterLeitung::~WaechterLeitung() {
  // A moved-from or ended handle holds -1 and leaves the pipe alone.
  if (pid_ >= 0) close_guard_pipe();
}

void attach_guard_pipe(int fd) {
  // Any earlier pipe is closed before the new descriptor takes its place.
  std::lock_guard guard(pipe_lock());
  give_up_pipe();
  pipe_fd = fd;
}

void close_guard_pipe() {
  std::lock_guard guard(pipe_lock());
  give_up_pipe();
}

bool guard_pipe_present() {
  std::lock_guard guard(pipe_lock());
  return pipe_fd >= 0;
}

std::optional<WaechterLeitung> start_guard() {
  auto program = own_executable_path();
  if (!program) return std::nullopt;
  std::filesystem::path folder = reports_folder();
  if (!uses_local_store()) (void)create_private_folders(folder);  // the local store creates it on demand
  auto child = spawn_with_input_pipe(*program, {"--waechter", std::to_string(getpid()), folder.string()});
  if (!child) return std::nullopt;
  // The pipe is attached before the hooks are installed, so their first message already has
  // somewhere to go.
  attach_guard_pipe(child->input_fd);
  install_guard_panic_hook();
  install_guard_crash_handlers();
  return WaechterLeitung(child->pid);
}

void end_guard(WaechterLeitung leitung) {
  end_guard_pipe();
  // Marks the by-value handle as ended, so its destructor skips close_guard_pipe.
  leitung.pid_ = -1;
}

void end_guard_pipe() {
  // Sent before the close, so "ende" is the last line the guard receives.
  send_guard_message(JsonValue::object({{"t", JsonValue::string("ende")}}));
  close_guard_pipe();
}

void send_guard_message(const JsonValue& message) {
  std::lock_guard guard(pipe_lock());
  if (pipe_fd < 0) return;
  // Serialized and written under the lock, so lines from different threads never interleave.
  std::string line = write_json(message, JsonLayout::Compact);
  line.push_back('\n');
  if (!write_all(pipe_fd, line.data(), line.size())) give_up_pipe();
}

void send_log_line(double seconds, const std::string& cleaned_text) {
  JsonValue message = JsonValue::object();
  // Non-finite seconds become null, since JSON has no NaN or infinity.
  message.set("s", std::isfinite(seconds) ? JsonValue::float_number(seconds) : JsonValue::null());
  message.set("t", JsonValue::string("line"));
  message.set("x", JsonValue::string(cleaned_text));
  send_guard_message(message);
}

void send_measuring_on() {
  send_guard_message(JsonValue::object({{"on", JsonValue::boolean(true)}, {"t", JsonValue::string("messen")}}));
}

void send_measuring_off() {
  send_guard_message(JsonValue::object({{"on", JsonValue::boolean(false)}, {"t", JsonValue::string("messen")}}));
}

void send_system_info(const SystemKurz& system, const Hardware& hardware) {
  JsonValue message = JsonValue::object();
  message.set("hardware", hardware_to_value(hardware));
  message.set("system", system_kurz_to_value(system));
  message.set("t", JsonValue::string("system"));
  send_guard_message(message);
}

void send_result_values(const std::vector<CoreResult>& results) {
  JsonValue::Array values;
  for (const CoreResult& result : results) {
    JsonValue entry = JsonValue::object();
    entry.set("core", JsonValue::string(result.core));
    entry.set("median", JsonValue::float_number(result.median));
    entry.set("unit", JsonValue::string(result.unit));
    values.push_back(std::move(entry));
  }
  send_guard_message(
      JsonValue::object({{"t", JsonValue::string("values")}, {"v", JsonValue::array(std::move(values))}}));
}

void send_telemetry_snapshot(TelemetryStore& store) {
  TelemetrySnapshot newest = newest_samples(store);  // takes and releases the sampler's lock
  JsonValue::Array entries;
  if (newest.cpu) entries.push_back(tele_entry(std::nullopt, *newest.cpu));
  // The CPU entry comes first with device null; GPU device names are cleaned before they are sent.
  for (const auto& [device, sample] : newest.gpu) entries.push_back(tele_entry(clean_report_text(device), sample));
  send_guard_message(
      JsonValue::object({{"t", JsonValue::string("tele")}, {"v", JsonValue::array(std::move(entries))}}));
}

JsonValue panic_message(const FatalInfo& info) {
  JsonValue message = JsonValue::object();
  if (info.file.empty()) {
    message.set("location", JsonValue::null());
  } else {
    message.set("location",
                JsonValue::string(std::string(file_name_part(info.file.c_str())) + ":" + std::to_string(info.line)));
  }
  message.set("message", JsonValue::string(clean_report_text(info.full_message())));
  message.set("t", JsonValue::string("panic"));
  return message;
}

void install_guard_panic_hook() {
  FatalHook previous = take_fatal_hook();
  // The previous hook still runs after the message, so the earlier fatal handling is kept.
  set_fatal_hook([previous = std::move(previous)](const FatalInfo& info) {
    send_guard_message(panic_message(info));
    previous(info);
  });
}

void install_guard_crash_handlers() {
  // Copied into the static array ahead of time so the handler needs no allocation; a path too long
  // for it is skipped, and the folder stays.
  if (auto folder = own_temp_folder_to_remove(); folder && folder->native().size() < sizeof crash_temp_folder) {
    std::memcpy(crash_temp_folder, folder->c_str(), folder->native().size() + 1);
  }
  // A stack overflow can only be reported from a stack of its own (this thread's).
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  // Applies to the calling thread only; SA_ONSTACK below makes the handlers run on it.
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = on_crash_signal;
  // SA_RESETHAND lets the handler's final raise end the process with the default action.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : CRASH_SIGNALS) sigaction(signal_number, &action, nullptr);
}

std::string exception_code_text(std::uint32_t code) {
  char text[16];
  // %08X pads to at least eight upper-case hexadecimal digits.
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

}  // namespace quorvalen
