// This file defines a Vulkan lookup for surface tests that makes the driver say what a test needs: lavapipe
// on X11 acquires with success even after a resize, and its windows always have area. Hand it to
// `Lavapipe::open`; the settings are process-wide, so tests that use them reset them at the end
// (`SurfaceFaults::reset`).
//
//   testing::Lavapipe gpu = testing::Lavapipe::open(testing::SurfaceFaults::lookup);
//   testing::SurfaceFaults::force_acquire(VK_ERROR_OUT_OF_DATE_KHR);  // the next acquire only
//   testing::SurfaceFaults::set_without_area(true);                   // until set back
#pragma once

#include "ov_gpu/vulkan.hpp"

#include <cstdint>

namespace ov_gpu::testing {

struct SurfaceFaults {
  // The loader's lookup with the acquire, the surface capabilities and the swapchain creation wrapped.
  static PFN_vkVoidFunction VKAPI_CALL lookup(VkInstance instance, const char* name);
  // The next acquire returns `result`. A success or suboptimal result still acquires an image; an error
  // acquires none.
  static void force_acquire(VkResult result);
  // The surface reports no extents (a minimised window).
  static void set_without_area(bool without);
  // Swapchains made since the last reset.
  static std::uint32_t swapchains_made();
  static void reset();
};

}  // namespace ov_gpu::testing
