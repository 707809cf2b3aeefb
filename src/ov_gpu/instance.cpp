/*
 * Connects the GPU layer to Vulkan: it opens or wraps an instance, lists the usable physical
 * devices as adapters, and creates logical devices from them. Control runs from create, which
 * makes the Vulkan instance and passes it to from_raw for its function table, to
 * enumerate_adapters, and then to request_device on a chosen adapter. Adapters and devices hold
 * shared pointers to the instance core, so its function table outlives the handles obtained
 * through it. What enumerate_adapters records about a physical device (features, limits, queue
 * family, swapchain support) is what request_device later checks and builds on. Start-up failures
 * end in an instance without a back end, while a refused device request returns an error text.
 */
#include "ov_gpu/instance.hpp"

#include "ov_base/numeric.hpp"
#include "ov_gpu/internal/core.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ov_gpu {

namespace {

// Clamps instead of truncating: 5,000,000,000 becomes 4,294,967,295, where a plain cast would wrap
// it to 705,032,704 and report a wrong limit.
std::uint32_t u32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); }

// Starts from the defaults of Limits and overwrites them with the device's values, so a field not
// assigned here keeps its default. request_device compares the caller's required limits against
// this result.
Limits limits_of(const VkPhysicalDeviceLimits& l) {
  Limits out;
  out.max_texture_dimension_1d = l.maxImageDimension1D;
  out.max_texture_dimension_2d = l.maxImageDimension2D;
  out.max_texture_dimension_3d = l.maxImageDimension3D;
  out.max_texture_array_layers = l.maxImageArrayLayers;
  out.max_bind_groups = l.maxBoundDescriptorSets;
  // The default acts as a floor here: the device's sampled image count can raise the value but not
  // lower it. max_buffer_size below is built the same way.
  out.max_bindings_per_bind_group = std::max(out.max_bindings_per_bind_group, u32(l.maxDescriptorSetSampledImages));
  out.max_dynamic_uniform_buffers_per_pipeline_layout = l.maxDescriptorSetUniformBuffersDynamic;
  out.max_dynamic_storage_buffers_per_pipeline_layout = l.maxDescriptorSetStorageBuffersDynamic;
  out.max_sampled_textures_per_shader_stage = l.maxPerStageDescriptorSampledImages;
  out.max_samplers_per_shader_stage = l.maxPerStageDescriptorSamplers;
  out.max_storage_buffers_per_shader_stage = l.maxPerStageDescriptorStorageBuffers;
  out.max_storage_textures_per_shader_stage = l.maxPerStageDescriptorStorageImages;
  out.max_uniform_buffers_per_shader_stage = l.maxPerStageDescriptorUniformBuffers;
  out.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
  out.max_storage_buffer_binding_size = l.maxStorageBufferRange;
  // Reports an alignment of at least 256, even on a device that accepts less: 64 becomes 256, and
  // 256 stays. Vulkan alignments are powers of two, so an offset that meets the larger one also
  // meets the device's own.
  out.min_uniform_buffer_offset_alignment = std::max<std::uint32_t>(256, u32(l.minUniformBufferOffsetAlignment));
  out.min_storage_buffer_offset_alignment = std::max<std::uint32_t>(256, u32(l.minStorageBufferOffsetAlignment));
  out.max_vertex_buffers = l.maxVertexInputBindings;
  out.max_buffer_size = std::max<std::uint64_t>(l.maxStorageBufferRange, out.max_buffer_size);
  out.max_vertex_attributes = l.maxVertexInputAttributes;
  out.max_vertex_buffer_array_stride = l.maxVertexInputBindingStride;
  out.max_color_attachments = l.maxColorAttachments;
  out.max_compute_workgroup_storage_size = l.maxComputeSharedMemorySize;
  out.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
  out.max_compute_workgroup_size_x = l.maxComputeWorkGroupSize[0];
  out.max_compute_workgroup_size_y = l.maxComputeWorkGroupSize[1];
  out.max_compute_workgroup_size_z = l.maxComputeWorkGroupSize[2];
  // Vulkan gives one count per axis but this limit is a single number, so the smallest axis
  // decides: 65535, 65535 and 1024 give 1024.
  out.max_compute_workgroups_per_dimension =
      std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1], l.maxComputeWorkGroupCount[2]});
  return out;
}

// The default branch takes VK_PHYSICAL_DEVICE_TYPE_OTHER and any value added to the Vulkan enum
// later.
DeviceType device_type(VkPhysicalDeviceType t) {
  switch (t) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

}  // namespace

