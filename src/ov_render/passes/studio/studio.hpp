// This file defines the intake of studio scenes, the small rendered scenes (portraits) of the interface:
// the application queues `StudioScene`s, and once a frame, before models and figures are prepared (and in
// interface-only frames), `take_scenes` takes up to four of them and turns their models and figures into
// the frame's studio instance lists, tagged with the scene's index 0..3.
//
// The figure lists here (`FigureLists`: palette rows, extra points, studio figure instances) are the
// intake's own, filled from the scenes taken and emptied at the frame's end. The portraits the game draws do
// not pass through them: they are `StudioRecord`s, whose figures the studio plan pushes into the frame's
// figure lists before the figure preparation (`plan_studio`, studio_and_overlay.hpp).
#pragma once

#include "ov_render/face/models/instances.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/models/prepare.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace ov_render::studio {

inline constexpr std::size_t kMostScenes = 4;  // scenes taken a frame
inline constexpr std::uint32_t kStudioFigureMark = 0x8000;

// A figure of a studio scene.
struct SceneFigure {
  std::array<Vec4, 3> placement{};  // rows of the figure's transform, translation in w
  std::vector<Mat4> bones;          // column-major bone matrices; none for a figure without bones
  std::vector<Vec4> points;         // extra points
  float value_a = 0.0f;             // the two floats and the 32-bit value the figure shader reads
  float value_b = 0.0f;
  std::uint32_t key = 0;
};

// A queued scene: no handle marks the end of the queue's scenes for this frame.
struct StudioScene {
  std::optional<std::uint64_t> handle;
  std::vector<SceneFigure> figures;
  std::vector<models::ModelInstance> models;
  // The camera and light block, handed to the studio pass unchanged.
  std::array<Vec4, 3> camera{};
  std::uint64_t light = 0;
};

// One studio figure as the figure shaders read it.
struct StudioFigureInstance {
  std::uint8_t scene = 0;
  std::array<Vec4, 3> placement{};
  float value_a = 0.0f, value_b = 0.0f;
  std::uint32_t key = 0;
  float one = 1.0f;
  std::int32_t first_bone_row = -1;  // −1 without bones
  std::uint32_t first_point = 0;
  std::uint32_t point_count = 0;
  std::uint32_t mark = kStudioFigureMark;
  std::uint8_t zero = 0;
};

// The frame's figure lists the studio appends to.
struct FigureLists {
  std::vector<Vec4> palette_rows;  // three rows a bone: the transposed upper 3 × 4 part of its matrix
  std::optional<std::size_t> frame_rows_begin;  // where this frame's rows begin, set before its first figure
  std::vector<Vec4> points;
  std::vector<StudioFigureInstance> studio_figures;
};

// The palette point push: appends `points` and gives their first row and count.
std::pair<std::uint32_t, std::uint32_t> push_points(FigureLists& lists, const std::vector<Vec4>& points);

inline constexpr std::size_t kPooledScenes = 8;  // emptied scene records kept for reuse

// The queue and the scenes taken this frame, in queue order (a scene's position is its index), and the
// emptied records of earlier frames kept for the next queued scenes.
struct Studio {
  std::deque<StudioScene> queue;
  std::vector<StudioScene> current;
  std::vector<StudioScene> pool;  // at most kPooledScenes, each emptied with its lists' storage kept
};

// A record for a scene to queue: an emptied pooled one when there is one, else a new one.
StudioScene reuse_scene(Studio& studio);

// Drops the previous frame's scenes and studio instances, then takes scenes from the front of the queue until
// it is empty, a scene without handle was taken (the end mark; it is dropped), or four were taken.
void take_scenes(Studio& studio, FigureLists& figures, std::vector<models::StudioInstance>& models);

}  // namespace ov_render::studio

namespace ov_render {

// The end of a frame's studio work, after its hand-over: when scenes were taken this frame, empties the
// studio figure and model instance lists made from them and moves each scene into the pool, emptied; scenes
// beyond the pool's eight are freed.
void clear_frame_lists(studio::Studio& studio, studio::FigureLists& figures,
                       std::vector<models::StudioInstance>& models);

}  // namespace ov_render
