// This file defines hand-made model slots and views for the model tests: a cube model whose part has one
// to four levels (finest first, each mesh a 12-triangle cube of the given radius about the origin), with an
// impostor or a proxy box when asked, and a camera looking down −z.
//
//   models::ModelState state;
//   state.table.push_back(testing::cube_slot({.levels = 3, .radius = 1.0f}));
//   models::set_instance_group(state.groups, state.table, 7, {}, {testing::placed(0, {0, 0, -20})}, 0);
//   models::prepare_lists(state, testing::camera({0, 0, 0}), {}, 0, nullptr);
//
// `HandedGroups` stands in for the renderer's side of the group edits in tests of presenters without a
// renderer: a model state and the edits handed to it, applied when the test says so.
#pragma once

#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/passes/models/slots.hpp"

#include <cstdint>

namespace ov_render::testing {

struct CubeSpec {
  std::uint32_t levels = 1;
  float radius = 1.0f;
  bool impostor = false;
  bool proxy = false;
  std::uint8_t pipeline_class = 0;
};

// A filled slot of one part with `levels` meshes (thresholds and far distance from `part_levels`).
models::ModelSlot cube_slot(const CubeSpec& spec);

// An instance of `slot` translated to `at`, scaled by `scale`, with `seed`.
models::ModelInstance placed(std::uint32_t slot, Vec3 at, float scale = 1.0f, std::uint32_t seed = 0);

// A perspective camera at `eye` looking down −z (90° vertical field, square, reversed infinite depth),
// viewport 240 pixels high, at `time` seconds.
models::PrepareView camera(Vec3 eye, float time = 0.0f);

// A model state and the group edits presenters hand it: `apply` applies them as the renderer's prepare step
// does (`models::apply_group_edits`).
struct HandedGroups {
  models::ModelState state = models::model_state();
  models::GroupEdits edits;
  models::GroupEdits* handed() { return &edits; }
  void apply() { models::apply_group_edits(state.groups, state.table, edits); }
};

}  // namespace ov_render::testing
