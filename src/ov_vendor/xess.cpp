/*
 * Loads the XeSS library into a function table, negotiates what XeSS needs from the Vulkan
 * instance and device, and creates upscalers that record XeSS's dispatch each frame. The order
 * matters: the table is filled first, then the requester's instance step runs, then its device
 * step, which does nothing unless the instance step succeeded. Creation picks a quality for the
 * render scale, initialises a context and hands it the first targets. An upscaler keeps a
 * reference into the table it was created from, so that table must outlive it. Refusals travel as
 * text, either returned to the caller or noted as the reason XeSS is unavailable.
 */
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
// Vulkan packs major, minor and patch as 1 << 22, 3 << 12 and 0, which gives 0x403000. The
// instance step compares the packed numbers directly, so a library that asks for 1.3.1 (0x403001)
// is already refused.
constexpr std::uint32_t kMaxApiVersion = 0x403000;  // Vulkan 1.3.0
// VkPhysicalDeviceFeatures consists of VkBool32 members only, so its size divided by that of one
// flag is the number of features. or_into relies on this to walk the structure as an array.
constexpr std::size_t kCoreFeatureCount = sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32);

class PlatformLibrary final : public Library {
 public:
  std::expected<dll::VendorLibrary, std::string> load() override { return dll::load_signed("libxess.dll", "xess/bin"); }
  // Gives an error for every name, so load_table would stop at its first look-up, xessGetVersion,
  // even after a successful load.
  std::expected<void*, std::string> resolve(const dll::VendorLibrary&, std::string_view) override {
    return std::unexpected(std::string("GetProcAddress failed, but system did not report the error"));
  }
};

// Resolves one export and stores it in `out`, whose type decides the signature the address is cast
// to. Nothing checks that signature against the library, so the name and the table's field must be
// paired correctly by hand. On failure `out` keeps its value and the error starts with the
// export's name.
template <class F>
std::expected<void, std::string> look_up(Library& library, const dll::VendorLibrary& loaded, const char* name, F& out) {
  auto found = library.resolve(loaded, name);
  if (!found) return std::unexpected(fmt::format("{}: {}", name, found.error()));
  out = reinterpret_cast<F>(*found);
  return {};
}

// Adds the features of `from` to `into` without ever clearing one that is already set, so requests
// from several sources can be merged in any order. The result is normalised to VK_TRUE or
// VK_FALSE.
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
    // The list can grow between the call that counts and the call that fills. The loader then
    // answers VK_INCOMPLETE, and both calls are made again with a fresh count.
    if (r == VK_INCOMPLETE) continue;
    if (r != VK_SUCCESS) return {};
    std::vector<std::string> out;
    // The second call may have lowered `count`, so it bounds the loop rather than the size of
    // `props`, whose tail would hold empty entries.
    for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(props[i].extensionName);
    return out;
  }
}

// The layout barrier of the depth target around XeSS's dispatch: XeSS samples depth in the shader read-only
// layout, where the layer keeps sampled depth in the read-only depth layout.
void depth_barrier(const ov_gpu::RawDevice& raw, VkCommandBuffer commands, VkImage image,
                   const VkImageSubresourceRange& range, bool to_xess) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  // On the way in, the compute stage waits for all earlier commands; on the way out, all later
  // commands wait for the compute stage. The two calls in evaluate must stay paired, or the next
  // barrier would name an old layout the image isn't in.
  b.srcStageMask = to_xess ? VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT : VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
  b.dstStageMask = to_xess ? VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT : VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_SHADER_READ_BIT;
  b.oldLayout = to_xess ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  b.newLayout = to_xess ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = range;
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.imageMemoryBarrierCount = 1;
  info.pImageMemoryBarriers = &b;
  raw.fns.CmdPipelineBarrier2(commands, &info);
}

