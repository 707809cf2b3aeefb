#include "ov_vendor/xess.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_gpu/raw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ov_vendor::xess {
namespace {

constexpr std::string_view kTarget = "ov_vendor::xess";
constexpr std::uint32_t kInitFlags = 74;  // inverted depth, responsive pixel mask, LDR input colour
constexpr std::uint32_t kMaxApiVersion = 0x403000;  // Vulkan 1.3.0
constexpr std::size_t kCoreFeatureCount = sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32);

class PlatformLibrary final : public Library {
 public:
  std::expected<dll::VendorLibrary, std::string> load() override { return dll::load_signed("libxess.dll", "xess/bin"); }
  std::expected<void*, std::string> resolve(const dll::VendorLibrary&, std::string_view) override {
    return std::unexpected(std::string("GetProcAddress failed, but system did not report the error"));
  }
};

template <class F>
std::expected<void, std::string> look_up(Library& library, const dll::VendorLibrary& loaded, const char* name, F& out) {
  auto found = library.resolve(loaded, name);
  if (!found) return std::unexpected(fmt::format("{}: {}", name, found.error()));
  out = reinterpret_cast<F>(*found);
  return {};
}

void or_into(VkPhysicalDeviceFeatures& into, const VkPhysicalDeviceFeatures& from) {
  auto* to = reinterpret_cast<VkBool32*>(&into);
  const auto* bits = reinterpret_cast<const VkBool32*>(&from);
  for (std::size_t i = 0; i < kCoreFeatureCount; ++i) to[i] = (to[i] != VK_FALSE || bits[i] != VK_FALSE) ? VK_TRUE : VK_FALSE;
}

// Lists the loader's instance extensions; none when the enumeration fails.
std::vector<std::string> offered_instance_extensions(const ov_gpu::vk::Entry& entry) {
  for (;;) {
    std::uint32_t count = 0;
    if (entry.enumerate_instance_extension_properties(nullptr, &count, nullptr) != VK_SUCCESS) return {};
    std::vector<VkExtensionProperties> props(count);
    const VkResult r = entry.enumerate_instance_extension_properties(nullptr, &count, props.data());
    if (r == VK_INCOMPLETE) continue;
    if (r != VK_SUCCESS) return {};
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(props[i].extensionName);
    return out;
  }
}

// One XeSS context for one pair of sizes, made on the vendor thread.
class XessUpscaler final : public VendorUpscaler {
 public:
  XessUpscaler(const XessApi& api, Context context, ov_gpu::Device device)
      : api_(api), context_(context), device_(std::move(device)) {}
  ~XessUpscaler() override {
    device_.poll(ov_gpu::PollType::Wait);
    api_.destroy_context(context_);
  }
  VendorKind kind() const override { return VendorKind::Xess; }
  SizePair sizes() const override { return inputs_.sizes(); }
  std::expected<void, std::string> update_inputs(UpscalerInputs inputs) override {
    if (inputs.sizes() != inputs_.sizes()) return std::unexpected(std::string("XeSS: a context is made for one pair of sizes"));
    return set_inputs(std::move(inputs));
  }
  // The first inputs take their sizes as the object's.
  std::expected<void, std::string> set_inputs(UpscalerInputs inputs) {
    if (!ov_gpu::raw_device(device_)) return std::unexpected(std::string("XeSS needs Vulkan"));
    // XeSS reads the targets through their Vulkan images and views, which this GPU layer keeps to itself.
    (void)inputs;
    return std::unexpected(std::string("XeSS: a target isn't a Vulkan image"));
  }
  std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder&, const EvaluateParams&) override {
    // The dispatch is recorded on a raw Vulkan command buffer, which this GPU layer's encoders don't give:
    // an encoder that can't record raw reads as a device error.
    return std::unexpected(failure("XeSS", -6));
  }

 private:
  const XessApi& api_;
  Context context_;
  ov_gpu::Device device_;
  UpscalerInputs inputs_;
};

}  // namespace

