/*
 * Wraps window-system surfaces and their Vulkan swapchains in a cycle of configure,
 * get_current_texture and present. Configuring checks the request against the adapter's
 * capabilities and builds a swapchain, or leaves it null while the window has no area, and
 * acquiring then tries again. An acquire queues its semaphore in the device's `next_waits` for the
 * next submission, and records the texture as held until present moves it to the presentation
 * layout and hands it over. Shared pointers order the teardown: textures hold their swapchain,
 * which holds the surface and the device.
 */
#include "ov_gpu/surface.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/internal/core.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace ov_gpu {

namespace internal {

namespace {

// The create infos of vulkan_xlib.h, vulkan_xcb.h and vulkan_wayland.h, written out here so that the GPU
// layer needs no X11 or Wayland header: Xlib's macros (`None`, `Status`, `Bool`) would clash with our names
// in a unity build. The layouts are those of the Vulkan headers.
struct XlibSurfaceInfo {
  VkStructureType sType;
  const void* pNext;
  VkFlags flags;
  void* dpy;
  unsigned long window;  // NOLINT(runtime/int): Xlib's `Window`
};
struct XcbSurfaceInfo {
  VkStructureType sType;
  const void* pNext;
  VkFlags flags;
  void* connection;
  // XCB window ids are 32 bits wide, unlike the `unsigned long` of Xlib, so the two structs cannot
  // share a layout.
  std::uint32_t window;
};
struct WaylandSurfaceInfo {
  VkStructureType sType;
  const void* pNext;
  VkFlags flags;
  void* display;
  void* surface;
};
// The type of a surface creation function for one of the structs above. The loader's function
// expects the platform header's struct, so the call works only while the field order and types
// match that header.
template <typename Info>
using CreateSurfaceFn = VkResult(VKAPI_PTR*)(VkInstance, const Info*, const VkAllocationCallbacks*, VkSurfaceKHR*);

// An acquire that takes longer than this reports a timeout rather than stopping the frame thread.
constexpr std::uint64_t kAcquireTimeoutNs = 1'000'000'000;
// Frames whose GPU work may run at once; an acquire waits for the frame this many presents back.
constexpr std::size_t kFramesInFlight = 2;

}  // namespace

// The instance-level surface functions and the surface itself, destroyed with the last holder.
struct SurfaceOwner {
  // Keeps the instance alive until the destructor has destroyed the surface through it.
  std::shared_ptr<InstanceCore> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  PFN_vkDestroySurfaceKHR DestroySurfaceKHR = nullptr;
  PFN_vkGetPhysicalDeviceSurfaceSupportKHR GetPhysicalDeviceSurfaceSupportKHR = nullptr;
  PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR GetPhysicalDeviceSurfaceCapabilitiesKHR = nullptr;
  PFN_vkGetPhysicalDeviceSurfaceFormatsKHR GetPhysicalDeviceSurfaceFormatsKHR = nullptr;
  PFN_vkGetPhysicalDeviceSurfacePresentModesKHR GetPhysicalDeviceSurfacePresentModesKHR = nullptr;

  ~SurfaceOwner() {
    // The surface is null here when `Surface::create` found no destroy function, in which case the
    // function pointer is null too and must not be called.
    if (surface != VK_NULL_HANDLE) DestroySurfaceKHR(instance->instance, surface, nullptr);
  }
};

// The device-level swapchain functions of one device.
struct SwapchainFns {
  // Looked up by `Surface::configure` for its device and copied into each swapchain, so that a
  // swapchain can still destroy itself after the surface is configured for another device.
  PFN_vkCreateSwapchainKHR CreateSwapchainKHR = nullptr;
  PFN_vkDestroySwapchainKHR DestroySwapchainKHR = nullptr;
  PFN_vkGetSwapchainImagesKHR GetSwapchainImagesKHR = nullptr;
  PFN_vkAcquireNextImageKHR AcquireNextImageKHR = nullptr;
  PFN_vkQueuePresentKHR QueuePresentKHR = nullptr;
};

// One swapchain and the semaphores of its frames. The textures handed out for its images keep it alive, so
// it goes only after the last submission that drew into one of them.
struct SwapchainImpl {
  // The destructor needs the device, its queue and its mutex, so the swapchain shares ownership of
  // the core.
  std::shared_ptr<DeviceCore> core;
  // Vulkan requires a surface to outlive its swapchains. Members are released after the
  // destructor's body has run, which gives that order.
  std::shared_ptr<SurfaceOwner> surface;
  SwapchainFns fns;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  std::vector<VkImage> images;
  // Signalled by the submission before each present, waited for by the present; one per image because an
  // image's earlier present has surely taken its wait once the image is acquired again.
  std::vector<VkSemaphore> present_ready;
  // Signalled by an acquire, waited for by the queue's next submission; one per frame in flight.
  std::array<VkSemaphore, kFramesInFlight> acquired{};
  // The timeline value of each frame slot's present submission, which the next use of the slot waits for.
  std::array<std::uint64_t, kFramesInFlight> slot_done{};
  // Counts successful acquires only; its remainder by kFramesInFlight picks the frame slot.
  std::uint64_t frames = 0;
  TextureFormat format = TextureFormat::Undefined;
  // The configured view format that differs from `format`, handed on to each acquired texture;
  // empty when there is none.
  std::optional<TextureFormat> view_format;
  TextureUsage usage = TextureUsage::None;
  std::uint32_t width = 0, height = 0;

