/*
 * Builds an entry record from a fake library lookup and checks what the GPU layer would be handed.
 * The fake resolves a single global name, so one record shows a found entry point, the failing
 * replacements and the version query that stays null.
 */
#include "ov_vendor/latency/hooks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace ov_vendor::latency::hooks {
namespace {

// Its address is what counts: the test compares the pointer and never calls it.
VKAPI_ATTR VkResult VKAPI_CALL made_instance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*, VkInstance*) {
  return VK_SUCCESS;
}

// A library's lookup that knows vkCreateInstance alone of the global entry points.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL only_create_instance(VkInstance, const char* name) {
  if (std::strcmp(name, "vkCreateInstance") == 0) return reinterpret_cast<PFN_vkVoidFunction>(&made_instance);
  return nullptr;
}

TEST(EntryRecord, TheHookedLookupComesFirstAndEachGlobalEntryTheLibraryLacksFailsWhenCalled) {
  const ov_gpu::vk::Entry entry = entry_record(&only_create_instance);
  ASSERT_NE(entry.get_instance_proc_addr, nullptr);
  // A record holding the lookup it was given would let device creation bypass the hooks.
  EXPECT_NE(entry.get_instance_proc_addr, &only_create_instance);
  EXPECT_EQ(reinterpret_cast<PFN_vkGetInstanceProcAddr>(entry.get_instance_proc_addr(VK_NULL_HANDLE, "vkGetInstanceProcAddr")),
            entry.get_instance_proc_addr)
      << "the hooked lookup names itself";
  EXPECT_EQ(entry.create_instance, &made_instance);
  ASSERT_NE(entry.enumerate_instance_extension_properties, nullptr);
  ASSERT_NE(entry.enumerate_instance_layer_properties, nullptr);
  std::uint32_t count = 0;
  // Calling the replacements shows that a caller gets an error code instead of jumping through
  // null.
  EXPECT_EQ(entry.enumerate_instance_extension_properties(nullptr, &count, nullptr), VK_ERROR_INITIALIZATION_FAILED);
  EXPECT_EQ(entry.enumerate_instance_layer_properties(&count, nullptr), VK_ERROR_INITIALIZATION_FAILED);
  EXPECT_EQ(entry.enumerate_instance_version, nullptr) << "a Vulkan 1.0 loader's, which has no version query";
  EXPECT_EQ(entry.library, nullptr);
}

}  // namespace
}  // namespace ov_vendor::latency::hooks