const char* result_text(XessResult result) {
  static constexpr std::array<const char*, 12> kTexts = {
      "unsupported device", "unsupported driver", "uninitialized",      "invalid argument",
      "out of device memory", "device error",     "not implemented",    "invalid context",
      "operation in progress", "unsupported",     "can't load a library", "wrong call order"};
  if (result <= -1 && result >= -12) return kTexts[static_cast<std::size_t>(-result - 1)];
  return "unknown error";
}

std::string failure(std::string_view label, XessResult result) {
  return fmt::format("{}: {} ({})", label, result_text(result), result);
}

Library& platform_library() {
  static PlatformLibrary library;
  return library;
}

Table load_table(Library& library) {
  auto loaded = library.load();
  if (!loaded) return std::unexpected(loaded.error());
  XessResult (*get_version)(Version*) = nullptr;
  if (auto ok = look_up(library, *loaded, "xessGetVersion", get_version); !ok) return std::unexpected(ok.error());
  XessApi api;
  if (const XessResult r = get_version(&api.version); r < 0) return std::unexpected(failure("xessGetVersion", r));
  if (api.version.major < 2) {
    return std::unexpected(fmt::format("XeSS {}.{} is too old", api.version.major, api.version.minor));
  }
  ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: XeSS {}.{}.{} from {}", api.version.major, api.version.minor,
               api.version.patch, loaded->path.string());
  for (auto step : {look_up(library, *loaded, "xessVKGetRequiredInstanceExtensions", api.get_required_instance_extensions),
                    look_up(library, *loaded, "xessVKGetRequiredDeviceExtensions", api.get_required_device_extensions),
                    look_up(library, *loaded, "xessVKGetRequiredDeviceFeatures", api.get_required_device_features),
                    look_up(library, *loaded, "xessVKCreateContext", api.create_context),
                    look_up(library, *loaded, "xessVKBuildPipelines", api.build_pipelines),
                    look_up(library, *loaded, "xessVKInit", api.init),
                    look_up(library, *loaded, "xessVKExecute", api.execute),
                    look_up(library, *loaded, "xessDestroyContext", api.destroy_context),
                    look_up(library, *loaded, "xessGetOptimalInputResolution", api.get_optimal_input_resolution),
                    look_up(library, *loaded, "xessSetVelocityScale", api.set_velocity_scale),
                    look_up(library, *loaded, "xessIsOptimalDriver", api.is_optimal_driver),
                    look_up(library, *loaded, "xessSetLoggingCallback", api.set_logging_callback)}) {
    if (!step) return std::unexpected(step.error());
  }
  return api;
}

const Table& api() {
  static const Table table = load_table(platform_library());
  return table;
}

void log_callback(const char* message, std::uint32_t level) {
  if (message == nullptr) return;
  const ov_base::LogLevel at = level == 3 ? ov_base::LogLevel::Warn : level == 2 ? ov_base::LogLevel::Info : ov_base::LogLevel::Debug;
  ov_base::log(at, kTarget, "xess: {}", message);
}

XessRequester::XessRequester(std::shared_ptr<std::atomic<bool>> xess_ready, const Table* table, Reasons* reasons)
    : xess_ready_(std::move(xess_ready)), table_(table), reasons_(reasons != nullptr ? reasons : &vendor_reasons()) {}

const Table& XessRequester::table() const { return table_ != nullptr ? *table_ : api(); }

void XessRequester::unavailable(std::string text) { reasons_->set(VendorFeature::Xess, fmt::format("XeSS: {}", text)); }

void XessRequester::add_instance_extensions(const ov_gpu::vk::Entry& entry, std::vector<std::string>& extensions) {
  ready_ = false;
  const Table& t = table();
  if (!t) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS ({})", t.error());
    unavailable(t.error());
    return;
  }
  std::uint32_t count = 0;
  const char* const* names = nullptr;
  std::uint32_t min_version = 0;
  if (const XessResult r = t->get_required_instance_extensions(&count, &names, &min_version); r < 0) {
    const std::string text = failure("XeSS's instance extensions", r);
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS ({})", text);
    unavailable(text);
    return;
  }
  const std::vector<std::string> offered = offered_instance_extensions(entry);
  bool usable = min_version <= kMaxApiVersion;
  for (std::uint32_t i = 0; i < count && usable; ++i) {
    usable = std::find(offered.begin(), offered.end(), names[i]) != offered.end();
  }
  if (!usable) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS (the Vulkan loader lacks what it asks for)");
    unavailable("the Vulkan loader lacks what it asks for");
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) extensions.emplace_back(names[i]);
  ready_ = true;
}

