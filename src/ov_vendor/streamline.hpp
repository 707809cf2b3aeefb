// This file defines the binding to NVIDIA Streamline, through which DLSS super resolution, DLSS frame
// generation, Reflex and the latency markers are reached: the start (`start`, once per process, by the
// renderer's device set-up), the process-wide record of its ten core functions (`SlApi`, kept by `api()`),
// the vendor lock that serialises every call into Streamline, the texts of its result codes with the one
// error format every user shares ("{}: {} ({})"), the log callback and the test for an NVIDIA driver.
//
// The interposer is a signed Windows library (dll.hpp): on this platform its load is always refused, so
// `start` fails with the loader's text and every Streamline feature reads unavailable. `Library` is the seam
// through which tests drive the rest of the start with scripted functions. The SDK's records are declared
// only as far as this program fills them; their type identifiers are the SDK's and are not checked here.
#pragma once

#include "ov_vendor/dll.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ov_vendor::streamline {

using SlResult = std::int32_t;

// The Streamline features this program uses.
inline constexpr std::uint32_t kDlss = 0;
inline constexpr std::uint32_t kReflex = 3;
inline constexpr std::uint32_t kPcl = 4;
inline constexpr std::uint32_t kDlssFrameGeneration = 1000;

// The SDK version passed to slInit: 2.14.16 in the SDK's packed form.
inline constexpr std::uint64_t kSdkVersion = (2ull << 48) | (14ull << 32) | (16ull << 16) | 0xfedcull;

// The head of every SDK record: chain pointer, the record's 16-byte type identifier, its version.
struct Header {
  const void* next = nullptr;
  std::array<std::uint8_t, 16> type{};
  std::uint64_t version = 0;
};

// `sl::AdapterInfo` (version 1): the adapter a feature test is about.
struct AdapterInfo {
  Header header{nullptr, {}, 1};
  const void* luid = nullptr;
  std::uint32_t luid_size = 0;
  void* vk_physical_device = nullptr;
};

// `sl::Preferences` (version 1), the fields this program sets, in the SDK's order.
struct Preferences {
  Header header{nullptr, {}, 1};
  bool show_console = false;
  std::uint32_t log_level = 1;
  const wchar_t* const* plugin_paths = nullptr;
  std::uint32_t plugin_path_count = 0;
  const wchar_t* logs_path = nullptr;
  void* allocate = nullptr;
  void* release = nullptr;
  void (*log_callback)(std::uint32_t type, const char* message) = nullptr;
  std::uint64_t flags = 0x49;
  const std::uint32_t* features = nullptr;
  std::uint32_t feature_count = 0;
  std::uint32_t application_id = 0;
  std::uint32_t engine_type = 0;
  const char* engine_version = nullptr;
  const char* project_id = nullptr;
  std::uint32_t render_api = 2;  // Vulkan
};

// The ten core functions, in the order they are resolved.
struct SlApi {
  std::string path;  // where the interposer was loaded from
  SlResult (*slInit)(const Preferences* preferences, std::uint64_t sdk_version) = nullptr;
  SlResult (*slShutdown)() = nullptr;
  SlResult (*slIsFeatureSupported)(std::uint32_t feature, const AdapterInfo* adapter) = nullptr;
  SlResult (*slSetTagForFrame)(const void* token, const void* viewport, const void* tags, std::uint32_t count,
                               void* command_buffer) = nullptr;
  SlResult (*slSetConstants)(const void* constants, const void* token, const void* viewport) = nullptr;
  SlResult (*slAllocateResources)(void* command_buffer, std::uint32_t feature, const void* viewport) = nullptr;
  SlResult (*slFreeResources)(std::uint32_t feature, const void* viewport) = nullptr;
  SlResult (*slEvaluateFeature)(std::uint32_t feature, const void* token, const void* const* inputs,
                                std::uint32_t count, void* command_buffer) = nullptr;
  SlResult (*slGetFeatureFunction)(std::uint32_t feature, const char* name, void** function) = nullptr;
  SlResult (*slGetNewFrameToken)(void** token, const std::uint32_t* frame_index) = nullptr;
};

// A set-once cell of an `SlApi`: empty means Streamline isn't running.
class ApiCell {
 public:
  const SlApi* get() const { return stored_.load(std::memory_order_acquire); }
  // Stores `record` unless one is stored already (the first stays); the stored one.
  const SlApi* store(std::unique_ptr<SlApi> record);

 private:
  std::mutex mutex_;
  std::unique_ptr<SlApi> owned_;  // guarded by mutex_
  std::atomic<const SlApi*> stored_{nullptr};
};

// The process's cell (`SL_API`).
ApiCell& api_cell();
// The process's `SlApi` once a start succeeded; null while Streamline isn't running.
const SlApi* api();

// The vendor lock (poisoning does not arise in C++), held, and its mutex, for a caller that holds it itself.
std::unique_lock<std::mutex> lock();
std::mutex& vendor_mutex();

// The text of a result code; above 39 "unknown error".
const char* result_text(SlResult code);
// 0 is success; anything else "{label}: {text} ({code})".
std::expected<void, std::string> check(std::string_view label, SlResult code);

// The interposer as the start sees it: its load (through the signed loader), its exports, and the test for an
// installed NVIDIA driver.
class Library {
 public:
  virtual ~Library() = default;
  virtual std::expected<dll::VendorLibrary, std::string> load() = 0;
  // The export, or the loader's reason ("GetProcAddress failed").
  virtual std::expected<void*, std::string> resolve(const dll::VendorLibrary& library, std::string_view name) = 0;
  virtual bool nvidia_driver_present() = 0;
};

// This platform's interposer: `load_signed("sl.interposer.dll", "streamline/bin/x64")`, always refused.
Library& platform_library();

// Starts Streamline: on success the `SlApi` is stored in `cell`; the error text otherwise.
std::expected<const SlApi*, std::string> start(Library& library, ApiCell& cell);
std::expected<const SlApi*, std::string> start();

// Streamline's log callback: "streamline: {}" at warn (type 2), info (1) or debug level, trailing white space cut.
void on_log(std::uint32_t type, const char* message);

}  // namespace ov_vendor::streamline
