// This file defines DLSS frame generation through Streamline as the renderer's frame generation calls it: the
// renderer's call table (`ov_render::vendor::VendorFrameGeneration`) over an `SlApi` (`FrameGeneration`, the
// process's one through `frame_generation()`), with the options record of its start and switch-off
// (`DlssgOptions`). The renderer's per-frame constants are built with the camera constants of camera.hpp, and
// its tagged textures are described with `sl_resource` and tagged on the frame's own command buffer.
//
// On this platform Streamline never starts: the table reads not running, so a DLSS mode starts the renderer's
// own generation with its warning, and every other entry gives "not initialized" (21).
#pragma once

#include "ov_render/core/vendor_framegen.hpp"
#include "ov_vendor/sl_dlss.hpp"
#include "ov_vendor/streamline.hpp"

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace ov_vendor::sl_dlssg {

// `sl::DLSSGOptions` (version 5), the fields this program sets, in the SDK's order: the mode and the frames to
// generate, every other field 0 but the one-byte field at its end, which this program always sets to 2.
struct DlssgOptions {
  streamline::Header header{nullptr, {}, 5};
  std::uint32_t mode = 0;  // 0 off, 1 on, 3 dynamic
  std::uint32_t frames_to_generate = 1;
  std::uint32_t flags = 0;
  std::uint32_t dynamic_width = 0;
  std::uint32_t dynamic_height = 0;
  std::uint32_t back_buffers = 0;
  std::uint32_t motion_depth_width = 0;
  std::uint32_t motion_depth_height = 0;
  std::uint32_t colour_width = 0;
  std::uint32_t colour_height = 0;
  std::uint32_t colour_format = 0;
  std::uint32_t motion_format = 0;
  std::uint32_t depth_format = 0;
  std::uint32_t hudless_format = 0;
  std::uint32_t interface_format = 0;
  void* on_error = nullptr;
  bool reflex_matrices = false;
  std::uint8_t flag = 2;
};

using SetOptions = streamline::SlResult (*)(const sl_dlss::ViewportHandle* viewport, const DlssgOptions* options);

// The renderer's frame-generation calls over Streamline. Main thread only (the renderer's frame), under the
// vendor lock where the renderer takes it.
class FrameGeneration final : public ov_render::vendor::VendorFrameGeneration {
 public:
  // Over the process's Streamline, read at each call: it starts with the renderer's device, after this table
  // is made.
  FrameGeneration() = default;
  // Over `api` (none: Streamline isn't running); borrowed for the table's life.
  explicit FrameGeneration(const streamline::SlApi* sl) : given_(sl), fixed_(true) {}

  bool running() const override { return api() != nullptr; }
  std::mutex& lock() override { return streamline::vendor_mutex(); }
  // Keeps the options function it finds for the calls below.
  ov_render::vendor::Resolved resolve(std::string_view name) override;
  std::int32_t set_options(std::uint32_t viewport, const ov_render::vendor::FramegenOptions& options) override;
  std::int32_t new_frame_token(ov_render::vendor::FrameToken& token, std::uint32_t frame_index) override;
  // `camera::sl_constants` of the renderer's matrices, camera, jitter and reset.
  std::int32_t set_constants(const ov_render::vendor::FramegenConstants& constants, ov_render::vendor::FrameToken token,
                             std::uint32_t viewport) override;
  // Each tag's texture as `sl_resource` describes it in the layout the renderer gives.
  std::int32_t set_tags(ov_render::vendor::FrameToken token, std::uint32_t viewport,
                        std::span<const ov_render::vendor::FramegenTag> tags, VkCommandBuffer commands) override;
  std::int32_t free_resources(std::uint32_t feature, std::uint32_t viewport) override;

 private:
  const streamline::SlApi* api() const { return fixed_ ? given_ : streamline::api(); }

  const streamline::SlApi* given_ = nullptr;
  bool fixed_ = false;
  SetOptions set_options_ = nullptr;  // found by `resolve`
};

// The process's table, which the vendor services give every renderer.
FrameGeneration& frame_generation();

}  // namespace ov_vendor::sl_dlssg
