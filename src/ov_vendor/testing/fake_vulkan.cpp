/*
 * Answers Vulkan extension and feature queries from the fields of the FakeVulkan that is currently
 * active. The callbacks are plain function pointers with no argument for the script, so they find
 * it through the static `active`, which the constructor sets and the destructor clears. The
 * description from adapter() points at this object's `fns`, so the object must outlive it.
 */
#include "ov_vendor/testing/fake_vulkan.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cstring>

namespace ov_vendor::testing {
namespace {

FakeVulkan& vulkan_script() {
  if (FakeVulkan::active == nullptr) ov_base::fatal("no FakeVulkan is active");
  return *FakeVulkan::active;
}

VKAPI_ATTR VkResult VKAPI_CALL enumerate(const char*, std::uint32_t* count, VkExtensionProperties* props) {
  const auto& names = vulkan_script().instance_extensions;
  // First half of Vulkan's two-call pattern: a null array asks only for the count.
  if (props == nullptr) {
    *count = static_cast<std::uint32_t>(names.size());
    return VK_SUCCESS;
  }
  for (std::uint32_t i = 0; i < *count && i < names.size(); ++i) {
    // Zeroing first keeps the name terminated: strncpy stops one byte short of the array and adds
    // no terminator to a longer name.
    props[i] = VkExtensionProperties{};
    std::strncpy(props[i].extensionName, names[i].c_str(), VK_MAX_EXTENSION_NAME_SIZE - 1);
  }
  return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL features2(VkPhysicalDevice, VkPhysicalDeviceFeatures2* features) {
  const FakeVulkan& s = vulkan_script();
  features->features.shaderStorageImageWriteWithoutFormat = s.storage_write_without_format ? VK_TRUE : VK_FALSE;
  for (auto* next = static_cast<VkBaseOutStructure*>(features->pNext); next != nullptr; next = next->pNext) {
    // The flag sits right behind the sType and pNext header; a structure with an sType not listed
    // below stays untouched.
    auto* flag = reinterpret_cast<VkBool32*>(reinterpret_cast<std::byte*>(next) + sizeof(VkBaseOutStructure));
    switch (static_cast<std::uint32_t>(next->sType)) {
      case 1000294001: *flag = s.present_id ? VK_TRUE : VK_FALSE; break;
      case 1000476000: *flag = s.anti_lag ? VK_TRUE : VK_FALSE; break;
      case 1000351000: *flag = s.mutable_descriptor ? VK_TRUE : VK_FALSE; break;
      default: break;
    }
  }
}

}  // namespace

FakeVulkan* FakeVulkan::active = nullptr;

FakeVulkan::FakeVulkan() {
  active = this;
  fns.GetPhysicalDeviceFeatures2 = &features2;
}
FakeVulkan::~FakeVulkan() { active = nullptr; }

ov_gpu::vk::Entry FakeVulkan::entry() const {
  ov_gpu::vk::Entry e;
  e.enumerate_instance_extension_properties = &enumerate;
  return e;
}

ov_render::vendor::AdapterDescription FakeVulkan::adapter() const {
  ov_render::vendor::AdapterDescription a;
  a.fns = &fns;
  // A made-up non-null handle; features2 ignores its device argument.
  a.physical = reinterpret_cast<VkPhysicalDevice>(std::uintptr_t{0x1000});
  for (const std::string& name : device_extensions) {
    VkExtensionProperties p{};
    std::strncpy(p.extensionName, name.c_str(), VK_MAX_EXTENSION_NAME_SIZE - 1);
    a.extensions.push_back(p);
  }
  return a;
}

}  // namespace ov_vendor::testing
