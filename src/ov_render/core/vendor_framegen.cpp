/*
 * Supplies the plain helpers around the frame-generation call table: wording for result codes,
 * filling the constants record, the switch-off sequence and the shared default table.
 */
#include "ov_render/core/vendor_framegen.hpp"

#include <fmt/format.h>

namespace ov_render::vendor {

namespace {

// The position is the result code, so the order matters: 21 has to land on "not initialized". Too
// few entries would still compile and leave empty words at the end.
constexpr std::array<std::string_view, 40> kWords = {
    "ok",
    "IO error",
    "driver out of date",
    "OS out of date",
    "OS has hardware scheduling off",
    "device not created",
    "no supported adapter",
    "adapter not supported",
    "no plugins",
    "Vulkan API error",
    "DXGI API error",
    "D3D API error",
    "NRD API error",
    "NVAPI error",
    "Reflex API error",
    "NGX failed",
    "JSON parsing error",
    "missing proxy",
    "missing resource state",
    "invalid integration",
    "missing input parameter",
    "not initialized",
    "compute failed",
    "init not called",
    "exception handler",
    "invalid parameter",
    "missing constants",
    "duplicated constants",
    "missing or invalid API",
    "common constants missing",
    "unsupported interface",
    "feature missing",
    "feature not supported",
    "feature missing hooks",
    "feature failed to load",
    "feature wrong priority",
    "feature missing dependency",
    "feature manager invalid state",
    "invalid state",
    "out of VRAM",
};

}  // namespace

std::string_view result_word(std::int32_t code) {
  // Negative codes are refused before the cast to an unsigned index, which would make them huge.
  if (code < 0 || code >= static_cast<std::int32_t>(kWords.size())) return "unknown error";
  return kWords[static_cast<std::size_t>(code)];
}

// Keeps the number beside the word, so unknown codes can still be told apart: -1 ends in "unknown
// error (-1)".
std::string call_error(std::string_view call, std::int32_t code) {
  return fmt::format("{}: {} ({})", call, result_word(code), code);
}

FramegenConstants framegen_constants(const Mat4& current, const Mat4& previous, std::array<float, 3> camera_position,
                                     std::array<float, 2> jitter, bool reset) {
  // Fields not set below keep the defaults of the struct, such as the motion vector scale of 1.
  FramegenConstants c;
  c.clip_from_world = current;
  c.previous_clip_from_world = previous;
  c.camera_position = camera_position;
  c.jitter = jitter;
  c.reset = reset;
  return c;
}

void switch_off(VendorFrameGeneration& vendor) {
  // Held across both calls. The mutex is not recursive, so the caller must not hold it already.
  std::lock_guard lock(vendor.lock());
  (void)vendor.set_options(kFrameGenerationViewport, FramegenOptions{.mode = 0, .frames_to_generate = 1, .flag = 2});
  (void)vendor.free_resources(kFrameGenerationFeature, kFrameGenerationViewport);
}

StandInFrameGeneration& stand_in_frame_generation() {
  // Built on first use, once even if threads race, so all users share one lock.
  static StandInFrameGeneration made;
  return made;
}

}  // namespace ov_render::vendor
