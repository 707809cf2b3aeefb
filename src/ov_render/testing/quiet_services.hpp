// This file defines `QuietServices`, vendor services for tests that answer as a machine with no vendor add-on
// does: no Vulkan requesters, Streamline not found, notes of unavailable features dropped and the guard a no-op.
// A test derives from it and overrides what it watches (the guard's use, the core features it is handed, a
// frame generation of its own).
#pragma once

#include "ov_render/core/vendor_services.hpp"

#include <expected>
#include <string>
#include <vector>

namespace ov_render::testing {

class QuietServices : public vendor::VendorServices {
 public:
  void guard_enter() override {}
  void guard_leave() override {}
  std::vector<vendor::VulkanHook*> vulkan_hooks() override { return {}; }
  std::expected<std::string, std::string> streamline_start() override {
    return std::unexpected(std::string("sl.interposer.dll not found"));
  }
  void note_unavailable(vendor::FeatureKind, std::string) override {}
};

}  // namespace ov_render::testing
