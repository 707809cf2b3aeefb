// This file defines a scripted stand-in for the vendor's frame generation (`vendor::VendorFrameGeneration`):
// Streamline running or not, each feature function found or not with its lookup code, a code for any call
// from its n-th time on, and a record of every call in order with the constants and tags it was given.
// Main thread only, like the calls it stands in for.
#pragma once

#include "ov_render/core/vendor_framegen.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ov_render::testing {

class FakeFrameGeneration final : public vendor::VendorFrameGeneration {
 public:
  // A scripted failure: `call` ("resolve", "options", "token", "constants", "tags", "free") gives `code`
  // from its `from`-th time on (counted from 1).
  struct Failure {
    std::string call;
    std::uint32_t from = 1;
    std::int32_t code = 0;
  };

  bool runs = true;
  std::map<std::string, vendor::Resolved, std::less<>> resolved;  // by function name; others found with 0
  std::vector<Failure> failures;

  // "resolve slDLSSGSetOptions", "options 1 2", "token 7", "constants", "tags 4", "free 1000", in call order.
  std::vector<std::string> calls;
  std::vector<vendor::FramegenConstants> constants;
  // Each call's tags without their borrowed textures, which `resources` keeps, and its command buffer.
  std::vector<std::vector<vendor::FramegenTag>> tags;
  std::vector<std::vector<vendor::FramegenResource>> resources;
  std::vector<VkCommandBuffer> commands;

  bool running() const override { return runs; }
  std::mutex& lock() override { return lock_; }
  vendor::Resolved resolve(std::string_view name) override;
  std::int32_t set_options(std::uint32_t viewport, const vendor::FramegenOptions& options) override;
  std::int32_t new_frame_token(vendor::FrameToken& token, std::uint32_t frame_index) override;
  std::int32_t set_constants(const vendor::FramegenConstants& values, vendor::FrameToken token,
                             std::uint32_t viewport) override;
  std::int32_t set_tags(vendor::FrameToken token, std::uint32_t viewport, std::span<const vendor::FramegenTag> given,
                        VkCommandBuffer frame_commands) override;
  std::int32_t free_resources(std::uint32_t feature, std::uint32_t viewport) override;

 private:
  std::int32_t code_of(const std::string& call);

  std::mutex lock_;
  std::map<std::string, std::uint32_t, std::less<>> counts_;
  int token_ = 0;  // the address every token points at
};

}  // namespace ov_render::testing
