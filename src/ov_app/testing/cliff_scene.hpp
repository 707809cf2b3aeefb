// This file defines the cliffs scene for picture tests and `tools/render_shots` ("cliffs"): the sample cliff
// chunk (2, 2) of `ov_world::sample::cliff_chunk_data` with its near cliff mesh (the near presenter's job at
// the near level), a 30 m escarpment 300 m north of it built by the middle cliff job from a far rock tile,
// chunk by chunk, the ground under both laid into the terrain pass, the meshes handed to the renderer by
// "sync cliffs" (with the near mesh's ledge bushes, when asked, from the sample "meadow/bush"), then one whole
// frame drawn from the foot of the mesa looking north, up at its rock.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   ov_app::testing::draw_cliff_scene(*r, true, true);
//   // r->hdr_scene holds the scene with its rock
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_app/present/ground/cliffs.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <optional>
#include <vector>

namespace ov_app::testing {

// The scene's escarpment: ground 30 m higher from this world z on.
inline constexpr double kEscarpmentZ = 500.0;

// The scene's ground height at world (x, z): the cliff chunk's heights inside it, its nearest rim height
// around it, 30 m more north of the escarpment.
float cliff_scene_ground(double x, double z);

// The ledge bushes of the scene's near mesh, as the near presenter's job dresses its ledges.
std::vector<cliffs::LedgeBush> cliff_scene_ledges();

// Where the scene is seen from and towards; by default from the foot of the mesa, up at its rock.
struct CliffView {
  ov_render::Vec3 eye;
  ov_render::Vec3 at;
};

// A few metres above the scene's largest ledge bush, looking down onto its ledge (`render_shots ledges`).
CliffView cliff_scene_ledge_view();

// Lays the ground, builds and syncs the near mesh (with `near`, and its ledge bushes with `bushes`) and the
// middle meshes (with `middle`), and draws one frame at the renderer's size from `view` (none: the scene's
// own). Gives the frame's input.
ov_render::FrameInput draw_cliff_scene(ov_render::Renderer& renderer, bool near, bool middle, bool bushes = false,
                                       std::optional<CliffView> view = std::nullopt);

}  // namespace ov_app::testing
