/*
 * Opens a Vulkan device on the lavapipe software driver for tests and offers helpers that run one
 * dispatch or read buffers and textures back to memory. `open` goes from the loader's lookup
 * through a raw instance to an adapter and a device, then installs handlers that store errors and
 * losses in `Reports`, which the accessors read under the same mutex. With validation asked for,
 * messages of the Vulkan layer fail the running test. The driver choice is put into the
 * environment before the loader is opened, and libraries are pinned so that they stay mapped after
 * an instance goes.
 */
#include "ov_gpu/testing/lavapipe.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/command.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <cstdlib>

namespace ov_gpu::testing {

namespace {

// Only lavapipe: the machine's other drivers would fail without their hardware, or pick real GPUs.
constexpr const char* kLavapipeIcd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
// The driver's file as its ICD file names it (the loader opens this path).
constexpr const char* kLavapipeLibrary = "/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so";

}  // namespace

std::vector<std::byte> read_buffer(Lavapipe& gpu, const Buffer& source, std::uint64_t size) {
  return read_buffer(gpu.device, gpu.queue, source, size);
}

// Copies through a temporary buffer, as the source itself need not be mappable; it does have to
// allow being copied from. Blocks until the GPU is done. An empty result for a non-zero size means
// that mapping failed.
std::vector<std::byte> read_buffer(const Device& device, const Queue& queue, const Buffer& source, std::uint64_t size) {
  Buffer readback = device.create_buffer({"readback", size, BufferUsage::MapRead | BufferUsage::CopyDst});
  CommandEncoder encoder = device.create_command_encoder("read back");
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, size);
  queue.submit({encoder.finish()});
  bool mapped = false;
  readback.map_async(MapMode::Read, 0, size, [&](MapStatus s) { mapped = s == MapStatus::Success; });
  // Runs the map callback before it returns, which is why capturing the local `mapped` by
  // reference works.
  device.poll(PollType::Wait);
  if (!mapped) return {};
  std::span<std::byte> bytes = readback.mapped_range(0, size);
  // Builds a vector of its own from the mapped bytes, since `readback` and its mapping end with
  // this function.
  return {bytes.begin(), bytes.end()};
}

// Returns as soon as the work is submitted; a `read_buffer` on the result does the waiting. The
// pipeline's resources must all be in group 0, the only one set.
void dispatch_once(Lavapipe& gpu, const ComputePipeline& pipeline, const BindGroup& group, std::uint32_t workgroups) {
  CommandEncoder encoder = gpu.device.create_command_encoder("dispatch");
  {
    // The pass lives in its own block so that it has ended before `finish` is called on the
    // encoder.
    ComputePass pass = encoder.begin_compute_pass({"dispatch"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(workgroups);
  }
  gpu.queue.submit({encoder.finish()});
}

// Reads one layer as tightly packed rows, without the padding the copy needs. With 3 texels of 4
// bytes and a height of 2, `row` is 12 and `padded` is 256: the buffer takes 512 bytes and the
// result 24, its second row coming from offset 256. Empty when the readback fails.
std::vector<std::byte> read_texture(Lavapipe& gpu, const Texture& texture, std::uint32_t layer) {
  const Extent3d size = texture.size();
  const std::uint32_t row = size.width * texel_bytes(texture.format());
  const std::uint32_t padded = (row + 255) / 256 * 256;  // buffer copies take rows of multiples of 256
  // Goes through a buffer of its own that `read_buffer` then copies again into a mappable one,
  // hence both copy usages. The product is widened to 64 bits first: 16384 rows of 262144 bytes
  // are 2^32, which 32 bits would turn into 0.
  Buffer pixels = gpu.device.create_buffer(
      {"texels", std::uint64_t{padded} * size.height, BufferUsage::CopySrc | BufferUsage::CopyDst});
  CommandEncoder encoder = gpu.device.create_command_encoder("read texels");
  encoder.copy_texture_to_buffer({texture, 0, 0, 0, layer}, pixels, {0, padded, 0}, {size.width, size.height, 1});
  gpu.queue.submit({encoder.finish()});
  const std::vector<std::byte> padded_bytes = read_buffer(gpu, pixels, std::uint64_t{padded} * size.height);
  if (padded_bytes.empty()) return {};
  std::vector<std::byte> out(std::size_t{row} * size.height);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    std::memcpy(out.data() + std::size_t{y} * row, padded_bytes.data() + std::size_t{y} * padded, row);
  }
  return out;
}

PFN_vkGetInstanceProcAddr loader_lookup() {
  // The initialiser of a static local runs once, even with several threads, so the environment is
  // set and the loader opened a single time.
  static PFN_vkGetInstanceProcAddr lookup = [] {
    // The final 0 keeps a value that is already set, so a caller can choose another driver. Newer
    // loaders read the first variable, older ones the second, and both must be set before the
    // loader looks for drivers.
    setenv("VK_DRIVER_FILES", kLavapipeIcd, 0);
    setenv("VK_ICD_FILENAMES", kLavapipeIcd, 0);
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NODELETE);
    if (loader == nullptr) ov_base::fatal("ov_gpu tests: libvulkan.so.1 is not installed (scripts/setup)");
    return reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  }();
  return lookup;
}