void XessRequester::device_extensions(const ov_render::vendor::AdapterDescription& adapter,
                                      std::vector<std::string>& extensions) {
  xess_ready_->store(false);
  if (!ready_) return;
  ready_ = false;
  const Table& t = table();
  if (!t) return;
  auto no_xess = [&](const std::string& text) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS on this device ({})", text);
    unavailable(text);
  };
  std::uint32_t count = 0;
  const char* const* names = nullptr;
  if (const XessResult r = t->get_required_device_extensions(adapter.instance, adapter.physical, &count, &names); r < 0) {
    return no_xess(failure("XeSS's device extensions", r));
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool found = std::any_of(adapter.extensions.begin(), adapter.extensions.end(),
                                   [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, names[i]) == 0; });
    if (!found) {
      ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS on this device (no \"{}\")", names[i]);
      unavailable(fmt::format("this graphics card lacks \"{}\"", names[i]));
      return;
    }
  }
  void* chain = nullptr;
  if (const XessResult r = t->get_required_device_features(adapter.instance, adapter.physical, &chain); r < 0) {
    return no_xess(failure("XeSS's device features", r));
  }
  VkPhysicalDeviceFeatures asked{};
  for (auto* s = static_cast<const VkBaseInStructure*>(chain); s != nullptr; s = s->pNext) {
    switch (static_cast<std::uint32_t>(s->sType)) {
      case 51: case 53: case 1000082000: case 1000280000: case 1000351000: break;
      case 1000059000: or_into(asked, reinterpret_cast<const VkPhysicalDeviceFeatures2*>(s)->features); break;
      default:
        ov_base::log(ov_base::LogLevel::Warn, kTarget, "vendor: XeSS asks for features {}, not added",
                     static_cast<std::uint32_t>(s->sType));
    }
  }
  MutableDescriptorFeatures has_mutable;
  VkPhysicalDeviceFeatures2 has{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  has.pNext = &has_mutable;
  adapter.fns->GetPhysicalDeviceFeatures2(adapter.physical, &has);
  if (has.features.shaderStorageImageWriteWithoutFormat != VK_TRUE || has_mutable.mutableDescriptorType != VK_TRUE) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS on this device (it lacks the features it needs)");
    unavailable("this graphics card lacks features it needs");
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) extensions.emplace_back(names[i]);
  mutable_descriptor_ = MutableDescriptorFeatures{};
  mutable_descriptor_.mutableDescriptorType = VK_TRUE;
  core_ = asked;
  core_.shaderStorageImageWriteWithoutFormat = VK_TRUE;
  ready_ = true;
  xess_ready_->store(true);
  reasons_->clear(VendorFeature::Xess);
}

VkBaseOutStructure* XessRequester::feature_chain() {
  return ready_ ? reinterpret_cast<VkBaseOutStructure*>(&mutable_descriptor_) : nullptr;
}

void XessRequester::core_features(VkPhysicalDeviceFeatures& features) {
  if (ready_) or_into(features, core_);
}

const char* quality_name(XessQuality quality) {
  static constexpr std::array<const char*, 7> kNames = {"Aa", "UltraQualityPlus", "UltraQuality", "Quality",
                                                        "Balanced", "Performance", "UltraPerformance"};
  return kNames[static_cast<std::size_t>(quality)];
}

float upscale_factor(XessQuality quality) {
  static constexpr std::array<float, 7> kFactors = {1.0f, 1.3f, 1.5f, 1.7f, 2.0f, 2.3f, 3.0f};
  return kFactors[static_cast<std::size_t>(quality)];
}