  SwapchainImpl() = default;
  // A copy would destroy the same Vulkan handles a second time.
  SwapchainImpl(const SwapchainImpl&) = delete;
  ~SwapchainImpl();
};

// The state shared by copies of a `Surface`. `owner` is set once at creation; `core` and
// `configuration` are set together by configure and cleared together by unconfigure, so code that
// has seen a configuration may dereference `core`.
struct SurfaceImpl {
  std::shared_ptr<SurfaceOwner> owner;
  // The device and configuration of the last valid `configure`; none while unconfigured.
  std::shared_ptr<DeviceCore> core;
  SwapchainFns fns;
  bool mutable_format = false;
  std::optional<SurfaceConfiguration> configuration;
  // Null while the surface has no area (or before the first swapchain could be made).
  std::shared_ptr<SwapchainImpl> swapchain;
  // The configured size was clamped to the surface's extents: the next acquire says suboptimal.
  bool clamped = false;
  // What present needs to know about an acquire: `image` indexes the swapchain's images and
  // `present_ready`, while `slot` indexes `acquired` and `slot_done`. The two run independently,
  // since the presentation engine chooses the image.
  struct Held {
    std::shared_ptr<TextureImpl> texture;
    std::uint32_t image = 0;
    std::size_t slot = 0;
  };
  std::optional<Held> held;  // acquired, not yet presented
};

// Waits for the queue, withdraws pending waits, then destroys the semaphores and the swapchain. It
// locks the device's mutex itself, because the queue and `next_waits` are shared with submissions.
SwapchainImpl::~SwapchainImpl() {
  std::lock_guard lock(core->mutex);
  // The presentation engine may still wait on our semaphores; only an idle queue says it no longer does.
  core->fns.QueueWaitIdle(core->queue);
  // An image acquired but not followed by a submission leaves its semaphore in `next_waits`.
  // Removing it keeps the next submission from waiting for a destroyed handle.
  std::erase_if(core->next_waits,
                [&](VkSemaphore s) { return std::find(acquired.begin(), acquired.end(), s) != acquired.end(); });
  // Vulkan ignores null handles here, so a swapchain whose creation failed before its semaphores
  // were made can pass through as well.
  for (VkSemaphore s : present_ready) core->fns.DestroySemaphore(core->device, s, nullptr);
  for (VkSemaphore s : acquired) core->fns.DestroySemaphore(core->device, s, nullptr);
  if (swapchain != VK_NULL_HANDLE) fns.DestroySwapchainKHR(core->device, swapchain, nullptr);
}

}  // namespace internal

namespace {

using internal::DeviceCore;
using internal::SurfaceImpl;
using internal::SwapchainImpl;

// Formats without a counterpart give nullopt, and get_capabilities leaves them out of its list, so
// they cannot be configured either.
std::optional<TextureFormat> surface_texture_format(VkFormat format) {
  switch (format) {
    case VK_FORMAT_B8G8R8A8_UNORM:
      return TextureFormat::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB:
      return TextureFormat::Bgra8UnormSrgb;
    case VK_FORMAT_R8G8B8A8_UNORM:
      return TextureFormat::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB:
      return TextureFormat::Rgba8UnormSrgb;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
      return TextureFormat::Rgba16Float;
    default:
      return std::nullopt;
  }
}

// The inverse of vk_present_mode for the four plain modes; modes from other extensions give
// nullopt and are not offered.
std::optional<PresentMode> surface_present_mode(VkPresentModeKHR mode) {
  switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR:
      return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR:
      return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR:
      return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR:
      return PresentMode::Mailbox;
    default:
      return std::nullopt;
  }
}

// Takes plain modes only. An automatic mode has to go through present_mode_choices first, which
// turns it into plain ones; passing it here ends the program.
VkPresentModeKHR vk_present_mode(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo:
      return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed:
      return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate:
      return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox:
      return VK_PRESENT_MODE_MAILBOX_KHR;
    case PresentMode::AutoVsync:
    case PresentMode::AutoNoVsync:
      break;
  }
  ov_base::fatal("ov_gpu: an automatic present mode has no Vulkan mode of its own");
}

// The modes an automatic mode tries, in order; a plain mode tries itself.
std::vector<PresentMode> present_mode_choices(PresentMode mode) {
  switch (mode) {
    case PresentMode::AutoVsync:
      return {PresentMode::FifoRelaxed, PresentMode::Fifo};
    case PresentMode::AutoNoVsync:
      return {PresentMode::Immediate, PresentMode::Mailbox, PresentMode::Fifo};
    case PresentMode::Fifo:
    case PresentMode::FifoRelaxed:
    case PresentMode::Immediate:
    case PresentMode::Mailbox:
      return {mode};
  }
  ov_base::fatal("ov_gpu: unknown present mode");
}

// The order is a preference: with CompositeAlphaMode::Auto, remake_swapchain takes the first entry
// the surface supports, so opaque wins where it is offered.
constexpr std::array<std::pair<VkCompositeAlphaFlagBitsKHR, CompositeAlphaMode>, 4> kAlphaModes{{
    {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, CompositeAlphaMode::Opaque},
    {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PreMultiplied},
    {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, CompositeAlphaMode::PostMultiplied},
    {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, CompositeAlphaMode::Inherit},
}};

