/*
 * Tests how the Vulkan instance is made and how the vendor add-ons' device step runs. A set of C
 * functions, reached through one lookup, plays the Vulkan loader; they read and write the
 * `FakeLoader` that the global `fake` points at, so a case must set that pointer before it makes
 * an instance. One test runs on a software driver instead, to see the Vulkan road succeed. The
 * device step needs no device: the function it returns is run on a bare `DeviceCreation`, and the
 * block it fills is compared with the one handed to the services.
 */
#include "ov_render/core/device.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/testing/quiet_services.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace ov_render::device {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A stand-in Vulkan loader: what it offers is set per case, and what vkCreateInstance was asked is kept.
struct FakeLoader {
  std::optional<std::uint32_t> version{};  // none: no vkEnumerateInstanceVersion
  // Borrowed pointers: the cases use string literals, so copying a loader leaves them valid.
  std::vector<const char*> extensions{};
  std::vector<const char*> layers{};
  // Asked of vkCreateInstance:
  std::uint32_t api_version = 0;
  VkInstanceCreateFlags flags = 0;
  std::vector<std::string> enabled{};
  int destroyed = 0;
  // Counts only the layer calls that pass an array; a call that asks for the number returns before
  // raising it.
  int layer_calls = 0;
};
// Vulkan entry points are plain function pointers with no room for a context, so they find their
// loader here.
FakeLoader* fake = nullptr;

// Any non-null value will do as a handle, because the fakes never look behind it; it must not be
// null, or `fake_lookup` would take it for a global lookup.
VkInstance fake_handle() { return reinterpret_cast<VkInstance>(fake); }