void keep_driver_loaded() {
  // Called for its effects, not its result: it sets the driver variables and pins the loader.
  loader_lookup();
  // Opened before the loader first looks at the driver (an extension query loads and unloads it), so that
  // every later dlclose of the loader's leaves it mapped.
  if (dlopen(kLavapipeLibrary, RTLD_NOW | RTLD_NODELETE) == nullptr) {
    ov_base::fatal("ov_gpu tests: {} is not installed (scripts/setup): {}", kLavapipeLibrary, dlerror());
  }
}

namespace {

// Only the exact value 1 turns validation on; unset, empty or "true" leaves it off.
bool validation_asked() {
  const char* value = std::getenv("OV_GPU_VALIDATION");
  return value != nullptr && std::string_view(value) == "1";
}

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                     VkDebugUtilsMessageTypeFlagsEXT,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  ADD_FAILURE() << "validation: " << (data->pMessage != nullptr ? data->pMessage : "(no text)");
  // False lets the Vulkan call that caused the message go on; the test is failed by the line
  // above, not by the call.
  return VK_FALSE;
}

}  // namespace

Lavapipe Lavapipe::open(PFN_vkGetInstanceProcAddr lookup) {
  // A null lookup means the real loader's. Failures here and below go to `fatal`, so a caller gets
  // a working device and has nothing to check.
  auto entry = vk::Entry::from_lookup(lookup != nullptr ? lookup : loader_lookup());
  if (!entry) ov_base::fatal("ov_gpu tests: {}", entry.error());
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "ov_gpu tests";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  const bool validation = validation_asked();
  const char* layer = "VK_LAYER_KHRONOS_validation";
  const char* debug_utils = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
  const VkValidationFeatureEnableEXT sync = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &sync;
  VkDebugUtilsMessengerCreateInfoEXT messenger_info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger_info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType =
      VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  messenger_info.pfnUserCallback = &on_validation_message;
  // Window surfaces, so that surface tests can use the same device; the other tests don't mind them. Not
  // Wayland's: the test display is X, and Mesa's Wayland side complains on stderr without a session.
  std::vector<std::string> extensions = Instance::wanted_extensions(*entry);
  std::erase(extensions, std::string("VK_KHR_wayland_surface"));
  std::vector<const char*> names;
  // The pointers refer to the strings in `extensions`, which must not change until the instance is
  // created.
  for (const std::string& e : extensions) names.push_back(e.c_str());
  if (validation) names.push_back(debug_utils);
  info.enabledExtensionCount = static_cast<std::uint32_t>(names.size());
  info.ppEnabledExtensionNames = names.data();
  // The loader lists portability drivers only if this flag is set, and the flag is allowed only
  // with the extension enabled.
  if (std::find(extensions.begin(), extensions.end(), "VK_KHR_portability_enumeration") != extensions.end()) {
    info.flags = VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
  }
  if (validation) {
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &layer;
    // Messages of instance creation and destruction too, through the chained messenger description.
    messenger_info.pNext = &features;
    // The chain runs from the instance description to the messenger and on to the validation
    // features, which add synchronization checks. All of it is local and has to last until
    // `create_instance` returns.
    info.pNext = &messenger_info;
  }
  VkInstance raw = VK_NULL_HANDLE;
  if (entry->create_instance(&info, nullptr, &raw) != VK_SUCCESS) ov_base::fatal("ov_gpu tests: vkCreateInstance");
  // Stays empty without validation.
  std::function<void()> before_destroy;
  if (validation) {
    // Pinned like the driver: unloaded with the instance, the layer's process-wide state reads as leaks.
    dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Extension functions are looked up through the instance, as the loader does not export them.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        entry->get_instance_proc_addr(raw, "vkCreateDebugUtilsMessengerEXT"));
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        entry->get_instance_proc_addr(raw, "vkDestroyDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    // The features struct extends instance creation only, so it is unchained before the same
    // description makes the lasting messenger.
    messenger_info.pNext = nullptr;
    if (create == nullptr || destroy == nullptr || create(raw, &messenger_info, nullptr, &messenger) != VK_SUCCESS) {
      ov_base::fatal("ov_gpu tests: no debug messenger under validation");
    }
    // Captures copies, because it runs after `open` has returned. Vulkan requires the messenger to
    // be destroyed before its instance.
    before_destroy = [raw, destroy, messenger] { destroy(raw, messenger, nullptr); };
  }
  auto instance = Instance::from_raw({*entry, raw, VK_API_VERSION_1_3, extensions, true, std::move(before_destroy)});
  if (!instance) ov_base::fatal("ov_gpu tests: {}", instance.error());
  auto adapter = instance->request_adapter();
  if (!adapter) ov_base::fatal("ov_gpu tests: lavapipe lists no adapter");
  // Pins the driver the loader opened, so that it stays when the instance goes (for programs whose main
  // did not pin it already).
  dlopen(kLavapipeLibrary, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Asks for every feature the adapter has but only the default limits.
  auto device = adapter->request_device({"test device", adapter->features(), Limits::defaults()});
  if (!device) ov_base::fatal("ov_gpu tests: {}", device.error());
  Lavapipe out{*instance, *adapter, *device, device->queue()};
  // The handlers hold the reports weakly, so they do not keep them alive, and a message that comes
  // after the last owner is gone is dropped.
  std::weak_ptr<Reports> reports = out.reports;
  out.device.set_uncaptured_error_handler([reports](ErrorType, const std::string& message) {
    if (auto r = reports.lock()) {
      std::lock_guard lock(r->mutex);
      r->errors.push_back(message);
    }
  });
  out.device.set_device_lost_handler([reports](DeviceLostReason reason, const std::string& message) {
    if (auto r = reports.lock()) {
      std::lock_guard lock(r->mutex);
      r->losses.emplace_back(reason, message);
    }
  });
  return out;
}

std::vector<std::string> Lavapipe::errors() const {
  // The returned copy is made before the lock is released, so a handler cannot change the list
  // halfway through.
  std::lock_guard lock(reports->mutex);
  return reports->errors;
}

std::vector<std::pair<DeviceLostReason, std::string>> Lavapipe::losses() const {
  std::lock_guard lock(reports->mutex);
  return reports->losses;
}

// Leaves the recorded losses alone.
void Lavapipe::clear_errors() const {
  std::lock_guard lock(reports->mutex);
  reports->errors.clear();
}

}  // namespace ov_gpu::testing