// Read in both directions: vk_surface_usage turns our flags into Vulkan's, and get_capabilities
// turns Vulkan's into ours. One table keeps the offered and the requested usages consistent.
constexpr std::array<std::pair<VkImageUsageFlagBits, TextureUsage>, 5> kSurfaceUsages{{
    {VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, TextureUsage::RenderAttachment},
    {VK_IMAGE_USAGE_TRANSFER_SRC_BIT, TextureUsage::CopySrc},
    {VK_IMAGE_USAGE_TRANSFER_DST_BIT, TextureUsage::CopyDst},
    {VK_IMAGE_USAGE_SAMPLED_BIT, TextureUsage::TextureBinding},
    {VK_IMAGE_USAGE_STORAGE_BIT, TextureUsage::StorageBinding},
}};

// Usages absent from the table would be dropped silently; configuration_problem has already
// refused them, because get_capabilities builds its offer from the same table.
VkImageUsageFlags vk_surface_usage(TextureUsage usage) {
  VkImageUsageFlags out = 0;
  for (auto [bit, ours] : kSurfaceUsages) {
    if (any(usage & ours)) out |= bit;
  }
  return out;
}

// Runs Vulkan's two-call enumeration: the first call asks for the count, the second fills the
// vector. `query` takes a count pointer and an output pointer that may be null. A failure gives an
// empty list, which callers cannot tell from a list that is truly empty.
template <typename T, typename Query>
std::vector<T> surface_list(Query query) {
  std::uint32_t count = 0;
  std::vector<T> out;
  for (;;) {
    if (query(&count, nullptr) != VK_SUCCESS) return {};
    out.resize(count);
    const VkResult r = query(&count, out.data());
    // The list grew between the two calls, for example from 3 entries to 4, so the count is asked
    // for again.
    if (r == VK_INCOMPLETE) continue;
    if (r != VK_SUCCESS) return {};
    // The second call may write fewer entries than were counted; the unused tail is cut off.
    out.resize(count);
    return out;
  }
}

// Compares the name with the extensions recorded in the instance core, without asking the loader
// again.
bool has_extension(const internal::InstanceCore& instance, std::string_view name) {
  return std::find(instance.extensions.begin(), instance.extensions.end(), name) != instance.extensions.end();
}

// Creates a surface with the platform function called `function`, found by name so that no
// window-system library is linked here. The extension is checked first, so its absence is reported
// under its own name rather than as a missing function. On success the caller owns the surface.
template <typename Info>
std::expected<VkSurfaceKHR, std::string> make_surface(const internal::InstanceCore& instance, const char* extension,
                                                      const char* function, const Info& info) {
  if (!has_extension(instance, extension)) return std::unexpected(fmt::format("{} is not enabled", extension));
  auto create = reinterpret_cast<internal::CreateSurfaceFn<Info>>(
      instance.entry.get_instance_proc_addr(instance.instance, function));
  if (create == nullptr) return std::unexpected(fmt::format("{} is missing", function));
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (VkResult r = create(instance.instance, &info, nullptr, &surface); r != VK_SUCCESS) {
    return std::unexpected(fmt::format("{}: {}", function, vk::result_name(r)));
  }
  return surface;
}

// Queried afresh on each call, because the extents change as the window is resized. A failed query
// gives nullopt, whatever the error was.
std::optional<VkSurfaceCapabilitiesKHR> surface_extents(const SurfaceImpl& s, const DeviceCore& core) {
  VkSurfaceCapabilitiesKHR caps;
  if (s.owner->GetPhysicalDeviceSurfaceCapabilitiesKHR(core.physical, s.owner->surface, &caps) != VK_SUCCESS) {
    return std::nullopt;
  }
  return caps;
}

// True for a window that cannot have a swapchain now, such as a minimised one with an extent of 0
// x 0. A current extent of 0xFFFFFFFF, with which Vulkan says that the swapchain decides the size,
// is not zero and so counts as having an area.
bool without_area(const VkSurfaceCapabilitiesKHR& caps) {
  return caps.currentExtent.width == 0 || caps.currentExtent.height == 0 || caps.maxImageExtent.width == 0 ||
         caps.maxImageExtent.height == 0;
}

