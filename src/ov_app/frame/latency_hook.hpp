// This file defines the low-latency pacer as the renderer's frame functions reach it, `PacerLatencyHook`, and
// the settings' line about it (`low_latency_line`): the shell's renderer installs the hook, the graphics status
// reads the line, so both sit below either.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_vendor/latency/pacing.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace ov_app {

// The pacer as a renderer's frame functions reach it: their markers (submitted, present start and end) for
// the current low-latency frame.
struct PacerLatencyHook final : ov_render::LatencyHook {
  std::shared_ptr<ov_vendor::latency::pacer::LatencyPacer> pacer;
  std::uint64_t frame = 0;
  std::uint64_t frame_id() const override { return frame; }
  void marker(std::uint64_t frame_id, std::uint32_t marker) override;
};

// The settings' low-latency line of a renderer whose pacer is in (`low_latency_text`); none without one.
std::optional<std::string_view> low_latency_line(const ov_render::Renderer& renderer);

}  // namespace ov_app