// One XeSS context for one pair of sizes, made on the vendor thread.
class XessUpscaler final : public VendorUpscaler {
 public:
  XessUpscaler(const XessApi& api, Context context, ov_gpu::Device device)
      : api_(api), context_(context), device_(std::move(device)), raw_(ov_gpu::raw_device(device_)) {}
  // Waits for the device first, because submitted command buffers may still use the mask view and
  // the context. A mask view exists only if set_inputs got past its check of raw_, so raw_ can be
  // dereferenced here without another test.
  ~XessUpscaler() override {
    device_.poll(ov_gpu::PollType::Wait);
    if (mask_view_ != VK_NULL_HANDLE) raw_->fns.DestroyImageView(raw_->device, mask_view_, nullptr);
    api_.destroy_context(context_);
  }
  VendorKind kind() const override { return VendorKind::Xess; }
  SizePair sizes() const override { return inputs_.sizes(); }
  std::expected<void, std::string> update_inputs(UpscalerInputs inputs) override {
    // The context was initialised for one output size and a quality chosen for one render size, so
    // other sizes need a new upscaler. The first inputs go straight to set_inputs, since this
    // comparison would refuse them against the still empty inputs_.
    if (inputs.sizes() != inputs_.sizes()) return std::unexpected(std::string("XeSS: a context is made for one pair of sizes"));
    return set_inputs(std::move(inputs));
  }
  // The first inputs take their sizes as the object's. A refusal keeps the previous inputs, mask view and
  // parameters.
  std::expected<void, std::string> set_inputs(UpscalerInputs inputs) {
    if (!raw_) return std::unexpected(std::string("XeSS needs Vulkan"));
    // These descriptions hold only copied handles and numbers, so they stay usable after `inputs`
    // is moved into inputs_ at the end.
    const ImageViewInfo colour = view_info(inputs.colour);
    const ImageViewInfo depth = view_info(inputs.depth);
    const ImageViewInfo velocity = view_info(inputs.velocity);
    const ImageViewInfo output = view_info(inputs.output);
    for (const ImageViewInfo* info : {&colour, &depth, &velocity, &output}) {
      if (info->view == VK_NULL_HANDLE) return std::unexpected(std::string("XeSS: a target isn't a Vulkan image"));
    }
    // The responsive-pixel mask is the velocity target's third channel, read as XeSS's red.
    VkImageViewCreateInfo mask{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    mask.image = velocity.image;
    mask.viewType = VK_IMAGE_VIEW_TYPE_2D;
    // The view keeps the image's own format and only reroutes channels: blue is read as red, green
    // and blue read as zero, and alpha as one. No separate mask texture or copy pass is needed.
    mask.format = velocity.format;
    mask.components = {VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                       VK_COMPONENT_SWIZZLE_ONE};
    mask.subresourceRange = velocity.range;
    VkImageView mask_view = VK_NULL_HANDLE;
    // The new view is made before any member changes. This is the last step that can fail, so a
    // refusal leaves the old view and parameters usable for the next evaluate.
    if (const VkResult r = raw_->fns.CreateImageView(raw_->device, &mask, nullptr, &mask_view); r != VK_SUCCESS) {
      return std::unexpected(fmt::format("XeSS's mask view: {}", ov_gpu::vk::result_name(r)));
    }
    if (mask_view_ != VK_NULL_HANDLE) raw_->fns.DestroyImageView(raw_->device, mask_view_, nullptr);
    mask_view_ = mask_view;
    // Starting from a fresh record drops the jitter and reset flag of the last frame and restores
    // the defaults: an exposure value of 1.0, no exposure texture and zero base offsets.
    params_ = ExecuteParams{};
    params_.colour = colour;
    params_.velocity = velocity;
    params_.depth = depth;
    // The mask shares the velocity target's image, range, format and size; just the view is
    // replaced on the next line.
    params_.responsive_mask = velocity;
    params_.responsive_mask.view = mask_view;
    params_.output = output;
    params_.input_width = inputs.render_width;
    params_.input_height = inputs.render_height;
    // Kept apart from params_ for evaluate, whose two barriers need the raw depth image and its
    // range.
    depth_image_ = depth.image;
    depth_range_ = depth.range;
    inputs_ = std::move(inputs);
    return {};
  }
  // Prepares the targets on the caller's encoder but records XeSS on an encoder of its own, whose
  // command buffer is returned. The caller must submit its own encoder first, because the returned
  // commands rely on the target states prepared there. Between frames only the jitter and the
  // reset flag change in params_; the rest stays as set_inputs left it.
  std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder& encoder,
                                                             const EvaluateParams& params) override {
    ready_for_upscale(encoder, inputs_);
    params_.jitter_x = params.jitter[0];
    params_.jitter_y = params.jitter[1];
    params_.reset_history = params.reset != 0 ? 1 : 0;
    ov_gpu::CommandEncoder own = device_.create_command_encoder("xess");
    const std::optional<VkCommandBuffer> commands = ov_gpu::native_commands(own);
    XessResult result = -6;  // an encoder that can't record reads as a device error
    if (commands && raw_) {
      depth_barrier(*raw_, *commands, depth_image_, depth_range_, true);
      const ExecuteParams copy = params_;
      result = api_.execute(context_, *commands, &copy);
      depth_barrier(*raw_, *commands, depth_image_, depth_range_, false);
    }
    // On failure `own` is dropped unfinished, so neither depth barrier reaches the queue. The
    // caller gets the text in place of a command buffer, for example "XeSS: invalid argument
    // (-4)".
    if (result < 0) return std::unexpected(failure("XeSS", result));
    return own.finish();
  }

