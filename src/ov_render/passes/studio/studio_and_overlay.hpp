// This file defines the studio passes: small scenes of figures (the interface's portraits) drawn into the
// "studio picture" at twice their size, then brought down by "studio resolve" into a rectangle of an overlay
// layer, where the interface's layer quads show them. The application queues `StudioRecord`s on the renderer
// (`Renderer::studio_records`); each frame, before the interface is drawn, `studio_and_overlay` takes up to four
// of them from the front of the queue and records a "studio" and a "studio resolve" pass for each. A portrait
// stays in its layer until something else is drawn over it, so it is queued only when it changes.
//
// A record carries its figures whole (sheet, parts, placement, bones and look). Before the frame's figures are
// prepared, `plan_studio` pushes the figures of the records this frame draws into the frame's figure lists, as
// studio figures of view 0..3: the preparation lays them out with the world's, every part at its finest level
// and nothing culled, in the frame's palette and instance buffers, under draw kinds 4 to 7. A portrait so binds
// what the world's figure passes bind, and its bone and look rows are where the shader reads every figure's.
// Each of the four studio slots owns its view block and its resolve block, so the records of one frame never
// share a buffer the queue writes.
//
// The studio light is fixed to the camera: a warm key light above and to the right of the eye, a cool sky
// fill, no fog, no shadows, so portraits are evenly lit on a transparent background wherever they stand.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/face/studio/records.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "ov_render/passes/studio/studio_resolve.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ov_render::studio {

inline constexpr std::size_t kStudioSlots = 4;      // records drawn a frame
inline constexpr std::uint32_t kMostPortraitSide = 512;
inline constexpr std::uint32_t kLayers = 5;         // overlay layers a record may name

// A portrait side as drawn: at least 1, at most 512.
std::uint32_t portrait_side(std::uint32_t side);

// The camera of a record: its sides clamped, the unjittered view-projection (reversed depth, no far plane)
// over a 2w × 2h picture, and the near plane max(0.02 d, 0.01) for the eye's distance d (at least 0.001).
struct StudioCamera {
  std::uint32_t width = 1, height = 1;
  Mat4 view_proj{};
  float near = 0.01f;
  Vec3 right{}, up{}, back{};  // the camera's axes
};
StudioCamera studio_camera(const StudioRecord& record);

// The frame input the studio view block is built from: the record's camera and the fixed studio light.
FrameInput studio_input(const StudioRecord& record);

// The columns of a layer a record's resolve writes: min(1024 − x, width), 0 past the layer's edge.
std::uint32_t resolved_span(std::uint32_t at, std::uint32_t side);

// Makes `frame`'s studio figures those of `records` (at most four; record n is studio view n),
// their rows into its palette, each with the middle tint seed. A figure whose sheet is not known stops the
// program ("no entry found for key").
void plan_studio(figures::FigureFrame& frame, const std::vector<const StudioRecord*>& records);

// The studio's GPU objects, made on the first record.
struct StudioSlot {
  ov_gpu::Buffer view;  // "studio view": one `View`
  ov_gpu::BindGroup view_group;
  ov_gpu::Buffer resolve;  // "studio resolve": one `Resolve`
  ov_gpu::BindGroup resolve_group;
};
struct StudioPasses {
  StudioTargets targets;
  std::array<StudioSlot, kStudioSlots> slots;
  ov_gpu::Buffer indoors;  // an empty indoor block: a portrait is never inside a building
  std::uint64_t painted = 0;  // records drawn since the start
};

// What one frame's studio work drew.
struct StudioTally {
  std::uint32_t records = 0;
  std::uint32_t draws = 0;
};

// What the studio passes read of the frame: the device and queue, and how a "frame view" group is made over
// the frame's current group-0 resources with a view buffer and an indoor block of the studio's own.
struct StudioContext {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  std::function<ov_gpu::BindGroup(const ov_gpu::Buffer& view, const ov_gpu::Buffer& indoors)> view_group;
};

// Takes the `planned` records (at most four) from the front of the queue, whose figures `plan_studio` pushed
// before `drawn` was prepared, and records, for each in order, the pass "studio" with the figure draws of its
// kind in the studio pipelines and the pass "studio resolve" into its layer of the overlay (its full-size
// layers are made when missing); the passes' objects are made on the first record. A layer past the fifth
// stops the program ("layer {} of 5").
StudioTally studio_and_overlay(const StudioContext& context, std::deque<StudioRecord>& records, std::size_t planned,
                               std::optional<StudioPasses>& passes, const figures::Figures& drawn,
                               overlay::OverlayState& layers, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::studio