// The swapchain for the surface's configuration at the surface's present extents; null while the surface
// has no area. Sets `clamped` when the configured size had to change. Replaces the surface's swapchain.
std::string remake_swapchain(SurfaceImpl& s) {
  DeviceCore& core = *s.core;
  const SurfaceConfiguration& config = *s.configuration;
  const std::optional<VkSurfaceCapabilitiesKHR> caps = surface_extents(s, core);
  if (!caps) return "the surface's capabilities cannot be read";
  // Moved out first, so that the surface has no swapchain on any early return below, while `old`
  // stays alive long enough to be named as the one being replaced.
  std::shared_ptr<SwapchainImpl> old = std::move(s.swapchain);
  // The held texture belongs to the old swapchain and must not be presented after the change.
  s.held.reset();
  // No area is not an error: the result is empty and the swapchain stays null, which
  // get_current_texture takes as the sign to try again.
  if (without_area(*caps)) return {};
  // A surface fixed at 800 x 600 reports that as both minimum and maximum, so a configured 1024 x
  // 768 becomes 800 x 600 and `clamped` is set.
  const std::uint32_t width = std::clamp(config.width, caps->minImageExtent.width, caps->maxImageExtent.width);
  const std::uint32_t height = std::clamp(config.height, caps->minImageExtent.height, caps->maxImageExtent.height);
  s.clamped = width != config.width || height != config.height;

  const std::vector<VkPresentModeKHR> modes =
      surface_list<VkPresentModeKHR>([&](std::uint32_t* n, VkPresentModeKHR* out) {
        return s.owner->GetPhysicalDeviceSurfacePresentModesKHR(core.physical, s.owner->surface, n, out);
      });
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;  // every surface has it
  // The first choice on offer wins. With AutoNoVsync on a surface that has only Mailbox and Fifo,
  // Immediate is passed over and Mailbox is taken. If the modes could not be read, the list is
  // empty and Fifo remains.
  for (PresentMode choice : present_mode_choices(config.present_mode)) {
    if (std::find(modes.begin(), modes.end(), vk_present_mode(choice)) != modes.end()) {
      mode = vk_present_mode(choice);
      break;
    }
  }
  VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  // An explicit mode matches only its own entry, while Auto matches each entry and so stops at the
  // first supported one.
  for (auto [bit, ours] : kAlphaModes) {
    if ((caps->supportedCompositeAlpha & bit) != 0 &&
        (config.alpha_mode == CompositeAlphaMode::Auto || config.alpha_mode == ours)) {
      alpha = bit;
      break;
    }
  }
  // One image more than the wished latency, within the surface's limits. A latency of 2 with a
  // minimum of 2 asks for 3 images; if the maximum is 2, the result is 2.
  std::uint32_t images = std::max(caps->minImageCount, config.desired_maximum_frame_latency + 1);
  // A maximum of 0 is Vulkan's way of saying that there is no limit, so it must not be used as a
  // bound.
  if (caps->maxImageCount != 0) images = std::min(images, caps->maxImageCount);

  auto chain = std::make_shared<SwapchainImpl>();
  chain->core = s.core;
  chain->surface = s.owner;
  chain->fns = s.fns;
  chain->format = config.format;
  chain->usage = config.usage;
  chain->width = width;
  chain->height = height;
  std::vector<VkFormat> formats{internal::vk_format(config.format)};
  for (TextureFormat f : config.view_formats) {
    // Repeating the base format needs no mutable swapchain, so only a differing format enters the
    // list and becomes the chain's view format.
    if (f != config.format) {
      formats.push_back(internal::vk_format(f));
      chain->view_format = f;
    }
  }
  VkImageFormatListCreateInfo list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  list.viewFormatCount = static_cast<std::uint32_t>(formats.size());
  list.pViewFormats = formats.data();
  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  // The flag and the format list go together and need the mutable-format extension. With the base
  // format alone both are left out, so the swapchain can be made without that extension.
  if (formats.size() > 1) {
    info.flags = VK_SWAPCHAIN_CREATE_MUTABLE_FORMAT_BIT_KHR;
    info.pNext = &list;
  }
  info.surface = s.owner->surface;
  info.minImageCount = images;
  info.imageFormat = formats[0];
  // The same colour space that get_capabilities filters by, so each format it offered is valid in
  // combination with this value.
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = {width, height};
  info.imageArrayLayers = 1;
  info.imageUsage = vk_surface_usage(config.usage);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Using the surface's current transform means the presentation engine applies none of its own.
  info.preTransform = caps->currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = mode;
  info.clipped = VK_TRUE;
  // Naming the old swapchain retires it and lets the driver reuse its resources. It must belong to
  // the same device and surface; configure drops another device's swapchain beforehand.
  info.oldSwapchain = old ? old->swapchain : VK_NULL_HANDLE;
  if (VkResult r = s.fns.CreateSwapchainKHR(core.device, &info, nullptr, &chain->swapchain); r != VK_SUCCESS) {
    // `chain` goes away here with a null swapchain handle, which its destructor skips.
    return fmt::format("vkCreateSwapchainKHR: {}", vk::result_name(r));
  }
  chain->images = surface_list<VkImage>([&](std::uint32_t* n, VkImage* out) {
    return s.fns.GetSwapchainImagesKHR(core.device, chain->swapchain, n, out);
  });
  VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  // Sized by the images actually returned, since the driver may create more than the minimum asked
  // for.
  chain->present_ready.resize(chain->images.size());
  for (VkSemaphore& ready : chain->present_ready) core.fns.CreateSemaphore(core.device, &semaphore, nullptr, &ready);
  for (VkSemaphore& acquired : chain->acquired) core.fns.CreateSemaphore(core.device, &semaphore, nullptr, &acquired);
  // Stored only once its images and semaphores are set up. `old` is released on return, though
  // textures still in use can keep that swapchain alive longer.
  s.swapchain = std::move(chain);
  return {};
}

// Why the configuration cannot be used with the surface's capabilities; empty when it can.
std::string configuration_problem(const SurfaceConfiguration& c, const SurfaceCapabilities& caps, bool mutable_format) {
  // get_capabilities returns empty lists when the adapter cannot present to the surface or a query
  // fails, so an empty format list is tested before anything else.
  if (caps.formats.empty()) return "the adapter cannot present to the surface";
  if (std::find(caps.formats.begin(), caps.formats.end(), c.format) == caps.formats.end()) {
    return fmt::format("format {} is not offered", format_name(c.format));
  }
  // The whole requested set must be within the offered one, and an empty set is refused as well.
  if (c.usage == TextureUsage::None || !has(caps.usages, c.usage)) return "the usage is not offered";
  if (c.width == 0 || c.height == 0) return fmt::format("size {} x {} has no area", c.width, c.height);
  if (c.desired_maximum_frame_latency == 0) return "a frame latency of 0";
  const std::vector<PresentMode> choices = present_mode_choices(c.present_mode);
  const bool automatic = c.present_mode == PresentMode::AutoVsync || c.present_mode == PresentMode::AutoNoVsync;
  // Automatic modes skip the check because their lists end in Fifo, which remake_swapchain also
  // falls back to.
  if (!automatic &&
      std::find(caps.present_modes.begin(), caps.present_modes.end(), c.present_mode) == caps.present_modes.end()) {
    return "the present mode is not offered";
  }
  if (c.alpha_mode != CompositeAlphaMode::Auto &&
      std::find(caps.alpha_modes.begin(), caps.alpha_modes.end(), c.alpha_mode) == caps.alpha_modes.end()) {
    return "the alpha mode is not offered";
  }
  // With a base format of Bgra8Unorm, a view format of Bgra8UnormSrgb passes if the device has the
  // mutable-format extension, and Rgba8Unorm is refused on any device. Naming the base format
  // itself passes without the extension.
  for (TextureFormat f : c.view_formats) {
    if (f != c.format && f != srgb_form(c.format) && f != linear_form(c.format)) {
      return fmt::format("view format {} is neither the sRGB nor the linear form of {}", format_name(f),
                         format_name(c.format));
    }
    if (f != c.format && !mutable_format) return "view formats need VK_KHR_swapchain_mutable_format";
  }
  return {};
}