 private:
  // Refers into the Table passed to create, not to a copy, so the table must live until the
  // destructor has called destroy_context through it.
  const XessApi& api_;
  // Owned: made by create and destroyed once, in the destructor.
  Context context_;
  // Must stay declared before raw_: members are initialised in declaration order, and the
  // constructor builds raw_ from device_ after moving the argument into it.
  ov_gpu::Device device_;
  std::optional<ov_gpu::RawDevice> raw_;  // none on a device without Vulkan
  ExecuteParams params_;
  VkImageView mask_view_ = VK_NULL_HANDLE;  // owned
  VkImage depth_image_ = VK_NULL_HANDLE;
  VkImageSubresourceRange depth_range_{};
  UpscalerInputs inputs_;
};

}  // namespace

const char* result_text(XessResult result) {
  static constexpr std::array<const char*, 12> kTexts = {
      "unsupported device", "unsupported driver", "uninitialized",      "invalid argument",
      "out of device memory", "device error",     "not implemented",    "invalid context",
      "operation in progress", "unsupported",     "can't load a library", "wrong call order"};
  // Result -1 maps to index 0 and -12 to index 11. Zero, positive values and anything below -12
  // fall through to the unknown text, so no value indexes outside the array.
  if (result <= -1 && result >= -12) return kTexts[static_cast<std::size_t>(-result - 1)];
  return "unknown error";
}

std::string failure(std::string_view label, XessResult result) {
  return fmt::format("{}: {} ({})", label, result_text(result), result);
}

ImageViewInfo view_info(const TargetTexture& target) {
  ImageViewInfo info;
  const std::optional<VkImageView> view = ov_gpu::native_view(target.view);
  const std::optional<VkImage> image = ov_gpu::native_image(target.texture);
  // If either handle is absent the description is returned with a null view, even when the other
  // one was found. Callers therefore need to test just `view`, as set_inputs does.
  if (!view || !image) return info;
  info.view = *view;
  info.image = *image;
  const VkImageAspectFlags aspect = ov_gpu::is_depth(target.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  info.range = {aspect, 0, 1, 0, 1};
  info.format = ov_gpu::native_format(target.format);
  info.width = target.width;
  info.height = target.height;
  return info;
}

Library& platform_library() {
  static PlatformLibrary library;
  return library;
}

// Reads the version before it looks up the other exports, so an old library is reported as too old
// and not by the name of some export it lacks. The table is returned only when every look-up
// succeeded, so its users never test single function pointers for null.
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
  // The braced list runs all the look-ups, left to right, before the loop body starts. The loop
  // then reports the first failure in list order, so with several exports absent the text names
  // the earliest.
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
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait for the load. A failure is stored too, so later calls return the same error
  // without trying again.
  static const Table table = load_table(platform_library());
  return table;
}

