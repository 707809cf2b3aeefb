/*
 * Loads the interposer, resolves its core functions into an SlApi, initialises Streamline and
 * publishes the record in an ApiCell. A failure on the way returns an error text and leaves the
 * cell as it was. The vendor lock covers everything from slInit to the store, while loading and
 * resolving run before it is taken. Readers reach the stored record through an atomic pointer,
 * without taking a lock.
 */
#include "ov_vendor/streamline.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace ov_vendor::streamline {
namespace {

constexpr std::string_view kTarget = "ov_vendor::streamline";

// Not recursive: start() takes it itself, so a caller already holding it would deadlock there.
std::mutex vendor_lock;

// Indexed by result code, so the order is significant: entry 6 is "no supported adapter" and entry
// 39 "out of VRAM". Inserting a text in the middle would shift the meaning of the codes after it.
constexpr std::array<const char*, 40> kTexts = {
    "ok", "IO error", "driver out of date", "OS out of date", "OS has hardware scheduling off", "device not created",
    "no supported adapter", "adapter not supported", "no plugins", "Vulkan API error", "DXGI API error",
    "D3D API error", "NRD API error", "NVAPI error", "Reflex API error", "NGX failed", "JSON parsing error",
    "missing proxy", "missing resource state", "invalid integration", "missing input parameter", "not initialized",
    "compute failed", "init not called", "exception handler", "invalid parameter", "missing constants",
    "duplicated constants", "missing or invalid API", "common constants missing", "unsupported interface",
    "feature missing", "feature not supported", "feature missing hooks", "feature failed to load",
    "feature wrong priority", "feature missing dependency", "feature manager invalid state", "invalid state",
    "out of VRAM"};

class PlatformLibrary final : public Library {
 public:
  std::expected<dll::VendorLibrary, std::string> load() override {
    return dll::load_signed("sl.interposer.dll", "streamline/bin/x64");
  }
  std::expected<void*, std::string> resolve(const dll::VendorLibrary&, std::string_view) override {
    return std::unexpected(std::string("GetProcAddress failed, but system did not report the error"));
  }
  bool nvidia_driver_present() override { return false; }
};

// F is deduced from the SlApi field, so the raw address is cast to exactly that field's signature.
// On failure the field keeps its old value and the error gains the export's name, as in "slInit:
// GetProcAddress failed".
template <class F>
std::expected<void, std::string> resolve_into(Library& library, const dll::VendorLibrary& loaded, const char* name, F& out) {
  auto found = library.resolve(loaded, name);
  if (!found) return std::unexpected(fmt::format("{}: {}", name, found.error()));
  out = reinterpret_cast<F>(*found);
  return {};
}

}  // namespace

const SlApi* ApiCell::store(std::unique_ptr<SlApi> record) {
  std::lock_guard guard(mutex_);
  // A losing record is freed when the parameter goes out of scope, so pointers handed out earlier
  // stay valid.
  if (owned_ != nullptr) return owned_.get();
  owned_ = std::move(record);
  // The release store pairs with the acquire load in get(): a thread that sees the pointer also
  // sees the filled record.
  stored_.store(owned_.get(), std::memory_order_release);
  return owned_.get();
}

ApiCell& api_cell() {
  static ApiCell cell;
  return cell;
}

const SlApi* api() { return api_cell().get(); }

std::unique_lock<std::mutex> lock() { return std::unique_lock(vendor_lock); }

std::mutex& vendor_mutex() { return vendor_lock; }

const char* result_text(SlResult code) {
  // The size is cast to the signed code type so that negative codes compare correctly; -1 and 40
  // both give "unknown error".
  return code >= 0 && code < static_cast<SlResult>(kTexts.size()) ? kTexts[static_cast<std::size_t>(code)] : "unknown error";
}

std::expected<void, std::string> check(std::string_view label, SlResult code) {
  if (code == 0) return {};
  // The number is kept because codes outside the table share one text.
  return std::unexpected(fmt::format("{}: {} ({})", label, result_text(code), code));
}

Library& platform_library() {
  static PlatformLibrary library;
  return library;
}