// Looks up a device-level function; the result is null when the device does not provide it. The
// caller must choose the `Fn` that belongs to `name`, since the cast checks nothing.
template <typename Fn>
Fn device_function(const DeviceCore& core, const char* name) {
  return reinterpret_cast<Fn>(core.instance->fns.GetDeviceProcAddr(core.device, name));
}

}  // namespace

// The views refer to string literals, so they stay valid for the whole program. A value outside
// the enumeration ends the program.
std::string_view status_name(SurfaceStatus status) {
  switch (status) {
    case SurfaceStatus::Good:
      return "Good";
    case SurfaceStatus::Suboptimal:
      return "Suboptimal";
    case SurfaceStatus::Timeout:
      return "Timeout";
    case SurfaceStatus::Occluded:
      return "Occluded";
    case SurfaceStatus::Outdated:
      return "Outdated";
    case SurfaceStatus::Lost:
      return "Lost";
    case SurfaceStatus::Validation:
      return "Validation";
  }
  ov_base::fatal("ov_gpu: unknown surface status");
}

// Checks the instance, creates the surface for the target's window system and loads the functions
// that later calls use. Failures come back as text, because no device exists yet to report errors
// to. The surface starts unconfigured.
std::expected<Surface, std::string> Surface::create(const Instance& instance, const SurfaceTarget& target) {
  if (!instance.has_vulkan()) return std::unexpected(std::string("the instance has no Vulkan back end"));
  const internal::InstanceCore& core = *instance.core();
  if (!has_extension(core, "VK_KHR_surface")) return std::unexpected(std::string("VK_KHR_surface is not enabled"));
  std::expected<VkSurfaceKHR, std::string> made;
  switch (target.kind) {
    case SurfaceTarget::Kind::Xlib: {
      const internal::XlibSurfaceInfo info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR, nullptr, 0, target.display,
                                           static_cast<unsigned long>(target.window)};  // NOLINT(runtime/int)
      made = make_surface(core, "VK_KHR_xlib_surface", "vkCreateXlibSurfaceKHR", info);
      break;
    }
    case SurfaceTarget::Kind::Xcb: {
      // The target's window id is narrowed to the 32 bits that XCB uses.
      const internal::XcbSurfaceInfo info{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR, nullptr, 0, target.display,
                                          static_cast<std::uint32_t>(target.window)};
      made = make_surface(core, "VK_KHR_xcb_surface", "vkCreateXcbSurfaceKHR", info);
      break;
    }
    case SurfaceTarget::Kind::Wayland: {
      const internal::WaylandSurfaceInfo info{VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR, nullptr, 0,
                                              target.display, target.wayland_surface};
      made = make_surface(core, "VK_KHR_wayland_surface", "vkCreateWaylandSurfaceKHR", info);
      break;
    }
  }
  if (!made) return std::unexpected(made.error());
  // From here on the owner is responsible for the surface, so an early return destroys it,
  // provided that the destroy function was found.
  auto owner = std::make_shared<internal::SurfaceOwner>();
  owner->instance = instance.core();
  owner->surface = *made;
  auto lookup = [&](const char* name) { return core.entry.get_instance_proc_addr(core.instance, name); };
  owner->DestroySurfaceKHR = reinterpret_cast<PFN_vkDestroySurfaceKHR>(lookup("vkDestroySurfaceKHR"));
  owner->GetPhysicalDeviceSurfaceSupportKHR =
      reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>(lookup("vkGetPhysicalDeviceSurfaceSupportKHR"));
  owner->GetPhysicalDeviceSurfaceCapabilitiesKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>(
      lookup("vkGetPhysicalDeviceSurfaceCapabilitiesKHR"));
  owner->GetPhysicalDeviceSurfaceFormatsKHR =
      reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceFormatsKHR>(lookup("vkGetPhysicalDeviceSurfaceFormatsKHR"));
  owner->GetPhysicalDeviceSurfacePresentModesKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfacePresentModesKHR>(
      lookup("vkGetPhysicalDeviceSurfacePresentModesKHR"));
  // Checked once here, so the other methods can call these pointers without testing them.
  if (owner->DestroySurfaceKHR == nullptr || owner->GetPhysicalDeviceSurfaceSupportKHR == nullptr ||
      owner->GetPhysicalDeviceSurfaceCapabilitiesKHR == nullptr ||
      owner->GetPhysicalDeviceSurfaceFormatsKHR == nullptr ||
      owner->GetPhysicalDeviceSurfacePresentModesKHR == nullptr) {
    if (owner->DestroySurfaceKHR == nullptr) owner->surface = VK_NULL_HANDLE;  // cannot be destroyed: leak it
    return std::unexpected(std::string("the loader lacks VK_KHR_surface's functions"));
  }
  auto impl = std::make_shared<SurfaceImpl>();
  impl->owner = std::move(owner);
  return Surface(std::move(impl));
}