std::array<XessQuality, 7> candidates(float r) {
  std::array<XessQuality, 7> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<XessQuality>(i);
  auto distance = [r](XessQuality q) { return std::fabs(1.0f / upscale_factor(q) - r); };
  std::stable_sort(out.begin(), out.end(), [&](XessQuality a, XessQuality b) { return distance(a) < distance(b); });
  return out;
}

CreateResult create(CreateRequest request, const Table& table) {
  if (!request.device) return std::string("XeSS: no device");
  const ov_gpu::Device device = request.device->first;
  request.device.reset();  // the queue is not used
  if (!table) return table.error();
  const XessApi& api = *table;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(device);
  if (!raw) return std::string("XeSS needs Vulkan");
  Context context = nullptr;
  if (const XessResult r = api.create_context(raw->instance, raw->physical, raw->device, &context); r < 0) {
    return failure("XeSS context", r);
  }
  auto object = std::make_unique<XessUpscaler>(api, context, device);
  (void)api.set_logging_callback(context, 2, &log_callback);
  if (api.is_optimal_driver(context) != 0) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "vendor: XeSS: the driver isn't the one it wants (an update may help)");
  }
  const UpscalerInputs& in = request.inputs;
  const float r = static_cast<float>(in.render_width) / static_cast<float>(in.output_width == 0 ? 1 : in.output_width);
  const bool same = in.render_width == in.output_width && in.render_height == in.output_height;
  std::optional<XessQuality> accepted;
  for (XessQuality q : candidates(r)) {
    if (q == XessQuality::Aa) {
      if (same) {
        accepted = q;
        break;
      }
      continue;
    }
    const Resolution output{in.output_width, in.output_height};
    Resolution optimal, minimum, maximum;
    const std::uint32_t value = 106u - static_cast<std::uint32_t>(q);
    if (api.get_optimal_input_resolution(context, &output, value, &optimal, &minimum, &maximum) < 0) continue;
    if (minimum.x <= in.render_width && in.render_width <= maximum.x && minimum.y <= in.render_height &&
        in.render_height <= maximum.y) {
      accepted = q;
      break;
    }
  }
  if (!accepted) return fmt::format("XeSS can't take a render scale of {:.0f} %", r * 100.0f);
  if (const XessResult e = api.build_pipelines(context, VK_NULL_HANDLE, true, kInitFlags); e < 0) {
    return failure("XeSS's pipelines", e);
  }
  // XeSS's Vulkan initialisation record, as far as this program fills it.
  struct InitParams {
    Resolution output;
    std::uint32_t quality;
    std::uint32_t flags;
    std::uint32_t creation_node_mask;
    std::uint32_t visible_node_mask;
    void* buffer_heap = nullptr;
    std::uint64_t buffer_heap_offset = 0;
    void* texture_heap = nullptr;
    std::uint64_t texture_heap_offset = 0;
    VkPipelineCache cache = VK_NULL_HANDLE;
  };
  const InitParams params{{in.output_width, in.output_height}, 106u - static_cast<std::uint32_t>(*accepted), kInitFlags, 1, 1};
  if (const XessResult e = api.init(context, &params); e < 0) return failure("XeSS init", e);
  if (const XessResult e = api.set_velocity_scale(context, static_cast<float>(in.render_width), static_cast<float>(in.render_height));
      e < 0) {
    return failure("XeSS's velocity scale", e);
  }
  if (auto ok = object->set_inputs(std::move(request.inputs)); !ok) return ok.error();
  if (ov_base::log_enabled(ov_base::LogLevel::Info, kTarget)) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: XeSS {}.{} context {}x{} to {}x{} ({}) in {:.0f} ms",
                 api.version.major, api.version.minor, in.render_width, in.render_height, in.output_width,
                 in.output_height, quality_name(*accepted), ms);
  }
  return std::unique_ptr<VendorUpscaler>(std::move(object));
}

CreateResult create(CreateRequest request) { return create(std::move(request), api()); }

}  // namespace ov_vendor::xess