std::expected<const SlApi*, std::string> start(Library& library, ApiCell& cell) {
  auto loaded = library.load();
  if (!loaded) return std::unexpected(loaded.error());
  auto record = std::make_unique<SlApi>();
  record->path = loaded->path.string();
  // The braced list is evaluated in full, in order, before the loop body runs. So all ten lookups
  // happen even when an early one fails, and the error returned is that of the first missing
  // export in this order.
  for (auto step : {resolve_into(library, *loaded, "slInit", record->slInit),
                    resolve_into(library, *loaded, "slShutdown", record->slShutdown),
                    resolve_into(library, *loaded, "slIsFeatureSupported", record->slIsFeatureSupported),
                    resolve_into(library, *loaded, "slSetTagForFrame", record->slSetTagForFrame),
                    resolve_into(library, *loaded, "slSetConstants", record->slSetConstants),
                    resolve_into(library, *loaded, "slAllocateResources", record->slAllocateResources),
                    resolve_into(library, *loaded, "slFreeResources", record->slFreeResources),
                    resolve_into(library, *loaded, "slEvaluateFeature", record->slEvaluateFeature),
                    resolve_into(library, *loaded, "slGetFeatureFunction", record->slGetFeatureFunction),
                    resolve_into(library, *loaded, "slGetNewFrameToken", record->slGetNewFrameToken)}) {
    if (!step) return std::unexpected(step.error());
  }
  const std::filesystem::path parent = loaded->path.parent_path();
  // A bare file name has an empty parent path, which becomes the current directory. The string is
  // a named local because plugin_paths points into it during slInit.
  const std::wstring plugins = parent.empty() ? std::wstring(L".") : parent.wstring();
  const wchar_t* plugin_paths[] = {plugins.c_str()};
  static constexpr std::uint32_t kFeatures[] = {kDlss, kReflex, kPcl, kDlssFrameGeneration};
  Preferences preferences;
  preferences.plugin_paths = plugin_paths;
  preferences.plugin_path_count = 1;
  preferences.log_callback = &on_log;
  preferences.features = kFeatures;
  // Must match the number of entries in kFeatures, as Streamline gets a bare pointer and this
  // count.
  preferences.feature_count = 4;
  preferences.engine_version = "0.1.0";
  preferences.project_id = "4f6d6272-6576-656c-2d67-616d652d3031";

  // Held until the function returns, so no other holder of the lock can call Streamline between
  // init and the shutdown or store below.
  std::unique_lock held = lock();
  if (auto ok = check("slInit", record->slInit(&preferences, kSdkVersion)); !ok) return std::unexpected(ok.error());
  std::vector<std::string> failures;
  const AdapterInfo empty;
  // One failure is tolerated and not logged; the branch below needs both. With codes 6 and 32 the
  // list reads "DLSS: no supported adapter, Reflex: feature not supported".
  for (auto [feature, label] : {std::pair{kDlss, "DLSS"}, std::pair{kReflex, "Reflex"}}) {
    const SlResult r = record->slIsFeatureSupported(feature, &empty);
    if (r != 0) failures.push_back(fmt::format("{}: {}", label, result_text(r)));
  }
  if (failures.size() == 2) {
    const std::string list = fmt::format("{}", fmt::join(failures, ", "));
    if (!library.nvidia_driver_present()) {
      ov_base::log(ov_base::LogLevel::Info, kTarget,
                   "vendor: Streamline: nothing supported ({}) and no NVIDIA driver: the plain loader", list);
      (void)record->slShutdown();
      return std::unexpected(list);
    }
    ov_base::log(ov_base::LogLevel::Info, kTarget,
                 "vendor: Streamline: nothing supported for an empty adapter ({}); an NVIDIA driver is present, so it "
                 "stays: the device check decides",
                 list);
  }
  // Logged before the store, because the move leaves record null.
  ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: Streamline 2.14.16 from {}", record->path);
  return cell.store(std::move(record));
}

std::expected<const SlApi*, std::string> start() { return start(platform_library(), api_cell()); }

// Runs as Streamline's callback, possibly while start() holds the vendor lock, so it must not take
// that lock.
void on_log(std::uint32_t type, const char* message) {
  if (message == nullptr) return;
  const ov_base::LogLevel level = type == 2 ? ov_base::LogLevel::Warn : type == 1 ? ov_base::LogLevel::Info : ov_base::LogLevel::Debug;
  // Tested first to spare the text conversion for messages that would be dropped.
  if (!ov_base::log_enabled(level, kTarget)) return;
  const std::string text = ov_base::from_utf8_lossy(std::string_view(message));
  ov_base::log(level, kTarget, "streamline: {}", ov_base::trim_end(text));
}

}  // namespace ov_vendor::streamline