// Translates what Vulkan reports for this surface and adapter into the layer's own types. An empty
// handle, an adapter that cannot present or failed capabilities give an empty result, which
// configuration_problem relies on.
SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities out;
  if (!impl_ || !adapter.impl()) return out;
  const internal::SurfaceOwner& s = *impl_->owner;
  const internal::AdapterImpl& a = *adapter.impl();
  VkBool32 supported = VK_FALSE;
  // The instances are compared first: physical device and surface handles may only be used
  // together when they come from the same instance, so the query must not run otherwise.
  if (a.instance != s.instance ||
      s.GetPhysicalDeviceSurfaceSupportKHR(a.physical, a.queue_family, s.surface, &supported) != VK_SUCCESS ||
      supported != VK_TRUE) {
    return out;
  }
  VkSurfaceCapabilitiesKHR caps;
  if (s.GetPhysicalDeviceSurfaceCapabilitiesKHR(a.physical, s.surface, &caps) != VK_SUCCESS) return out;
  const auto formats = surface_list<VkSurfaceFormatKHR>([&](std::uint32_t* n, VkSurfaceFormatKHR* f) {
    return s.GetPhysicalDeviceSurfaceFormatsKHR(a.physical, s.surface, n, f);
  });
  for (const VkSurfaceFormatKHR& f : formats) {
    const std::optional<TextureFormat> ours = surface_texture_format(f.format);
    // Drivers list pairs of format and colour space, so one format can appear several times. Only
    // the non-linear sRGB pairs count, each format is kept once, and the driver's order is
    // preserved.
    if (f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR && ours &&
        std::find(out.formats.begin(), out.formats.end(), *ours) == out.formats.end()) {
      out.formats.push_back(*ours);
    }
  }
  const auto modes = surface_list<VkPresentModeKHR>([&](std::uint32_t* n, VkPresentModeKHR* m) {
    return s.GetPhysicalDeviceSurfacePresentModesKHR(a.physical, s.surface, n, m);
  });
  for (VkPresentModeKHR m : modes) {
    if (auto ours = surface_present_mode(m)) out.present_modes.push_back(*ours);
  }
  for (auto [bit, ours] : kAlphaModes) {
    if ((caps.supportedCompositeAlpha & bit) != 0) out.alpha_modes.push_back(ours);
  }
  for (auto [bit, ours] : kSurfaceUsages) {
    if ((caps.supportedUsageFlags & bit) != 0) out.usages = out.usages | ours;
  }
  return out;
}

// Checks everything on local values first and changes the surface only afterwards. Problems go to
// the device's error handling, not to the caller, and leave the surface unconfigured rather than
// on its former configuration.
void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  if (!impl_) return;
  SurfaceImpl& s = *impl_;
  const std::shared_ptr<DeviceCore>& core = device.core();
  // An ended device can make no swapchain; the surface keeps what it had, and a surface configured
  // for that device reports Lost at the next acquire.
  if (core->ended) return;
  internal::SwapchainFns fns;
  fns.CreateSwapchainKHR = device_function<PFN_vkCreateSwapchainKHR>(*core, "vkCreateSwapchainKHR");
  fns.DestroySwapchainKHR = device_function<PFN_vkDestroySwapchainKHR>(*core, "vkDestroySwapchainKHR");
  fns.GetSwapchainImagesKHR = device_function<PFN_vkGetSwapchainImagesKHR>(*core, "vkGetSwapchainImagesKHR");
  fns.AcquireNextImageKHR = device_function<PFN_vkAcquireNextImageKHR>(*core, "vkAcquireNextImageKHR");
  fns.QueuePresentKHR = device_function<PFN_vkQueuePresentKHR>(*core, "vkQueuePresentKHR");
  std::string problem;
  if (fns.CreateSwapchainKHR == nullptr || fns.DestroySwapchainKHR == nullptr || fns.GetSwapchainImagesKHR == nullptr ||
      fns.AcquireNextImageKHR == nullptr || fns.QueuePresentKHR == nullptr) {
    problem = "the device has no swapchains";
  }
  // The adapter behind the device, for the capabilities.
  auto adapter = std::make_shared<internal::AdapterImpl>();
  // Filled with just the fields get_capabilities reads, so validation goes through the same query
  // that callers use to learn what is offered.
  adapter->instance = core->instance;
  adapter->physical = core->physical;
  adapter->queue_family = core->queue_family;
  const bool mutable_format =
      std::find(core->device_extensions.begin(), core->device_extensions.end(),
                VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME) != core->device_extensions.end();
  if (problem.empty()) {
    problem = configuration_problem(configuration, get_capabilities(Adapter(adapter)), mutable_format);
  }
  if (!problem.empty()) {
    // Comes before the report, so the old swapchain is already released by the surface when the
    // error is raised.
    unconfigure();
    core->error(fmt::format("configure of the surface: {}", problem));
    return;
  }
  if (s.core != core) s.swapchain.reset();  // another device's swapchain cannot be the old one
  s.core = core;
  s.fns = fns;
  s.mutable_format = mutable_format;
  s.configuration = configuration;
  // remake_swapchain sets this only when the surface has an area, so a value left by the former
  // configuration must be cleared here.
  s.clamped = false;
  if (std::string failed = remake_swapchain(s); !failed.empty()) {
    unconfigure();
    // `core` comes from the caller's device and not from the surface, whose own pointer
    // unconfigure has just cleared.
    core->error(fmt::format("configure of the surface: {}", failed));
  }
}