void log_callback(const char* message, std::uint32_t level) {
  if (message == nullptr) return;
  // Level 3 becomes Warn and 2 becomes Info; every other value, known or not, becomes Debug, so no
  // message is dropped for its level.
  const ov_base::LogLevel at = level == 3 ? ov_base::LogLevel::Warn : level == 2 ? ov_base::LogLevel::Info : ov_base::LogLevel::Debug;
  ov_base::log(at, kTarget, "xess: {}", message);
}

// Null pointers select the process-wide table and reasons. The table is not fetched here but at
// the first step that needs it, so constructing a requester doesn't load the library.
XessRequester::XessRequester(std::shared_ptr<std::atomic<bool>> xess_ready, const Table* table, Reasons* reasons)
    : xess_ready_(std::move(xess_ready)), table_(table), reasons_(reasons != nullptr ? reasons : &vendor_reasons()) {}

const Table& XessRequester::table() const { return table_ != nullptr ? *table_ : api(); }

void XessRequester::unavailable(std::string text) { reasons_->set(VendorFeature::Xess, fmt::format("XeSS: {}", text)); }

// First of the two steps. It checks the minimum Vulkan version and then every requested name, and
// appends to `extensions` only once all of them passed, so a refusal leaves the caller's list as
// it was. ready_ is cleared first, which lets the step be repeated with a new outcome.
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
  // An enumeration failure gives an empty list here. That refuses XeSS if it asks for any
  // extension, but not if it asks for none, because the loop below then has nothing to look for.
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

// Second step. It uses up the ready_ mark left by the instance step and sets it again only at the
// end, so each device step needs a new instance step before it. The shared flag is cleared before
// the first return, so every early exit reads as not ready. When the instance step had refused,
// its reason stays in place and nothing more is logged.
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
  // Walks the structures XeSS linked together. Only the core features of a
  // VkPhysicalDeviceFeatures2 are merged into `asked`; the types in the first case pass silently,
  // and any other type is logged and skipped without refusing XeSS.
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
  // Chained so that one query fills both structures. A driver that doesn't know the second
  // structure leaves its flag at VK_FALSE, which the test below treats as unsupported.
  has.pNext = &has_mutable;
  adapter.fns->GetPhysicalDeviceFeatures2(adapter.physical, &has);
  if (has.features.shaderStorageImageWriteWithoutFormat != VK_TRUE || has_mutable.mutableDescriptorType != VK_TRUE) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no XeSS on this device (it lacks the features it needs)");
    unavailable("this graphics card lacks features it needs");
    return;
  }
  // Reached only after every check has passed, so a refused device gets no XeSS extension added to
  // its list.
  for (std::uint32_t i = 0; i < count; ++i) extensions.emplace_back(names[i]);
  // Starts from a new structure, which also resets pNext; a link that a caller added to an earlier
  // chain doesn't survive into this one.
  mutable_descriptor_ = MutableDescriptorFeatures{};
  mutable_descriptor_.mutableDescriptorType = VK_TRUE;
  core_ = asked;
  // Set whether or not XeSS's own chain asked for it; its support was tested above.
  core_.shaderStorageImageWriteWithoutFormat = VK_TRUE;
  ready_ = true;
  xess_ready_->store(true);
  // Removes a reason noted by an earlier refused attempt, which would otherwise still be shown for
  // a device where XeSS works.
  reasons_->clear(VendorFeature::Xess);
}

// The pointer leads into this object, so the requester must stay alive and in place while the
// chain is in use. Null after a refused step means there is nothing to link.
VkBaseOutStructure* XessRequester::feature_chain() {
  return ready_ ? reinterpret_cast<VkBaseOutStructure*>(&mutable_descriptor_) : nullptr;
}

void XessRequester::core_features(VkPhysicalDeviceFeatures& features) {
  if (ready_) or_into(features, core_);
}

const char* quality_name(XessQuality quality) {
  static constexpr std::array<const char*, 7> kNames = {"Aa", "UltraQualityPlus", "UltraQuality", "Quality",
                                                        "Balanced", "Performance", "UltraPerformance"};
  // The enum value is the index, so the order of the names must match XessQuality, and a value
  // outside the enum would read past the array.
  return kNames[static_cast<std::size_t>(quality)];
}

