// This file defines what the latency pacer uses of NVIDIA Reflex through Streamline: the records of
// slReflexSetOptions and slReflexGetState (`ReflexOptions`, `ReflexState` with its 64 `ReflexReport`s) as far
// as this program fills and reads them, the four entry points, and the PC-latency marker each frame point sends
// (`pcl_marker_value`). The pacer resolves the entry points through Streamline's feature-function lookup
// (streamline.hpp) when it starts with Reflex.
#pragma once

#include "ov_vendor/latency/pacer_values.hpp"
#include "ov_vendor/streamline.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace ov_vendor::latency::reflex {

// `sl::ReflexOptions` (version 1).
struct ReflexOptions {
  streamline::Header header{nullptr, {}, 1};
  std::uint32_t mode = 0;            // 1: low latency
  std::uint32_t frame_limit_us = 0;  // 0: no limit
  bool use_markers_to_optimize = false;
  std::uint16_t virtual_key = 0;  // the flash indicator's key; 0 none
  std::uint32_t id_thread = 0;
};

// `sl::ReflexReport` (version 1): one frame's times as the driver measured them, in microseconds.
struct ReflexReport {
  streamline::Header header{nullptr, {}, 1};
  std::uint64_t frame_id = 0;
  std::uint64_t input_sample_time = 0;
  std::uint64_t sim_start_time = 0;
  std::uint64_t sim_end_time = 0;
  std::uint64_t render_submit_start_time = 0;
  std::uint64_t render_submit_end_time = 0;
  std::uint64_t present_start_time = 0;
  std::uint64_t present_end_time = 0;
  std::uint64_t driver_start_time = 0;
  std::uint64_t driver_end_time = 0;
  std::uint64_t os_render_queue_start_time = 0;
  std::uint64_t os_render_queue_end_time = 0;
  std::uint64_t gpu_render_start_time = 0;
  std::uint64_t gpu_render_end_time = 0;
  std::uint32_t gpu_active_render_time_us = 0;
  std::uint32_t gpu_frame_time_us = 0;
};

// `sl::ReflexState` (version 2).
struct ReflexState {
  streamline::Header header{nullptr, {}, 2};
  bool low_latency_available = false;
  bool latency_report_available = false;
  bool flash_indicator_driver_controlled = false;
  std::array<ReflexReport, 64> frame_report{};
  std::uint32_t stats_window_message = 0;
};

using SetOptions = streamline::SlResult (*)(const ReflexOptions* options);
using Sleep = streamline::SlResult (*)(const void* token);
using GetState = streamline::SlResult (*)(ReflexState* state);
using SetMarker = streamline::SlResult (*)(std::uint32_t marker, const void* token);

// The entry points the pacer calls after its start.
struct Functions {
  const streamline::SlApi* sl = nullptr;  // for slGetNewFrameToken
  Sleep sleep = nullptr;
  GetState get_state = nullptr;
  SetMarker set_marker = nullptr;
};

// The PC-latency marker a frame point sends (0 simulation start .. 5 present end); none for the input sample.
std::optional<std::uint32_t> pcl_marker_value(pacer::LatencyMarker marker);

}  // namespace ov_vendor::latency::reflex
