// This file defines the creation of a DLSS super-resolution upscaler through Streamline, on the vendor
// thread (`create`): the DLSS mode is chosen from the render scale (`candidates`: the five modes by the
// distance of their nominal scale, lower index first on ties), the library is asked for each mode's
// optimal settings until one accepts the render size, the mode takes a new viewport id, its options are set
// and its resources allocated on the raw Vulkan command buffer of an encoder of its own. The object it makes
// describes its four targets to Streamline (sl_resource.hpp) and evaluates DLSS each frame on the raw
// command buffer of a "dlss" encoder, with the camera constants of camera.hpp.
//
// A device without Vulkan gives no raw command buffer: Streamline's code 9 ("Vulkan API error"). On this
// platform Streamline never starts, so creation ends with "DLSS: Streamline isn't running".
#pragma once

#include "ov_vendor/streamline.hpp"
#include "ov_vendor/upscaler.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace ov_vendor::sl_dlss {

// The candidate modes, by index.
enum class DlssMode : std::uint8_t { Dlaa = 0, Quality = 1, Balanced = 2, Performance = 3, UltraPerformance = 4 };
const char* mode_name(DlssMode mode);
float nominal_scale(DlssMode mode);
// Streamline's mode value (DLAA 6, max quality 3, balanced 2, max performance 1, ultra performance 4).
std::uint32_t streamline_mode(DlssMode mode);

// The five modes ordered by |nominal scale - r|, ties in index order.
std::array<DlssMode, 5> candidates(float render_scale);
// Render width / output width in f32, an output width of 0 taken as 1.
float render_scale(std::uint32_t render_width, std::uint32_t output_width);

// `sl::ViewportHandle` (version 1).
struct ViewportHandle {
  streamline::Header header{nullptr, {}, 1};
  std::uint32_t id = 0;
};

// `sl::DLSSOptions` (version 3), the fields this program sets.
struct DlssOptions {
  streamline::Header header{nullptr, {}, 3};
  std::uint32_t mode = 0;
  std::uint32_t output_width = 0;
  std::uint32_t output_height = 0;
  float sharpness = 0.0f;
  float pre_exposure = 1.0f;
  float exposure_scale = 1.0f;
  std::uint32_t colour_buffers_hdr = 0;
  std::uint32_t indicator_invert_x = 0;
  std::uint32_t indicator_invert_y = 0;
  std::uint32_t dlaa_preset = 0;
  std::uint32_t quality_preset = 0;
  std::uint32_t balanced_preset = 0;
  std::uint32_t performance_preset = 0;
  std::uint32_t ultra_performance_preset = 0;
  std::uint32_t ultra_quality_preset = 0;
  std::uint32_t use_auto_exposure = 0;
  std::uint32_t alpha_upscaling = 0;
};

// `sl::DLSSOptimalSettings` (version 1), what this program reads of it.
struct DlssOptimalSettings {
  streamline::Header header{nullptr, {}, 1};
  std::uint32_t optimal_render_width = 0;
  std::uint32_t optimal_render_height = 0;
  float optimal_sharpness = 0.0f;
  std::uint32_t render_width_min = 0;
  std::uint32_t render_height_min = 0;
  std::uint32_t render_width_max = 0;
  std::uint32_t render_height_max = 0;
};

using SetOptions = streamline::SlResult (*)(const ViewportHandle* viewport, const DlssOptions* options);
using GetOptimalSettings = streamline::SlResult (*)(const DlssOptions* options, DlssOptimalSettings* settings);

// The options for a mode and kind: the presets of the kind's family (Dlss4 "K" 11; Dlss45 "M" 13, ultra
// performance "L" 12).
DlssOptions options_for(DlssMode mode, VendorKind kind, std::uint32_t output_width, std::uint32_t output_height);

// The next viewport id (1, 2, 3, ... in the order modes were accepted; never reused).
std::uint32_t next_viewport_id();

// Makes a DLSS upscaler for the request with the process's Streamline, or the error text.
CreateResult create(CreateRequest request);
CreateResult create(CreateRequest request, const streamline::SlApi* api);

}  // namespace ov_vendor::sl_dlss