// Drops the surface's own references only. A texture the caller still has, or a submission still
// in flight, keeps the swapchain alive until it lets go. The next acquire needs a new configure.
void Surface::unconfigure() const {
  if (!impl_) return;
  impl_->held.reset();
  impl_->swapchain.reset();
  impl_->configuration.reset();
  impl_->core.reset();
}

// Returns the configuration with the size in actual use: 1024 x 768 clamped to 800 x 600 is
// reported as 800 x 600. Without a swapchain the requested size is returned.
std::optional<SurfaceConfiguration> Surface::configuration() const {
  if (!impl_ || !impl_->configuration) return std::nullopt;
  SurfaceConfiguration out = *impl_->configuration;
  if (impl_->swapchain) {
    out.width = impl_->swapchain->width;
    out.height = impl_->swapchain->height;
  }
  return out;
}

// Waits for the frame slot to become free, acquires an image and wraps it as a texture that the
// surface holds until present. Results without an image carry an empty texture, and the status
// tells why.
SurfaceTexture Surface::get_current_texture() const {
  if (!impl_) return {};
  SurfaceImpl& s = *impl_;
  if (!s.configuration) {
    // Without a device there is no one to tell: only the status says it.
    return {};
  }
  DeviceCore& core = *s.core;
  if (core.ended) return {Texture(), SurfaceStatus::Lost};
  // One image at a time: present must come between two acquires, or a new configure, which drops
  // the held texture.
  if (s.held) {
    core.error("get_current_texture: the texture of the last acquire was not presented");
    return {};
  }
  if (!s.swapchain) {
    // Configured while the surface had no area: try again now.
    if (std::string failed = remake_swapchain(s); !failed.empty()) {
      core.error(fmt::format("get_current_texture: {}", failed));
      return {};
    }
    if (!s.swapchain) return {Texture(), SurfaceStatus::Occluded};
  }
  SwapchainImpl& chain = *s.swapchain;
  // With two slots, frames 0, 1 and 2 use slots 0, 1 and 0, so the third acquire waits until the
  // first frame's present submission has finished.
  const std::size_t slot = chain.frames % internal::kFramesInFlight;
  // Timeline values handed out by submissions start above 0, so 0 marks a slot that has not been
  // presented yet and needs no wait.
  if (const std::uint64_t wait = chain.slot_done[slot]; wait != 0) {
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &core.timeline;
    info.pValues = &wait;
    // Waits without a time limit. The slot's semaphore is about to be passed to an acquire, which
    // requires that no earlier operation on it is pending.
    core.fns.WaitSemaphores(core.device, &info, std::numeric_limits<std::uint64_t>::max());
  }
  std::uint32_t index = 0;
  const VkResult r = chain.fns.AcquireNextImageKHR(core.device, chain.swapchain, internal::kAcquireTimeoutNs,
                                                   chain.acquired[slot], VK_NULL_HANDLE, &index);
  SurfaceStatus status = SurfaceStatus::Good;
  switch (r) {
    case VK_SUCCESS:
      // A clamped size is reported as Suboptimal although Vulkan is content, so the caller learns
      // that it should configure with the real size.
      status = s.clamped ? SurfaceStatus::Suboptimal : SurfaceStatus::Good;
      break;
    case VK_SUBOPTIMAL_KHR:
      status = SurfaceStatus::Suboptimal;
      break;
    // No image was acquired, so neither the frame count nor `next_waits` changes, and the next
    // attempt uses the same slot and semaphore.
    case VK_TIMEOUT:
    case VK_NOT_READY:
      return {Texture(), SurfaceStatus::Timeout};
    // The extents tell a window that has lost its area, where configuring again would not help
    // yet, from one that was merely resized. If they cannot be read, the answer is Outdated.
    case VK_ERROR_OUT_OF_DATE_KHR: {
      const std::optional<VkSurfaceCapabilitiesKHR> caps = surface_extents(s, core);
      return {Texture(), caps && without_area(*caps) ? SurfaceStatus::Occluded : SurfaceStatus::Outdated};
    }
    case VK_ERROR_SURFACE_LOST_KHR:
      return {Texture(), SurfaceStatus::Lost};
    case VK_ERROR_DEVICE_LOST:
      core.lose(DeviceLostReason::Unknown, "vkAcquireNextImageKHR: VK_ERROR_DEVICE_LOST");
      return {Texture(), SurfaceStatus::Lost};
    default:
      core.error(fmt::format("get_current_texture: vkAcquireNextImageKHR: {}", vk::result_name(r)));
      return {};
  }
  // The clamping is reported by one successful acquire only; later ones follow Vulkan's own
  // result.
  s.clamped = false;
  // Advanced only after success, because failed acquires return above; `slot` keeps the value this
  // frame was given.
  ++chain.frames;
  auto t = std::make_shared<internal::TextureImpl>();
  t->core = s.core;
  t->label = "surface texture";
  t->image = chain.images[index];
  t->size = {chain.width, chain.height, 1};
  t->format = chain.format;
  t->view_format = chain.view_format;
  t->usage = chain.usage;
  t->id = internal::new_texture_id();
  // Its content is undefined, and its first layout change must wait for the acquire's semaphore, which the
  // next submission waits for at every stage.
  t->states.assign(1, {VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0, VK_IMAGE_LAYOUT_UNDEFINED});
  // The texture shares ownership of the swapchain, since its image is destroyed along with it.
  t->swapchain = s.swapchain;
  {
    // The list is shared by all users of the device's queue, hence the lock. Whichever submission
    // comes next takes the semaphore, be it the caller's drawing or the one in present.
    std::lock_guard lock(core.mutex);
    core.next_waits.push_back(chain.acquired[slot]);
  }
  // The surface keeps a reference of its own, so present works even if the caller has already
  // dropped the returned texture.
  s.held = SurfaceImpl::Held{t, index, slot};
  return {Texture(std::move(t)), status};
}

