#include "ov_platform/crash.hpp"

#include "ov_base/demangle.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/internal/crash_text.hpp"
#include "ov_platform/internal/folders.hpp"
#include "ov_platform/internal/own_file.hpp"

#include <execinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

// The part of GCC's libbacktrace used here (backtrace.h sits in GCC's private include folder, which other
// compilers do not search).
extern "C" {
struct backtrace_state;
using backtrace_error_callback = void (*)(void* data, const char* message, int error_number);
using backtrace_full_callback = int (*)(void* data, std::uintptr_t pc, const char* filename, int line,
                                        const char* function);
backtrace_state* backtrace_create_state(const char* filename, int threaded, backtrace_error_callback error_callback,
                                        void* data);
int backtrace_full(backtrace_state* state, int skip, backtrace_full_callback callback,
                   backtrace_error_callback error_callback, void* data);
}

namespace ov_platform::crash {
namespace {

constexpr std::string_view kTarget = "ov_platform";

// ---- Context slots -------------------------------------------------------------------------------------

std::atomic<const std::string*> g_version{nullptr};

// The quality slot. Besides the mutex-guarded value, the two finished lines are mirrored in a sequence-
// locked buffer of atomics, which every crash path reads without taking a lock: a reader that overlaps a
// write sees the count change and leaves the quality out.
std::mutex g_quality_mutex;
std::optional<std::pair<std::string, double>> g_quality;  // guarded by g_quality_mutex
constexpr std::size_t kQualityLinesBytes = 512;
std::array<std::atomic<char>, kQualityLinesBytes> g_quality_lines{};
std::atomic<std::size_t> g_quality_length{0};
std::atomic<std::uint32_t> g_quality_sequence{0};  // odd while a write is under way

std::size_t read_quality_lines(std::span<char> out) {
  const std::uint32_t before = g_quality_sequence.load(std::memory_order_acquire);
  if (before % 2 != 0) return 0;
  const std::size_t length = std::min(g_quality_length.load(std::memory_order_acquire), out.size());
  // Acquire loads of the bytes keep the second look at the count after them; a byte from a write that
  // began meanwhile then shows that write's odd count.
  for (std::size_t i = 0; i < length; ++i) out[i] = g_quality_lines[i].load(std::memory_order_acquire);
  if (g_quality_sequence.load(std::memory_order_relaxed) != before) return 0;
  return length;
}

// ---- State of the capture ------------------------------------------------------------------------------

// True while one thread records a crash; the system's id of that thread beside it.
std::atomic<bool> g_in_hook{false};
std::atomic<pid_t> g_in_hook_owner{0};

// Claims the right to write the crash file; false when another thread (or an outer crash on this one)
// holds it.
bool claim_writer() {
  if (g_in_hook.exchange(true)) return false;
  g_in_hook_owner.store(::gettid());
  return true;
}

void release_writer() {
  g_in_hook_owner.store(0);
  g_in_hook.store(false);
}
// True once a crash of this process has been handled by the fatal-error or terminate path: the abort that
// follows must not replace its file with a bare SIGABRT.
std::atomic<bool> g_recorded{false};

ov_base::CrashHook g_previous_crash_hook = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous_actions[kFatalSignals.size()];

// The crash file's path as it was at install time, for the signal path, which cannot read the environment.
char g_signal_folder[4096] = {};
char g_signal_file[4096 + 16] = {};

// Buffers of the crash paths; only the thread that holds g_in_hook uses them.
char g_text[internal::kCrashTextBytes];
constexpr std::size_t kBacktraceBytes = 16 * 1024;
char g_backtrace[kBacktraceBytes];

backtrace_state* g_backtrace_state = nullptr;

// ---- Writing the file (async-signal-safe) --------------------------------------------------------------

// Creates `folder` and its missing parents; `folder` is a writable, zero-terminated copy.
bool make_folders(char* folder) {
  for (char* p = folder + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    const int made = ::mkdir(folder, 0755);
    *p = '/';
    if (made != 0 && errno != EEXIST) return false;
  }
  return ::mkdir(folder, 0755) == 0 || errno == EEXIST;
}

// Writes `text` as the whole crash file: create the folder, replace the file, write, flush to the disk.
// Any failure ends the writing silently.
void write_crash_file(const char* folder, const char* file, std::string_view text) {
  if (folder[0] == '\0') return;
  char writable[sizeof g_signal_folder];
  std::size_t length = 0;
  while (folder[length] != '\0' && length + 1 < sizeof writable) {
    writable[length] = folder[length];
    ++length;
  }
  writable[length] = '\0';
  if (!make_folders(writable)) return;
  const int fd = internal::open_own_file(file);
  if (fd < 0) return;
  const char* data = text.data();
  std::size_t left = text.size();
  bool complete = true;
  while (left > 0) {
    const ssize_t put = ::write(fd, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      complete = false;
      break;
    }
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  if (complete) ::fsync(fd);
  ::close(fd);
}

std::uint64_t crash_time_seconds() {
  const double seconds = now_ms() / 1000.0;
  if (!(seconds > 0.0)) return 0;
  if (seconds >= 18446744073709551615.0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(seconds);
}

// Composes the crash text for `message`, `location` and `backtrace` and writes it to `file` in `folder`.
void record(std::string_view message, std::string_view location, std::string_view backtrace, const char* folder,
            const char* file) {
  const std::string* version = g_version.load();
  char quality[kQualityLinesBytes];
  const std::size_t quality_length = read_quality_lines(quality);
  const internal::CrashFacts facts{
      .version = version != nullptr ? std::string_view(*version) : std::string_view(),
      .time_seconds = crash_time_seconds(),
      .uptime_seconds = uptime(),
      .location = location,
      .message = message,
      .quality_lines = std::string_view(quality, quality_length),
      .backtrace = backtrace,
  };
  const std::size_t length = internal::compose_crash_text(facts, g_text);
  write_crash_file(folder, file, std::string_view(g_text, length));
}

// ---- Backtraces ----------------------------------------------------------------------------------------

struct BacktraceText {
  std::string text;
  int frame = 0;
};

int add_frame(void* data, std::uintptr_t pc, const char* filename, int line, const char* function) {
  auto& out = *static_cast<BacktraceText*>(data);
  std::string name;
  if (function != nullptr) {
    name = ov_base::demangle(function);
  } else {
    name = fmt::format("{:#x}", pc);
  }
  out.text += fmt::format("{:>4}: {}\n", out.frame++, name);
  if (filename != nullptr) out.text += fmt::format("             at {}:{}\n", filename, line);
  return out.text.size() > kBacktraceBytes ? 1 : 0;
}

void ignore_backtrace_error(void*, const char*, int) {}

// The current thread's backtrace, symbolised, one numbered entry per frame.
std::string symbolised_backtrace() {
  if (g_backtrace_state == nullptr) return "unsupported backtrace";
  BacktraceText out;
  backtrace_full(g_backtrace_state, 1, add_frame, ignore_backtrace_error, &out);
  if (out.text.empty()) return "unsupported backtrace";
  return out.text;
}

// The current thread's backtrace as raw addresses, written without allocating (for the signal path).
std::string_view raw_backtrace() {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  std::size_t length = 0;
  const auto put = [&](char c) {
    if (length < kBacktraceBytes) g_backtrace[length++] = c;
  };
  for (int i = 0; i < count; ++i) {
    char number[8];
    int digits = 0;
    int n = i;
    do {
      number[digits++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    for (int pad = digits; pad < 4; ++pad) put(' ');
    while (digits > 0) put(number[--digits]);
    put(':');
    put(' ');
    put('0');
    put('x');
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    for (int shift = 60; shift >= 0; shift -= 4) put("0123456789abcdef"[(address >> shift) & 0xF]);
    put('\n');
  }
  if (length == 0) return "unsupported backtrace";
  return {g_backtrace, length};
}

// ---- The C++ crash paths -------------------------------------------------------------------------------

std::string location_text(const std::source_location& where) {
  return fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column());
}

// Records a crash from the fatal-error or terminate path and logs it. `text_payload` tells whether the
// message came from the failure itself (it then follows the location in the log).
void handle_crash(std::string_view raw_message, bool text_payload, std::string_view location) {
  // The writer is claimed before the slow symbolising, so that the abort of another thread's failure in
  // the meantime waits for this file instead of writing its own.
  const bool writer = claim_writer();
  const std::string backtrace = symbolised_backtrace();
  const std::string message = text_payload ? ov_base::from_utf8_lossy(raw_message) : std::string("a panic");
  if (writer) {
    if (const auto folder = crash_folder()) {
      const std::string folder_text = folder->string();
      const std::string file_text = (*folder / "crash.txt").string();
      record(message, location, backtrace, folder_text.c_str(), file_text.c_str());
    }
    g_recorded.store(true);
    release_writer();
  } else {
    g_recorded.store(true);
  }
  if (ov_base::log_enabled(ov_base::LogLevel::Error, kTarget)) {
    const std::string description =
        text_payload ? fmt::format("panicked at {}:\n{}", location, message) : fmt::format("panicked at {}", location);
    ov_base::log(ov_base::LogLevel::Error, kTarget, "panic: {}\n{}", description, backtrace);
  }
}

void on_terminate() {
  std::string message;
  bool text_payload = false;
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      message = error.what();
      text_payload = true;
    } catch (const std::string& text) {
      message = text;
      text_payload = true;
    } catch (const char* text) {
      message = text != nullptr ? text : "";
      text_payload = text != nullptr;
    } catch (...) {
    }
  }
  handle_crash(message, text_payload, "unknown");
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// ---- The signal path (async-signal-safe) ---------------------------------------------------------------

std::string_view signal_message(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "fatal signal SIGSEGV: invalid memory access";
    case SIGBUS:
      return "fatal signal SIGBUS: bus error";
    case SIGILL:
      return "fatal signal SIGILL: illegal instruction";
    case SIGFPE:
      return "fatal signal SIGFPE: arithmetic exception";
    case SIGABRT:
      return "fatal signal SIGABRT: aborted";
  }
  return "fatal signal";
}

void write_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Waits, up to about five seconds, for another thread to finish recording its crash. A crash inside the
// recording on this very thread does not wait for itself.
void wait_for_writer() {
  const pid_t self = ::gettid();
  for (int i = 0; i < 5000 && g_in_hook.load() && g_in_hook_owner.load() != self; ++i) {
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

void on_fatal_signal(int signal, siginfo_t*, void*) {
  const int saved_errno = errno;
  if (!g_recorded.load() && claim_writer()) {
    record(signal_message(signal), "unknown", raw_backtrace(), g_signal_folder, g_signal_file);
    g_recorded.store(true);
    release_writer();
    write_stderr("panic: panicked at unknown:\n");
    write_stderr(signal_message(signal));
    write_stderr("\n");
  } else {
    wait_for_writer();
  }
  // Hand on: restore what was installed before and raise the signal again, so the process ends (or the
  // earlier handler reports) as it would have without the capture.
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) ::sigaction(signal, &g_previous_actions[i], nullptr);
  }
  errno = saved_errno;
  ::raise(signal);
}

void remember_signal_folder() {
  g_signal_folder[0] = '\0';
  g_signal_file[0] = '\0';
  const auto folder = crash_folder();
  if (!folder) return;
  const std::string folder_text = folder->string();
  const std::string file_text = (*folder / "crash.txt").string();
  if (file_text.size() >= sizeof g_signal_folder) return;
  std::memcpy(g_signal_folder, folder_text.c_str(), folder_text.size() + 1);
  std::memcpy(g_signal_file, file_text.c_str(), file_text.size() + 1);
}

}  // namespace

std::optional<std::filesystem::path> crash_folder() { return internal::xdg_folder("XDG_STATE_HOME", ".local/state"); }

void panic_hook(std::string_view message, const std::source_location& where) {
  handle_crash(message, true, location_text(where));
  if (g_previous_crash_hook != nullptr) g_previous_crash_hook(message, where);
}

void install_hook() {
  // A second installation would make the hook its own predecessor.
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  g_backtrace_state = backtrace_create_state(nullptr, 1, ignore_backtrace_error, nullptr);
  // The first backtrace loads the unwinder; do it now so that the signal path does not load anything.
  void* warm_up[4];
  ::backtrace(warm_up, 4);
  remember_signal_folder();

  g_previous_crash_hook = ov_base::set_crash_hook(&panic_hook);
  g_previous_terminate = std::set_terminate(&on_terminate);

  // A stack of its own lets the handler run after a stack overflow of the installing thread.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = &on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
  }
}

void set_version(std::string_view version) {
  if (g_version.load() != nullptr) return;
  auto* text = new std::string(version);
  const std::string* expected = nullptr;
  if (!g_version.compare_exchange_strong(expected, text)) delete text;
}

void set_quality(std::string_view preset, double render_scale) {
  std::lock_guard lock(g_quality_mutex);
  if (g_quality && g_quality->first == preset && g_quality->second == render_scale) return;
  g_quality.emplace(std::string(preset), render_scale);

  // The two finished lines; a name too long for the mirror leaves the quality out of crash files rather
  // than cut it.
  const std::string scale = ov_base::format_f64(render_scale);
  char lines[kQualityLinesBytes];
  std::size_t length = 0;
  internal::append_one_line(lines, &length, "quality: ");
  internal::append_one_line(lines, &length, preset);
  const std::string rest = fmt::format("\nrenderScale: {}\n", scale);
  const bool fits = length + rest.size() <= kQualityLinesBytes;
  if (fits) {
    std::memcpy(lines + length, rest.data(), rest.size());
    length += rest.size();
  }
  const std::size_t mirrored = fits ? length : 0;

  g_quality_sequence.fetch_add(1, std::memory_order_acq_rel);
  for (std::size_t i = 0; i < mirrored; ++i) g_quality_lines[i].store(lines[i], std::memory_order_release);
  g_quality_length.store(mirrored, std::memory_order_release);
  g_quality_sequence.fetch_add(1, std::memory_order_release);
}

}  // namespace ov_platform::crash