// Output size divided by render size per side, indexed like quality_name: Balanced is 2.0, so 1920
// pixels of output width come from 960.
float upscale_factor(XessQuality quality) {
  static constexpr std::array<float, 7> kFactors = {1.0f, 1.3f, 1.5f, 1.7f, 2.0f, 2.3f, 3.0f};
  return kFactors[static_cast<std::size_t>(quality)];
}

// Starts from index order and sorts stably, so equal distances keep the lower index first. For r =
// 0.6 the inverse factors 0.588 (Quality) and 0.667 (UltraQuality) are nearest, so these two come
// first.
std::array<XessQuality, 7> candidates(float r) {
  std::array<XessQuality, 7> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<XessQuality>(i);
  auto distance = [r](XessQuality q) { return std::fabs(1.0f / upscale_factor(q) - r); };
  std::stable_sort(out.begin(), out.end(), [&](XessQuality a, XessQuality b) { return distance(a) < distance(b); });
  return out;
}

// Every failure is returned as text. The device is tested before the table, and the table before
// anything is asked of the device.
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
  // From here the object owns the context, so each later return destroys it through the
  // destructor. That is why the steps below have no cleanup of their own.
  auto object = std::make_unique<XessUpscaler>(api, context, device);
  (void)api.set_logging_callback(context, 2, &log_callback);
  if (api.is_optimal_driver(context) != 0) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "vendor: XeSS: the driver isn't the one it wants (an update may help)");
  }
  const UpscalerInputs& in = request.inputs;
  // The scale is taken from the widths alone, with a zero output width replaced by 1 to avoid
  // dividing by zero. It only orders the candidates; the height is checked against the bounds XeSS
  // reports.
  const float r = static_cast<float>(in.render_width) / static_cast<float>(in.output_width == 0 ? 1 : in.output_width);
  const bool same = in.render_width == in.output_width && in.render_height == in.output_height;
  std::optional<XessQuality> accepted;
  for (XessQuality q : candidates(r)) {
    // Aa renders at output size, so it is accepted only when both sides match. Rendering 1920x540
    // for 1920x1080 gives r = 1 and puts Aa first, yet it is skipped and the next candidate,
    // UltraQualityPlus, is asked.
    if (q == XessQuality::Aa) {
      if (same) {
        accepted = q;
        break;
      }
      continue;
    }
    const Resolution output{in.output_width, in.output_height};
    Resolution optimal, minimum, maximum;
    // Index 1 gives 105 and index 6 gives 100. The same mapping is used again for the
    // initialisation record, and the two must agree, or XeSS would run a quality other than the
    // one whose bounds were checked.
    const std::uint32_t value = 106u - static_cast<std::uint32_t>(q);
    // A refused quality isn't fatal: the next nearest one is tried, and creation fails only when
    // none accepts the render size.
    if (api.get_optimal_input_resolution(context, &output, value, &optimal, &minimum, &maximum) < 0) continue;
    if (minimum.x <= in.render_width && in.render_width <= maximum.x && minimum.y <= in.render_height &&
        in.render_height <= maximum.y) {
      accepted = q;
      break;
    }
  }
  if (!accepted) return fmt::format("XeSS can't take a render scale of {:.0f} %", r * 100.0f);
  // Builds with blocking set, so the call doesn't return before the pipelines are done. It gets
  // the same flags as the init call below; change both together.
  if (const XessResult e = api.build_pipelines(context, VK_NULL_HANDLE, true, kInitFlags); e < 0) {
    return failure("XeSS's pipelines", e);
  }
  // XeSS's Vulkan initialisation record, as far as this program fills it.
  struct InitParams {
    // This record crosses to the library as an untyped pointer, so the order and types of its
    // members are the binary layout. Reordering them would compile but hand XeSS wrong values.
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
  // XeSS multiplies the velocities it reads by these factors. At a render size of 960x540, a
  // stored horizontal value of 0.5 counts as 480 pixels.
  if (const XessResult e = api.set_velocity_scale(context, static_cast<float>(in.render_width), static_cast<float>(in.render_height));
      e < 0) {
    return failure("XeSS's velocity scale", e);
  }
  // Last fallible step: a target without a Vulkan image ends creation here, after the context was
  // fully initialised.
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