// Submits the change to the presentation layout, then queues the present behind a semaphore which
// that submission signals. The caller's drawing must have been submitted before this call, as the
// image is handed over here.
void Surface::present() const {
  if (!impl_) return;
  SurfaceImpl& s = *impl_;
  if (!s.held) {
    if (s.core) s.core->error("present: no surface texture was acquired");
    return;
  }
  // Taken out of the surface at once, so that a new acquire is possible whichever way this call
  // ends.
  const SurfaceImpl::Held held = *std::exchange(s.held, std::nullopt);
  DeviceCore& core = *s.core;
  // Taken from the texture, whose pointer is type-erased; `held` keeps that texture, and through
  // it the swapchain, alive for the rest of the call.
  SwapchainImpl& chain = *static_cast<SwapchainImpl*>(held.texture->swapchain.get());
  VkResult submitted = VK_SUCCESS;
  VkResult presented = VK_SUCCESS;
  {
    // Covers the queue, the submission counter, the pending waits and the tracked layout together,
    // so no other submission can slip in between the layout change and the present.
    std::lock_guard lock(core.mutex);
    if (core.ended) return;
    // The image goes to the presentation layout in a submission of its own, which also signals the
    // semaphore the present waits for.
    auto [pool, commands] = core.begin_commands_locked();
    internal::Barriers barriers;
    // No destination stage or access is named, because the semaphore signalled by this submission
    // orders it before the present.
    const internal::Access present_state{VK_PIPELINE_STAGE_2_NONE, 0, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR};
    // The old state comes from the texture's tracking. After drawing it is the state that use
    // left; an image not touched since its acquire is still in the undefined layout, and its
    // content is not preserved.
    barriers.add_image(held.texture->image, VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, held.texture->states[0], present_state);
    barriers.emit(core.fns, commands);
    held.texture->states[0] = present_state;
    core.fns.EndCommandBuffer(commands);

    internal::Submission submission;
    // Incremented under the lock, so timeline values rise in the order of submission, as a
    // timeline semaphore requires.
    submission.value = ++core.submitted;
    submission.pools.push_back(pool);
    // Keeps the texture, and with it the swapchain and its semaphores, for as long as the
    // submission is kept.
    submission.keep.push_back(held.texture);
    // Emptied as it is read, because a binary semaphore can be waited for only once per signal. If
    // the caller submitted work after the acquire, that submission is expected to have taken the
    // wait already; otherwise this one waits for the image itself.
    const std::vector<VkSemaphore> waits = std::exchange(core.next_waits, {});
    const std::vector<VkPipelineStageFlags> wait_stages(waits.size(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    const std::array<VkSemaphore, 2> signals{core.timeline, chain.present_ready[held.image]};
    // One value per signalled semaphore. The second belongs to a binary semaphore, for which
    // Vulkan ignores the value, but the entry is needed to keep the counts equal.
    const std::array<std::uint64_t, 2> values{submission.value, 0};
    VkTimelineSemaphoreSubmitInfo timeline_info{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timeline_info.signalSemaphoreValueCount = 2;
    timeline_info.pSignalSemaphoreValues = values.data();
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.pNext = &timeline_info;
    info.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
    info.pWaitSemaphores = waits.data();
    info.pWaitDstStageMask = wait_stages.data();
    info.commandBufferCount = 1;
    info.pCommandBuffers = &commands;
    info.signalSemaphoreCount = 2;
    info.pSignalSemaphores = signals.data();
    submitted = core.fns.QueueSubmit(core.queue, 1, &info, VK_NULL_HANDLE);
    // Read before the submission is moved away on the next line; the acquire that reuses this slot
    // waits for this value.
    chain.slot_done[held.slot] = submission.value;
    core.in_flight.push_back(std::move(submission));
    if (submitted != VK_SUCCESS) {
      // Set while the lock is still held, so other threads that test it under the lock submit
      // nothing more to a failed queue.
      core.ended = true;
    } else {
      VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
      present.waitSemaphoreCount = 1;
      // Indexed by image and not by slot, matching the semaphore signalled above, so the engine
      // shows the image only after its layout change is complete.
      present.pWaitSemaphores = &chain.present_ready[held.image];
      present.swapchainCount = 1;
      present.pSwapchains = &chain.swapchain;
      present.pImageIndices = &held.image;
      presented = chain.fns.QueuePresentKHR(core.queue, &present);
    }
  }
  // The device loss is reported after the lock has been released, which is why both results are
  // carried out of the block.
  if (submitted != VK_SUCCESS) {
    core.lose(DeviceLostReason::Unknown, fmt::format("vkQueueSubmit: {}", vk::result_name(submitted)));
  } else if (presented == VK_ERROR_DEVICE_LOST) {
    core.lose(DeviceLostReason::Unknown, "vkQueuePresentKHR: VK_ERROR_DEVICE_LOST");
  }
  // An outdated or lost surface says so again at the next acquire, which is where callers look.
}

}  // namespace ov_gpu