// These accessors read through impl_ without a check, so they need an adapter that came from
// enumerate_adapters or request_adapter; a default-constructed one has no impl_.
const AdapterInfo& Adapter::info() const { return impl_->info; }
Features Adapter::features() const { return impl_->features; }
const Limits& Adapter::limits() const { return impl_->limits; }

// The result follows the order of kWanted, not that of the loader, and leaves out names the loader
// does not list. A failed query gives an empty list, and create then goes on with no extensions.
std::vector<std::string> Instance::wanted_extensions(const vk::Entry& entry) {
  static constexpr std::array<const char*, 5> kWanted{"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                                      "VK_KHR_wayland_surface", "VK_KHR_portability_enumeration"};
  std::uint32_t count = 0;
  std::vector<VkExtensionProperties> available;
  // The set of extensions can grow between the call that counts and the call that fills. The fill
  // then returns VK_INCOMPLETE, and the loop starts again with a fresh count.
  for (;;) {
    if (entry.enumerate_instance_extension_properties(nullptr, &count, nullptr) != VK_SUCCESS) return {};
    available.resize(count);
    const VkResult r = entry.enumerate_instance_extension_properties(nullptr, &count, available.data());
    if (r == VK_INCOMPLETE) continue;
    if (r != VK_SUCCESS) return {};
    // The fill call writes back how many entries it stored, so a list that shrank in between loses
    // its blank tail.
    available.resize(count);
    break;
  }
  std::vector<std::string> out;
  for (const char* name : kWanted) {
    if (std::any_of(available.begin(), available.end(),
                    [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; })) {
      out.emplace_back(name);
    }
  }
  return out;
}

// Each failure here, including an error from from_raw, becomes an instance without a back end, so
// callers test has_vulkan or find an empty adapter list rather than receive an error text.
Instance Instance::create() {
  auto entry = vk::Entry::load_system();
  if (!entry) return without_backend();
  const std::vector<std::string> extensions = wanted_extensions(*entry);
  std::vector<const char*> names;
  // names borrows the characters of the strings in extensions, so that vector must stay unchanged
  // and alive until create_instance has returned.
  for (const auto& e : extensions) names.push_back(e.c_str());
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "ombrevel";
  app.applicationVersion = 1;
  app.pEngineName = "ov_gpu";
  app.engineVersion = 2;
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(names.size());
  info.ppEnabledExtensionNames = names.data();
  // The flag is only valid when the extension is enabled. With both set, the loader also lists
  // portability drivers, which implement a subset of Vulkan and are hidden otherwise.
  if (std::find(extensions.begin(), extensions.end(), "VK_KHR_portability_enumeration") != extensions.end()) {
    info.flags = VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
  }
  VkInstance instance = VK_NULL_HANDLE;
  if (entry->create_instance(&info, nullptr, &instance) != VK_SUCCESS) return without_backend();
  // extensions is copied into the core because request_device later looks there for
  // VK_KHR_surface. The true marks the instance as owned, so from_raw destroys it if its functions
  // cannot be loaded.
  auto made = from_raw({*entry, instance, VK_API_VERSION_1_3, extensions, true, {}});
  return made ? *made : without_backend();
}

// On failure an owned instance is destroyed here, so the caller must not use or destroy it
// afterwards; one that is not owned is left to the caller.
std::expected<Instance, std::string> Instance::from_raw(RawInstance raw) {
  auto core = std::make_shared<internal::InstanceCore>();
  core->entry = std::move(raw.entry);
  core->instance = raw.instance;
  core->api_version = raw.api_version;
  core->extensions = std::move(raw.extensions);
  core->owned = raw.owned;
  core->before_destroy = std::move(raw.before_destroy);
  // Uses core->entry, since raw.entry was moved from above.
  auto fns = vk::InstanceFns::load(core->entry, raw.instance);
  if (!fns) {
    // Without the table the instance cannot be destroyed through it; try the lookup for that one call.
    if (raw.owned) {
      auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
          core->entry.get_instance_proc_addr(raw.instance, "vkDestroyInstance"));
      if (destroy != nullptr) destroy(raw.instance, nullptr);
    }
    // The core is about to be dropped with no function table, and an owned instance has already
    // been dealt with above, so it must not count as owned any more.
    core->owned = false;
    return std::unexpected(fns.error());
  }
  core->fns = *fns;
  return Instance(std::move(core));
}

