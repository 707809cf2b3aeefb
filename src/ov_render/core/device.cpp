/*
 * Creates the Vulkan instance through Streamline's interposer when that can be started and loaded,
 * and through the given loader otherwise. The attempt runs under the vendor's guard, and a failure
 * that ends it comes back as text, which `create_instance` logs before it returns an instance
 * without a backend. `device_steps` serves the later device creation: it returns a function that
 * merges the hooks' extensions, feature structs and core features into the creation it is given.
 * The interposer's path is shared by the whole process.
 */
#include "ov_render/core/device.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ov_render::device {
namespace {

// Process-wide and never reset: once Streamline has started, later instances take its entry again.
std::mutex streamline_mutex;
// Stays empty after a failed start, so the next instance tries again; once set, Streamline is not
// started a second time.
std::optional<std::string> interposer_path;  // guarded by streamline_mutex

// Holds the latency hooks' guard for a scope.
class Guard {
 public:
  // Leaving in the destructor pairs every enter with one leave, whichever return ends the scope.
  explicit Guard(vendor::VendorServices& vendor) : vendor_(vendor) { vendor_.guard_enter(); }
  ~Guard() { vendor_.guard_leave(); }
  Guard(const Guard&) = delete;

 private:
  vendor::VendorServices& vendor_;
};

// The handle gets its owner before the symbol lookup, and that owner goes into the entry, so the
// library is closed only when the last owner lets go. RTLD_LOCAL keeps the library's symbols from
// resolving those of libraries loaded later.
std::expected<ov_gpu::vk::Entry, std::string> entry_from(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(fmt::format("{} not loaded", path));
  std::shared_ptr<void> library(handle, [](void* h) { dlclose(h); });
  auto lookup = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(handle, "vkGetInstanceProcAddr"));
  return ov_gpu::vk::Entry::from_lookup(lookup, std::move(library));
}

// The Vulkan entry: the interposer's when Streamline runs, else none yet.
std::optional<ov_gpu::vk::Entry> streamline_entry(vendor::VendorServices& vendor) {
  // Held across the start as well as the check, so two threads can't both find the path empty and
  // start Streamline twice.
  std::lock_guard lock(streamline_mutex);
  if (!interposer_path) {
    auto started = vendor.streamline_start();
    if (!started) {
      const std::string reason = fmt::format("Streamline didn\u2019t start: {}", started.error());
      vendor.note_unavailable(vendor::FeatureKind::DlssSuperResolution, reason);
      vendor.note_unavailable(vendor::FeatureKind::DlssFrameGeneration, reason);
      ov_base::log(ov_base::LogLevel::Info, "ov_vendor::streamline", "vendor: no Streamline ({})", started.error());
      return std::nullopt;
    }
    interposer_path = *started;
  }
  auto entry = entry_from(*interposer_path);
  // The path is kept even when loading fails: this instance goes on with the plain loader, and the
  // next one tries the same path again.
  if (!entry) return std::nullopt;
  return *entry;
}

std::vector<std::string> layer_names(const ov_gpu::vk::Entry& entry) {
  std::vector<VkLayerProperties> layers;
  // The list can change between the count call and the fill call. VK_INCOMPLETE means it grew, so
  // both calls are repeated; the second resize drops unused slots if it shrank.
  for (;;) {
    std::uint32_t count = 0;
    if (entry.enumerate_instance_layer_properties(&count, nullptr) != VK_SUCCESS) return {};
    layers.resize(count);
    const VkResult r = entry.enumerate_instance_layer_properties(&count, layers.data());
    if (r == VK_INCOMPLETE) continue;
    if (r != VK_SUCCESS) return {};
    layers.resize(count);
    break;
  }
  std::vector<std::string> out;
  for (const VkLayerProperties& l : layers) out.emplace_back(l.layerName);
  return out;
}