// Reached only when `version` is set, since `fake_lookup` hands out no pointer otherwise; that is
// why it can be dereferenced here.
VKAPI_ATTR VkResult VKAPI_CALL fake_version(std::uint32_t* version) {
  *version = *fake->version;
  return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL fake_extensions(const char*, std::uint32_t* count, VkExtensionProperties* out) {
  // Vulkan's two-call pattern: a null array asks for the number, and a second call fills that many
  // entries. The fill loop relies on the caller passing back a count no larger than the one it was
  // given.
  if (out == nullptr) {
    *count = static_cast<std::uint32_t>(fake->extensions.size());
    return VK_SUCCESS;
  }
  for (std::uint32_t i = 0; i < *count; ++i) std::strcpy(out[i].extensionName, fake->extensions[i]);
  return VK_SUCCESS;
}
// Answers "incomplete" once, as a loader whose layers changed between the two calls does.
VKAPI_ATTR VkResult VKAPI_CALL fake_layers(std::uint32_t* count, VkLayerProperties* out) {
  if (out == nullptr) {
    *count = static_cast<std::uint32_t>(fake->layers.size());
    return VK_SUCCESS;
  }
  // The array stays unfilled on this answer, so a caller gets the names only if it asks again.
  if (fake->layer_calls++ == 0) return VK_INCOMPLETE;
  for (std::uint32_t i = 0; i < *count; ++i) std::strcpy(out[i].layerName, fake->layers[i]);
  return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL fake_create(const VkInstanceCreateInfo* info, const VkAllocationCallbacks*,
                                           VkInstance* out) {
  fake->api_version = info->pApplicationInfo->apiVersion;
  fake->flags = info->flags;
  // The create info is the caller's and need not outlive the call, so the names are copied into
  // strings for the checks that follow.
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i) fake->enabled.emplace_back(info->ppEnabledExtensionNames[i]);
  *out = fake_handle();
  return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL fake_destroy(VkInstance, const VkAllocationCallbacks*) { ++fake->destroyed; }
// Success with no adapters: the instance exists by then, so this drives the road that must release
// it and fall back.
VKAPI_ATTR VkResult VKAPI_CALL fake_devices(VkInstance, std::uint32_t* count, VkPhysicalDevice*) {
  *count = 0;
  return VK_SUCCESS;
}
// Handed out for the instance functions that have no fake of their own, so that loading them finds
// no null pointer. It takes and returns nothing, so it suits functions that are looked up but not
// called.
VKAPI_ATTR void VKAPI_CALL fake_unused() {}

// Behaves as vkGetInstanceProcAddr: a null instance reaches the global functions only, a real one
// the functions of that instance.
PFN_vkVoidFunction VKAPI_CALL fake_lookup(VkInstance instance, const char* name) {
  const std::string_view n = name;
  if (instance == VK_NULL_HANDLE) {
    if (n == "vkEnumerateInstanceVersion") {
      // The missing pointer is what a Vulkan 1.0 loader shows, since the version query came with
      // 1.1.
      return fake->version ? reinterpret_cast<PFN_vkVoidFunction>(&fake_version) : nullptr;
    }
    if (n == "vkEnumerateInstanceExtensionProperties") return reinterpret_cast<PFN_vkVoidFunction>(&fake_extensions);
    if (n == "vkEnumerateInstanceLayerProperties") return reinterpret_cast<PFN_vkVoidFunction>(&fake_layers);
    if (n == "vkCreateInstance") return reinterpret_cast<PFN_vkVoidFunction>(&fake_create);
    return nullptr;
  }
  if (n == "vkDestroyInstance") return reinterpret_cast<PFN_vkVoidFunction>(&fake_destroy);
  if (n == "vkEnumeratePhysicalDevices") return reinterpret_cast<PFN_vkVoidFunction>(&fake_devices);
  return reinterpret_cast<PFN_vkVoidFunction>(&fake_unused);
}

// The entry is not tied to one loader: its functions use whatever `fake` points at when they are
// called.
LoaderSource fake_loader() {
  return [] { return ov_gpu::vk::Entry::from_lookup(&fake_lookup); };
}

// A vendor whose one hook asks for `extensions`.
class HookedVendor : public vendor::VendorServices, public vendor::VulkanHook {
 public:
  explicit HookedVendor(std::vector<std::string> extensions) : extensions_(std::move(extensions)) {}
  // Entering and leaving move one counter, so it is back at zero after balanced calls.
  void guard_enter() override { ++depth; }
  void guard_leave() override { --depth; }
  // The vendor is its own hook, so the pointer is good for as long as the vendor lives.
  std::vector<vendor::VulkanHook*> vulkan_hooks() override { return {this}; }
  std::expected<std::string, std::string> streamline_start() override {
    return std::unexpected(std::string("sl.interposer.dll not found"));
  }
  void note_unavailable(vendor::FeatureKind, std::string) override {}
  void add_instance_extensions(const ov_gpu::vk::Entry&, std::vector<std::string>& out) override {
    // Appends, so names already in the list keep their place in front; the duplicate case below
    // depends on that order.
    out.insert(out.end(), extensions_.begin(), extensions_.end());
  }
  int depth = 0;

 private:
  std::vector<std::string> extensions_;
};

// Checks both ends of one run: what vkCreateInstance was asked for, and that an instance without
// adapters is given up again.
TEST(CreateInstance, AsksTheLoaderForTheRightInstance) {
  struct Case {
    const char* name;
    FakeLoader loader;
    std::vector<std::string> hook_extensions;
    std::uint32_t api_version;
    VkInstanceCreateFlags flags;
    std::vector<std::string> enabled;
  };
  // In the duplicate case the loader offers surface and xlib_surface and the hook adds
  // VK_EXT_vendor and surface again. Of these four names the second surface goes, which leaves
  // three in first-seen order. VK_EXT_vendor is enabled although the loader's list lacks it.
  const std::vector<Case> cases = {
      {"no version query: 1.0.0", {.extensions = {"VK_KHR_surface"}}, {}, VK_API_VERSION_1_0, 0, {"VK_KHR_surface"}},
      {"a 1.0 loader: 1.0.0", {.version = VK_API_VERSION_1_0}, {}, VK_API_VERSION_1_0, 0, {}},
      {"a 1.1 loader: 1.3.0", {.version = VK_API_VERSION_1_1}, {}, VK_API_VERSION_1_3, 0, {}},
      {"a newer loader: 1.3.0, never its own", {.version = VK_MAKE_API_VERSION(0, 1, 4, 300)}, {}, VK_API_VERSION_1_3,
       0, {}},
      {"an extension asked twice is enabled once",
       {.version = VK_API_VERSION_1_3, .extensions = {"VK_KHR_surface", "VK_KHR_xlib_surface"}},
       {"VK_EXT_vendor", "VK_KHR_surface"},
       VK_API_VERSION_1_3,
       0,
       {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_vendor"}},
      {"portability enumeration sets its flag",
       {.version = VK_API_VERSION_1_3, .extensions = {"VK_KHR_portability_enumeration"}},
       {},
       VK_API_VERSION_1_3,
       VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR,
       {"VK_KHR_portability_enumeration"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the fakes write their records into it while the table is const.
    FakeLoader loader = c.loader;
    // Gives a layer query something to count, so that its first fill meets the incomplete answer.
    loader.layers = {"VK_LAYER_A", "VK_LAYER_B"};
    // Must come before `create_instance`, as the fakes dereference the pointer without a check.
    fake = &loader;
    HookedVendor vendor(c.hook_extensions);
    ov_platform::testing::CapturingLogger logger;
    const DeviceInstance made = create_instance(vendor, fake_loader());
    EXPECT_EQ(loader.api_version, c.api_version);
    EXPECT_EQ(loader.flags, c.flags);
    EXPECT_EQ(loader.enabled, c.enabled);
    // The fake lists no adapter: the road ends, the instance it made is released, and the fallback has none.
    EXPECT_EQ(loader.destroyed, 1);
    EXPECT_FALSE(made.vulkan.has_value());
    EXPECT_THAT(made.instance.enumerate_adapters(), IsEmpty());
    EXPECT_THAT(logger.records(),
                Contains("WARN ov_render::device: no Vulkan adapter (none listed): the platform's other backends"));
    // The guard was left as often as it was entered, on a road that ends in the fallback too.
    EXPECT_EQ(vendor.depth, 0);
    // `loader` ends with this round, so its address must not stay behind. `made` is destroyed
    // after this line, which works because the fake instance was already released; a case that
    // kept its instance would need the pointer for longer.
    fake = nullptr;
  }
}

// The source fails before there is any entry. The warning gives the reason as "no Vulkan loader"
// and leaves out the source's own text, "absent". The exact order of the records also shows that
// Streamline is tried before the fallback is reported.
TEST(CreateInstance, WithoutALoaderFallsBackWithTheWarning) {
  ov_platform::testing::CapturingLogger logger;
  vendor::StandInVendor vendor;
  const DeviceInstance made =
      create_instance(vendor, [] { return std::expected<ov_gpu::vk::Entry, std::string>(std::unexpected("absent")); });
  EXPECT_FALSE(made.vulkan.has_value());
  EXPECT_FALSE(made.instance.has_vulkan());
  EXPECT_THAT(made.instance.enumerate_adapters(), IsEmpty());
  EXPECT_THAT(logger.records(),
              ElementsAre("INFO ov_vendor::streamline: vendor: no Streamline (sl.interposer.dll not found)",
                          "WARN ov_render::device: no Vulkan adapter (no Vulkan loader): the platform's other backends"));
  // One failed start makes both DLSS kinds unavailable, each with the same reason.
  EXPECT_EQ(vendor.unavailable(vendor::FeatureKind::DlssSuperResolution),
            "Streamline didn\u2019t start: sl.interposer.dll not found");
  EXPECT_EQ(vendor.unavailable(vendor::FeatureKind::DlssFrameGeneration),
            "Streamline didn\u2019t start: sl.interposer.dll not found");
}

TEST(CreateInstance, OnLavapipeKeepsTheRawInstanceAndListsItsAdapter) {
  vendor::StandInVendor vendor;
  const DeviceInstance made =
      create_instance(vendor, [] { return ov_gpu::vk::Entry::from_lookup(ov_gpu::testing::loader_lookup()); });
  // Asserted rather than expected, since the next lines dereference the optional.
  ASSERT_TRUE(made.vulkan.has_value());
  EXPECT_EQ(made.vulkan->api_version, VK_API_VERSION_1_3);
  EXPECT_NE(made.vulkan->instance, VK_NULL_HANDLE);
  ASSERT_FALSE(made.instance.enumerate_adapters().empty());
  EXPECT_EQ(made.instance.enumerate_adapters()[0].info().device_type, ov_gpu::DeviceType::Cpu);
}

// An add-on that switches on the given core features.
class CoreFeatureHook : public vendor::VulkanHook {
 public:
  // Pointers to members let a case name the features it wants without building a whole block.
  explicit CoreFeatureHook(std::vector<VkBool32 VkPhysicalDeviceFeatures::*> features) : features_(std::move(features)) {}
  void add_instance_extensions(const ov_gpu::vk::Entry&, std::vector<std::string>&) override {}
  void core_features(VkPhysicalDeviceFeatures& features) override {
    // Sets and never clears, so this hook cannot undo what another one asked for on the same
    // block.
    for (VkBool32 VkPhysicalDeviceFeatures::*f : features_) features.*f = VK_TRUE;
  }

 private:
  std::vector<VkBool32 VkPhysicalDeviceFeatures::*> features_;
};

// Services that keep every core features block they are handed.
class HandedFeatures : public testing::QuietServices {
 public:
  // Keeps a copy per call, so the length of the list tells how often the step handed a block over.
  void hand_core_features(const VkPhysicalDeviceFeatures& features) override { handed.push_back(features); }
  std::vector<VkPhysicalDeviceFeatures> handed;
};

// The positions of the features switched on in a block.
std::vector<std::size_t> switched_on(const VkPhysicalDeviceFeatures& features) {
  // The Vulkan struct consists of VkBool32 members alone, so it can be read as an array in
  // declaration order: robustBufferAccess is position 0, geometryShader position 4. Comparing
  // positions makes a failure readable and counts any non-zero value as on.
  const auto* bits = reinterpret_cast<const VkBool32*>(&features);
  std::vector<std::size_t> on;
  for (std::size_t i = 0; i < sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32); ++i) {
    if (bits[i] != VK_FALSE) on.push_back(i);
  }
  return on;
}

// The services get exactly one block however many hooks there are, even with none, and the
// device's creation data ends up with the same features.
TEST(DeviceSteps, HandTheServicesTheAddOnsCoreFeaturesOredOnceAndAddThemToTheDevicesOwn) {
  using Features = std::vector<VkBool32 VkPhysicalDeviceFeatures::*>;
  struct Case {
    const char* name;
    std::vector<Features> hooks;  // each add-on's features
    Features expected;
  };
  const std::vector<Case> cases = {
      {"no add-on: an empty block, so that none lingers", {}, {}},
      {"add-ons asking nothing: an empty block", {{}, {}}, {}},
      {"two add-ons: the OR of both",
       {{&VkPhysicalDeviceFeatures::shaderInt16}, {&VkPhysicalDeviceFeatures::geometryShader}},
       {&VkPhysicalDeviceFeatures::geometryShader, &VkPhysicalDeviceFeatures::shaderInt16}},
      {"two add-ons asking the same and one more",
       {{&VkPhysicalDeviceFeatures::shaderInt16},
        {&VkPhysicalDeviceFeatures::shaderInt16, &VkPhysicalDeviceFeatures::robustBufferAccess}},
       {&VkPhysicalDeviceFeatures::robustBufferAccess, &VkPhysicalDeviceFeatures::shaderInt16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CoreFeatureHook> hooks;
    for (const Features& f : c.hooks) hooks.emplace_back(f);
    std::vector<vendor::VulkanHook*> pointers;
    // The addresses are taken only once `hooks` is full, because growing the vector would move its
    // elements and leave earlier pointers dangling.
    for (CoreFeatureHook& h : hooks) pointers.push_back(&h);
    HandedFeatures services;
    ov_gpu::DeviceCreation creation;
    // The first call builds the step and the second runs it at once, while the hooks and services
    // it borrows are still alive.
    device_steps(pointers, services)(creation);

    VkPhysicalDeviceFeatures expected{};
    for (VkBool32 VkPhysicalDeviceFeatures::*f : c.expected) expected.*f = VK_TRUE;
    ASSERT_EQ(services.handed.size(), 1u);
    EXPECT_EQ(switched_on(services.handed[0]), switched_on(expected));
    EXPECT_EQ(switched_on(creation.core_features), switched_on(expected))
        << "the GPU layer's block gets them too, for a vkCreateDevice without the hooks";
  }
}

// The first a and b stay, the second a goes, c is new, and the second b goes.
TEST(CreateInstance, DuplicatesGoKeepingTheFirstOfEach) {
  EXPECT_THAT(without_duplicates({"a", "b", "a", "c", "b"}), ElementsAre("a", "b", "c"));
}

}  // namespace
}  // namespace ov_render::device