// Without a back end, or when the device query fails, the list is empty. Devices that
// request_device could not serve are left out instead of being listed and refused later.
std::vector<Adapter> Instance::enumerate_adapters() const {
  if (!core_) return {};
  const vk::InstanceFns& fns = core_->fns;
  std::uint32_t count = 0;
  if (fns.EnumeratePhysicalDevices(core_->instance, &count, nullptr) != VK_SUCCESS) return {};
  std::vector<VkPhysicalDevice> devices(count);
  // Only negative results are errors. VK_INCOMPLETE is positive, so a list cut short is kept and
  // resized to the entries actually written.
  if (count > 0 && fns.EnumeratePhysicalDevices(core_->instance, &count, devices.data()) < 0) return {};
  devices.resize(count);
  std::vector<Adapter> out;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceProperties props;
    fns.GetPhysicalDeviceProperties(physical, &props);
    // request_device chains the Vulkan 1.3 feature structure and switches on features that 1.3
    // makes mandatory, so older devices are skipped.
    if (props.apiVersion < VK_API_VERSION_1_3) continue;
    std::uint32_t families = 0;
    fns.GetPhysicalDeviceQueueFamilyProperties(physical, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family_props(families);
    fns.GetPhysicalDeviceQueueFamilyProperties(physical, &families, family_props.data());
    const VkQueueFlags needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    // Takes the first family that has both bits, because the device is opened with one queue that
    // does all the work. Graphics is 1 and compute 2, so needed is 3: flags of 7 match, while 6
    // (compute and transfer) leave 2 and do not.
    auto family = std::find_if(family_props.begin(), family_props.end(),
                               [&](const VkQueueFamilyProperties& f) { return (f.queueFlags & needed) == needed; });
    if (family == family_props.end()) continue;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    fns.GetPhysicalDeviceFeatures2(physical, &features);
    auto a = std::make_shared<internal::AdapterImpl>();
    a->instance = core_;
    a->physical = physical;
    // The distance from the first element is the family index that Vulkan expects in
    // queueFamilyIndex and GetDeviceQueue.
    a->queue_family = static_cast<std::uint32_t>(family - family_props.begin());
    a->info.name = props.deviceName;
    a->info.vendor = props.vendorID;
    a->info.device = props.deviceID;
    a->info.device_type = device_type(props.deviceType);
    a->info.driver = fmt::format("{}.{}.{}", VK_API_VERSION_MAJOR(props.driverVersion),
                                 VK_API_VERSION_MINOR(props.driverVersion), VK_API_VERSION_PATCH(props.driverVersion));
    if (features.features.textureCompressionBC) a->features = a->features | Features::TextureCompressionBc;
    if (features.features.textureCompressionASTC_LDR) a->features = a->features | Features::TextureCompressionAstc;
    if (features.features.textureCompressionETC2) a->features = a->features | Features::TextureCompressionEtc2;
    // Timestamps need the device-wide flag and also a nonzero count of valid bits in the chosen
    // family, since a family with zero bits cannot write them.
    if (props.limits.timestampComputeAndGraphics && family->timestampValidBits > 0) {
      a->features = a->features | Features::TimestampQuery | Features::TimestampQueryInsideEncoders |
                    Features::TimestampQueryInsidePasses;
    }
    a->limits = limits_of(props.limits);
    a->timestamp_period = props.limits.timestampPeriod;
    std::uint32_t ext_count = 0;
    fns.EnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
    std::vector<VkExtensionProperties> exts(ext_count);
    fns.EnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, exts.data());
    auto offers = [&](const char* name) {
      return std::any_of(exts.begin(), exts.end(),
                         [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
    };
    a->has_swapchain = offers(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    a->has_mutable_swapchain = offers(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
    out.emplace_back(std::move(a));
  }
  return out;
}

// Gives nothing only when no adapter is listed. A preference orders the adapters but excludes
// none, so a low-power request on a machine with just a discrete GPU still gets that GPU.
std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  std::vector<Adapter> adapters = enumerate_adapters();
  if (adapters.empty()) return std::nullopt;
  // Lower ranks come first. For adapters listed as CPU, integrated, discrete, HighPerformance
  // gives 2, 1, 0 and picks the discrete one; LowPower gives 2, 0, 1 and picks the integrated one.
  auto rank = [&](const Adapter& a) {
    const DeviceType t = a.info().device_type;
    switch (options.power_preference) {
      case PowerPreference::HighPerformance:
        return t == DeviceType::DiscreteGpu ? 0 : t == DeviceType::IntegratedGpu ? 1 : 2;
      case PowerPreference::LowPower:
        return t == DeviceType::IntegratedGpu ? 0 : t == DeviceType::DiscreteGpu ? 1 : 2;
      case PowerPreference::None: return 0;
    }
    return 0;
  };
  // The sort must be stable so that equal ranks keep Vulkan's order; with PowerPreference::None
  // all ranks are 0 and the first listed adapter wins.
  std::stable_sort(adapters.begin(), adapters.end(), [&](const Adapter& a, const Adapter& b) { return rank(a) < rank(b); });
  return adapters.front();
}

// Features and limits are checked before any Vulkan call, so a refusal has nothing to undo. The
// structures chained below are locals that must stay in scope until CreateDevice returns.
std::expected<Device, std::string> Adapter::request_device(const DeviceDescriptor& d) const {
  const internal::AdapterImpl& a = *impl_;
  // Keeps the requested bits that the adapter lacks: asking for 0b0110 from an adapter with 0b0011
  // leaves 0b0100.
  if (const Features missing = d.required_features & static_cast<Features>(~static_cast<std::uint32_t>(a.features));
      any(missing)) {
    return std::unexpected(fmt::format("feature {} is not supported by the adapter", feature_names(missing)));
  }
  if (auto refused = Limits::first_refused(d.required_limits, a.limits)) return std::unexpected(*refused);
  const vk::InstanceFns& fns = a.instance->fns;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = a.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  // What the adapter offers of robust access and anisotropy: WGSL's rule that a read past a buffer, a vertex
  // buffer or an image never faults is Vulkan's robust access, and WebGPU samplers may filter anisotropically.
  VkPhysicalDeviceVulkan13Features offered13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  // Optional features are copied from this query, since asking for one the device lacks makes
  // vkCreateDevice fail with VK_ERROR_FEATURE_NOT_PRESENT.
  VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  offered.pNext = &offered13;
  fns.GetPhysicalDeviceFeatures2(a.physical, &offered);
  VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  v13.robustImageAccess = offered13.robustImageAccess;
  // This and the other features set to VK_TRUE without a query are mandatory in Vulkan 1.3, which
  // enumerate_adapters has already required.
  v13.synchronization2 = VK_TRUE;
  v13.dynamicRendering = VK_TRUE;
  // shaderc's SPIR-V for Vulkan 1.3 gives workgroup sizes as ids, which need it.
  v13.maintenance4 = VK_TRUE;
  VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  v12.pNext = &v13;
  v12.timelineSemaphore = VK_TRUE;
  v12.hostQueryReset = VK_TRUE;
  // The chain runs features, v12, v13. Core features travel in this structure, so pEnabledFeatures
  // in the create info stays null, as Vulkan demands when VkPhysicalDeviceFeatures2 is chained.
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &v12;
  features.features.robustBufferAccess = offered.features.robustBufferAccess;
  features.features.samplerAnisotropy = offered.features.samplerAnisotropy;
  // WebGPU blends each colour target by its own state (weighted blended transparency adds into one target
  // and multiplies into another).
  features.features.independentBlend = offered.features.independentBlend;
  // Compression is switched on by request, not by offer. The check at the top has already refused
  // a format the adapter does not list.
  features.features.textureCompressionBC = any(d.required_features & Features::TextureCompressionBc);
  features.features.textureCompressionASTC_LDR = any(d.required_features & Features::TextureCompressionAstc);
  features.features.textureCompressionETC2 = any(d.required_features & Features::TextureCompressionEtc2);
  std::vector<const char*> extensions;
  // Swapchains only where the instance has surfaces.
  const auto& instance_extensions = a.instance->extensions;
  if (a.has_swapchain && std::find(instance_extensions.begin(), instance_extensions.end(), "VK_KHR_surface") !=
                             instance_extensions.end()) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Views of swapchain images in both the sRGB and the linear form of the surface format.
    if (a.has_mutable_swapchain) extensions.push_back(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
  }
  // The callback's additions: its extensions after the layer's (without repeats), its chain in front of the
  // layer's, its core features ORed into the layer's block.
  DeviceCreation creation;
  // Owns the text of the callback's extension names, because extensions holds bare pointers.
  std::vector<std::string> added;
  if (d.on_create) {
    creation.instance = a.instance->instance;
    creation.fns = &fns;
    creation.physical = a.physical;
    std::uint32_t count = 0;
    // If either query fails, the callback sees an empty supported list and device creation still
    // goes on.
    if (fns.EnumerateDeviceExtensionProperties(a.physical, nullptr, &count, nullptr) == VK_SUCCESS) {
      creation.supported.resize(count);
      if (fns.EnumerateDeviceExtensionProperties(a.physical, nullptr, &count, creation.supported.data()) != VK_SUCCESS) {
        count = 0;
      }
      creation.supported.resize(count);
    }
    d.on_create(creation);
    for (const std::string& e : creation.extensions) {
      const bool known = std::any_of(extensions.begin(), extensions.end(), [&](const char* x) { return e == x; }) ||
                         std::find(added.begin(), added.end(), e) != added.end();
      if (!known) added.push_back(e);
    }
    // Pointers are taken only once added is complete. Growing the vector can move its strings, and
    // short strings keep their characters inside the object, so earlier pointers would dangle.
    for (const std::string& e : added) extensions.push_back(e.c_str());
    // VkPhysicalDeviceFeatures consists solely of VkBool32 members, so it can be walked as an
    // array. The callback can switch a feature on this way but cannot switch off one already set.
    auto* into = reinterpret_cast<VkBool32*>(&features.features);
    const auto* from = reinterpret_cast<const VkBool32*>(&creation.core_features);
    for (std::size_t i = 0; i < sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32); ++i) {
      if (from[i] != VK_FALSE) into[i] = VK_TRUE;
    }
  }
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &features;
  // Walks to the end of the callback's null-terminated chain and hangs the layer's there: A, B
  // becomes A, B, features, v12, v13. The callback's structures must therefore outlive the
  // callback itself, until CreateDevice returns, and must be writable.
  if (creation.chain_head != nullptr) {
    VkBaseOutStructure* last = creation.chain_head;
    while (last->pNext != nullptr) last = last->pNext;
    last->pNext = reinterpret_cast<VkBaseOutStructure*>(&features);
    info.pNext = creation.chain_head;
  }
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkDevice device = VK_NULL_HANDLE;
  if (VkResult r = fns.CreateDevice(a.physical, &info, nullptr, &device); r != VK_SUCCESS) {
    return std::unexpected(fmt::format("vkCreateDevice: {}", vk::result_name(r)));
  }
  auto core = std::make_shared<internal::DeviceCore>();
  // If the table cannot be loaded, the new device is destroyed through a single looked-up
  // function, as from_raw does for an instance.
  auto device_fns = vk::DeviceFns::load(fns, device);
  if (!device_fns) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDevice>(fns.GetDeviceProcAddr(device, "vkDestroyDevice"));
    if (destroy != nullptr) destroy(device, nullptr);
    return std::unexpected(device_fns.error());
  }
  core->instance = a.instance;
  core->fns = *device_fns;
  core->physical = a.physical;
  core->device = device;
  core->queue_family = a.queue_family;
  // Records what was asked for, not all the adapter offers, so the device reports the features and
  // limits its caller requested.
  core->features = d.required_features;
  core->limits = d.required_limits;
  core->timestamp_period = a.timestamp_period;
  // A software rasteriser takes every probe of an anisotropic lookup as a whole trilinear one, which made a
  // ground picture's draws several times dearer; WebGPU lets the anisotropy used be clamped to what the
  // platform supports, and on a processor adapter that is 1.
  core->anisotropic = features.features.samplerAnisotropy == VK_TRUE && a.info.device_type != DeviceType::Cpu;
  // The software rasteriser folds the values of a uniform block that a branch or a loop reads into a shader
  // compiled afresh at every draw after a bind, and never frees those shaders: the game grew by about 130 MB a
  // frame until it was ended, and most of a frame's time went into compiling. It folds nothing read from
  // storage buffers, so on a processor adapter uniform blocks are storage blocks of the same layout.
  core->uniforms_as_storage = a.info.device_type == DeviceType::Cpu;
  core->device_extensions.assign(extensions.begin(), extensions.end());
  fns.GetPhysicalDeviceMemoryProperties(a.physical, &core->memory);
  // Index 0 is the only valid one, since the device was created with queueCount 1.
  core->fns.GetDeviceQueue(device, a.queue_family, 0, &core->queue);
  // Without this chained structure vkCreateSemaphore makes a binary semaphore. The initial value
  // is left at zero, and the timeline type relies on the timelineSemaphore feature enabled above.
  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  semaphore.pNext = &type;
  if (core->fns.CreateSemaphore(device, &semaphore, nullptr, &core->timeline) != VK_SUCCESS) {
    return std::unexpected(std::string("vkCreateSemaphore failed"));
  }
  auto owner = std::make_shared<internal::DeviceOwner>();
  owner->core = std::move(core);
  return Device(std::move(owner));
}

}  // namespace ov_gpu
