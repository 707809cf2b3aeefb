// This file defines what the renderer's frame generation uses of the vendor add-ons' frame generation (DLSS
// frame generation through Streamline): the call table (`VendorFrameGeneration`: whether Streamline runs, the
// vendor lock, resolving the options and state functions, the options, the frame token, the per-frame
// constants, the resource tags, freeing the resources), the switch-off call, the constants builder and the 40
// result words its error texts use. Each entry takes what its Streamline call takes, in the renderer's terms:
// the tags name the renderer's textures in the layouts the frame left them in, and go with the frame's own
// Vulkan command buffer.
//
// The add-ons install their table over Streamline (`ov_vendor::sl_dlssg`) through the renderer's vendor
// services. `StandInFrameGeneration` is the renderer's default: not running, so a vendor mode starts the own
// generation with its warning. `testing::FakeFrameGeneration` scripts the result codes and records each call.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/vulkan.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace ov_render::vendor {

// Streamline's frame-generation feature and the viewport the renderer's frame generation uses.
inline constexpr std::uint32_t kFrameGenerationFeature = 1000;
inline constexpr std::uint32_t kFrameGenerationViewport = 0x4F560001;

// The word of a Streamline result code 0..39 ("ok" .. "out of VRAM"); "unknown error" for any other.
std::string_view result_word(std::int32_t code);
// "{call}: {word} ({code})".
std::string call_error(std::string_view call, std::int32_t code);

// The frame-generation options record as far as the renderer sets it: the mode value and the frames to
// generate (the mode table's), and the one-byte field that starts at 2.
struct FramegenOptions {
  std::uint32_t mode = 0;
  std::uint32_t frames_to_generate = 1;
  std::uint8_t flag = 2;
  bool operator==(const FramegenOptions&) const = default;
};

// The per-frame constants as far as the renderer fills them.
struct FramegenConstants {
  Mat4 clip_from_world{};
  Mat4 previous_clip_from_world{};
  std::array<float, 3> camera_position{};
  std::array<float, 2> jitter{};
  bool reset = false;
  std::array<float, 2> motion_vector_scale{1.0f, 1.0f};
  float far_plane = 100000.0f;
  float motion_vector_invalid = 3.40282347e38f;  // the largest f32
  float min_relative_depth_separation = 40.0f;
};

// The constants builder.
FramegenConstants framegen_constants(const Mat4& current, const Mat4& previous, std::array<float, 3> camera_position,
                                     std::array<float, 2> jitter, bool reset);

// Streamline's frame token: handed out by `new_frame_token`, passed to that frame's constants and tags.
using FrameToken = void*;

// A texture a tag names, with the view Streamline reads it through and the Vulkan layout the frame's command
// buffer leaves it in.
struct FramegenResource {
  ov_gpu::Texture texture{};
  ov_gpu::TextureView view{};
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// One tagged resource: Streamline's buffer type, its lifecycle (0 valid only now, 1 valid until present), its
// extent (left, top, width, height) and the texture it names (borrowed for the call). Tags compare by their
// type, lifecycle and extent: the texture is a handle, not a value.
struct FramegenTag {
  std::uint32_t buffer_type = 0;
  std::uint32_t lifecycle = 0;
  std::array<std::uint32_t, 4> extent{};
  const FramegenResource* resource = nullptr;
  bool operator==(const FramegenTag& o) const {
    return buffer_type == o.buffer_type && lifecycle == o.lifecycle && extent == o.extent;
  }
};

// A resolved feature function: the lookup's code and whether it gave a function.
struct Resolved {
  std::int32_t code = 0;
  bool present = false;
};

class VendorFrameGeneration {
 public:
  virtual ~VendorFrameGeneration() = default;
  // Whether Streamline runs (its running global is 0).
  virtual bool running() const = 0;
  // The vendor lock, held around every call below but `resolve`.
  virtual std::mutex& lock() = 0;
  // Streamline's feature-function lookup for the frame-generation feature ("slDLSSGSetOptions", "slDLSSGGetState").
  virtual Resolved resolve(std::string_view name) = 0;
  virtual std::int32_t set_options(std::uint32_t viewport, const FramegenOptions& options) = 0;
  // A new token for the frame index into `token`.
  virtual std::int32_t new_frame_token(FrameToken& token, std::uint32_t frame_index) = 0;
  // The frame's constants, built from `constants` as the vendor's camera constants are.
  virtual std::int32_t set_constants(const FramegenConstants& constants, FrameToken token, std::uint32_t viewport) = 0;
  // The frame's tags, recorded on the frame's command buffer.
  virtual std::int32_t set_tags(FrameToken token, std::uint32_t viewport, std::span<const FramegenTag> tags,
                                VkCommandBuffer commands) = 0;
  virtual std::int32_t free_resources(std::uint32_t feature, std::uint32_t viewport) = 0;
};

// Under the vendor lock: the options that switch frame generation off (mode 0, one frame, the field at 2),
// then the feature's resources freed for the viewport. Codes are not looked at: there is nothing left to do.
void switch_off(VendorFrameGeneration& vendor);

// This platform's table: Streamline never runs; every call gives "not initialized" (21).
class StandInFrameGeneration final : public VendorFrameGeneration {
 public:
  bool running() const override { return false; }
  std::mutex& lock() override { return lock_; }
  Resolved resolve(std::string_view) override { return {21, false}; }
  std::int32_t set_options(std::uint32_t, const FramegenOptions&) override { return 21; }
  std::int32_t new_frame_token(FrameToken&, std::uint32_t) override { return 21; }
  std::int32_t set_constants(const FramegenConstants&, FrameToken, std::uint32_t) override { return 21; }
  std::int32_t set_tags(FrameToken, std::uint32_t, std::span<const FramegenTag>, VkCommandBuffer) override { return 21; }
  std::int32_t free_resources(std::uint32_t, std::uint32_t) override { return 21; }

 private:
  std::mutex lock_;
};

// The process-wide stand-in.
StandInFrameGeneration& stand_in_frame_generation();

}  // namespace ov_render::vendor