// The Vulkan road, steps 3 to 11; the text of the failure that ends it.
std::expected<DeviceInstance, std::string> vulkan_road(vendor::VendorServices& vendor, const LoaderSource& loader) {
  std::optional<ov_gpu::vk::Entry> entry = streamline_entry(vendor);
  if (!entry) {
    auto plain = loader();
    if (!plain) return std::unexpected(std::string("no Vulkan loader"));
    entry = std::move(*plain);
  }
  std::optional<std::uint32_t> loader_version;
  // A Vulkan 1.0 loader lacks this function; the version then stays empty and `api_version_for`
  // picks 1.0.
  if (entry->enumerate_instance_version != nullptr) {
    std::uint32_t version = 0;
    if (VkResult r = entry->enumerate_instance_version(&version); r != VK_SUCCESS) {
      return std::unexpected(fmt::format("vkEnumerateInstanceVersion: {}", ov_gpu::vk::result_name(r)));
    }
    loader_version = version;
  }
  const std::uint32_t api = api_version_for(loader_version);
  std::vector<std::string> extensions = ov_gpu::Instance::wanted_extensions(*entry);
  for (vendor::VulkanHook* hook : vendor.vulkan_hooks()) hook->add_instance_extensions(*entry, extensions);
  extensions = without_duplicates(std::move(extensions));
  // The layers are only searched for the Optimus one, not enabled, so a failed listing merely
  // leaves that flag false.
  const std::vector<std::string> layers = layer_names(*entry);
  const bool optimus = std::find(layers.begin(), layers.end(), "VK_LAYER_NV_optimus") != layers.end();

  // These pointers lead into the strings of `extensions`, which must not change until the instance
  // has been created.
  std::vector<const char*> names;
  for (const std::string& e : extensions) names.push_back(e.c_str());
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "ombrevel";
  app.applicationVersion = 1;
  app.pEngineName = "ov_gpu";
  app.engineVersion = 2;
  app.apiVersion = api;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(names.size());
  info.ppEnabledExtensionNames = names.data();
  // The loader lists portability drivers only when this flag is set, and the flag is valid only
  // with the extension enabled.
  if (std::find(extensions.begin(), extensions.end(), "VK_KHR_portability_enumeration") != extensions.end()) {
    info.flags = VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
  }
  VkInstance instance = VK_NULL_HANDLE;
  if (VkResult r = entry->create_instance(&info, nullptr, &instance); r != VK_SUCCESS) {
    return std::unexpected(fmt::format("vkCreateInstance: {}", ov_gpu::vk::result_name(r)));
  }
  auto wrapped = ov_gpu::Instance::from_raw({*entry, instance, api, extensions, true});
  if (!wrapped) return std::unexpected(wrapped.error());
  // An instance without adapters counts as a failure too, so the caller falls back instead of
  // keeping an instance it can't draw with.
  if (wrapped->enumerate_adapters().empty()) return std::unexpected(std::string("none listed"));
  return DeviceInstance{*wrapped, RawVulkan{*entry, instance, api, extensions, optimus}};
}

}  // namespace

// A 1.0 implementation may refuse a higher version, while from 1.1 on an application may ask for
// more than the loader's own. So a 1.1 loader gives 1.3, and a 1.0 loader or no version gives 1.0.
std::uint32_t api_version_for(std::optional<std::uint32_t> loader_version) {
  return loader_version && *loader_version >= VK_API_VERSION_1_1 ? VK_API_VERSION_1_3 : VK_API_VERSION_1_0;
}

std::vector<std::string> without_duplicates(std::vector<std::string> names) {
  std::vector<std::string> out;
  for (std::string& name : names) {
    // The first of equal names stays in its place: a, b, a becomes a, b.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

DeviceInstance create_instance(vendor::VendorServices& vendor, const LoaderSource& loader) {
  std::expected<DeviceInstance, std::string> road;
  {
    Guard guard(vendor);
    road = vulkan_road(vendor, loader);
  }
  if (road) return std::move(*road);
  ov_base::log(ov_base::LogLevel::Warn, "ov_render::device", "no Vulkan adapter ({}): the platform's other backends",
               road.error());
  return DeviceInstance{ov_gpu::Instance::without_backend(), std::nullopt};
}

std::function<void(ov_gpu::DeviceCreation&)> device_steps(std::vector<vendor::VulkanHook*> hooks,
                                                          vendor::VendorServices& vendor) {
  // The hooks and the vendor are held by pointer, so they must outlive the returned function.
  return [hooks = std::move(hooks), vendor = &vendor](ov_gpu::DeviceCreation& creation) {
    vendor::AdapterDescription adapter{creation.instance, creation.fns, creation.physical, creation.supported};
    VkPhysicalDeviceFeatures core{};
    for (vendor::VulkanHook* hook : hooks) {
      hook->device_extensions(adapter, creation.extensions);
      // Each struct goes in front of the chain: with head H, hooks A and B give B, A, H. Its
      // `pNext` is overwritten, so a hook hands over one struct, which must live until the device
      // is created.
      if (VkBaseOutStructure* chain = hook->feature_chain(); chain != nullptr) {
        chain->pNext = creation.chain_head;
        creation.chain_head = chain;
      }
      hook->core_features(core);
    }
    // Handed over even when all false, so that no earlier creation's features linger for this one. The GPU
    // layer's block gets them as well: a device made on an entry whose vkCreateDevice is not hooked (the
    // stand-in's plain loader, or hooks that found no device table) would go without them otherwise, and the
    // hook's OR over a block that has them already changes nothing.
    vendor->hand_core_features(core);
    // VkPhysicalDeviceFeatures consists solely of VkBool32 members, so it can be walked as an
    // array. Features are only switched on here; those already requested stay on.
    auto* into = reinterpret_cast<VkBool32*>(&creation.core_features);
    const auto* from = reinterpret_cast<const VkBool32*>(&core);
    for (std::size_t i = 0; i < sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32); ++i) {
      if (from[i] != VK_FALSE) into[i] = VK_TRUE;
    }
    creation.extensions = without_duplicates(std::move(creation.extensions));
  };
}

DeviceInstance create_instance() {
  return create_instance(vendor::stand_in_vendor(), [] { return ov_gpu::vk::Entry::load_system(); });
}

}  // namespace ov_render::device
