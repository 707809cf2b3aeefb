// This file defines a scripted Vulkan for the requesters' tests: the loader's instance extensions and one
// adapter's device extensions and features, answered by plain functions from the active script.
//
//   ov_vendor::testing::FakeVulkan vk;                 // active while it lives
//   vk.device_extensions = {"VK_AMD_anti_lag"};
//   vk.anti_lag = true;
//   const auto adapter = vk.adapter();                 // the description a device step is given
#pragma once

#include "ov_gpu/vulkan.hpp"
#include "ov_render/core/vendor_services.hpp"

#include <string>
#include <vector>

namespace ov_vendor::testing {

struct FakeVulkan {
  FakeVulkan();
  ~FakeVulkan();
  FakeVulkan(const FakeVulkan&) = delete;

  std::vector<std::string> instance_extensions;
  std::vector<std::string> device_extensions;
  bool present_id = false;
  bool anti_lag = false;
  bool mutable_descriptor = false;
  bool storage_write_without_format = false;

  // The entry whose extension enumeration answers from this script.
  ov_gpu::vk::Entry entry() const;
  // The adapter description of the scripted device.
  ov_render::vendor::AdapterDescription adapter() const;

  ov_gpu::vk::InstanceFns fns{};
  static FakeVulkan* active;
};

}  // namespace ov_vendor::testing
