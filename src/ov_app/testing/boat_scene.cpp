/*
 * Draws a stream with, on request, two rowboats, one with a rower and one without, and reports how
 * many hulls, figures and model instances were handed over. `draw_stream_water_with` takes the
 * camera and a callback; the callback builds the boats and their models, presents them to the
 * renderer and writes the counts into the shot. Without boats it empties the figures and hulls
 * instead, so one renderer can serve both kinds of picture.
 */
#include "ov_app/testing/boat_scene.hpp"

#include "ov_anim/humanoid.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/stream_water.hpp"
#include "ov_app/textures/texture_codec.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/water/hull_mask.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::testing {

namespace {

// The sample rowboat planked: its texture coordinates laid along its length (u) and height (v), and its
// material's base colour a picture of pale boards with dark seams between them, 8 × 8 texels of sRGB RGBA8
// with its halved levels, as its loading would transcode one.
boats::SlotReady planked_rowboat() {
  ov_assets::model::Model hull = sample::rowboat_model();
  for (ov_assets::model::ModelMesh& mesh : hull.meshes) {
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      // One unit of length spans half the picture and a quarter unit of height spans all of it.
      // With a seam every four of eight rows, a board is 0.125 units high.
      mesh.uvs[i] = {mesh.positions[i][2] * 0.5f, mesh.positions[i][1] * 4.0f};
    }
  }
  // Index 0 refers to the single entry of `pictures` below.
  hull.materials[0].base_texture = 0;
  textures::TexturePicture boards{{}, 8, 8, static_cast<std::uint8_t>(ov_render::PictureKind::Rgba8), true};
  // Sides go 8, 4, 2, 1; halving 1 gives 0, which ends the loop. Rows 3 and 7 are dark in the
  // first level, row 3 in the second, and the last two are flat.
  for (std::uint32_t side = 8; side >= 1; side /= 2) {
    std::vector<std::uint8_t>& level = boards.levels.emplace_back();
    for (std::uint32_t y = 0; y < side; ++y) {
      // The last row of every four is a seam; a level too small to hold one is their mean.
      const std::uint8_t grey = side < 4 ? 200 : (y % 4 == 3 ? 70 : 235);
      for (std::uint32_t x = 0; x < side; ++x) level.insert(level.end(), {grey, grey, grey, 255});
    }
  }
  models::TextureSlots pictures{boards};
  return {std::move(hull), std::move(pictures)};
}

}  // namespace

BoatShot draw_boat_scene(ov_render::Renderer& renderer, bool with_boats, double phase) {
  BoatShot shot;
  // Eye and target heights are offsets from the water at the rowed boat, so the camera follows if
  // that level changes.
  const float level = stream_level(kRowedAt[2]);
  const std::array<float, 3> eye{36.0f, level + 2.6f, 34.5f};
  const std::array<float, 3> target{32.3f, level + 0.2f, 28.2f};
  shot.input = draw_stream_water_with(renderer, eye, target, [&](ov_ecs::World&, ov_render::Renderer& r) {
    // Done before the early return, so figures from an earlier draw are dropped in both cases.
    ov_render::figures::clear_figures(ov_render::figures::renderer_figures(r).frame);
    if (!with_boats) {
      // An empty set with count 0 replaces hulls left by an earlier draw.
      ov_render::hull_mask::set_hulls(r.world.passes().hull_mask, r.device, r.queue, {}, 0);
      return;
    }
    boats::BoatsView view = boats::new_boats_view(std::nullopt);
    // The slots are in the order hull, oar, man; only the hull brings pictures.
    view.models.slots = {planked_rowboat(), boats::SlotReady{sample::oar_model(), {}},
                         boats::SlotReady{sample::man_model(), {}}};
    models::ModelRegistry registry = models::new_registry(std::nullopt);
    std::vector<ov_sim::view::BoatView> list(2);
    // The level depends on the place along z, so each boat takes it at its own position and then
    // sinks by the draught.
    list[0].pos = {kRowedAt[0], static_cast<double>(stream_level(kRowedAt[2])) - kDraught, kRowedAt[2]};
    list[0].heading = 0.35;
    // The first seat holds the id given to `views[0]` below; the two must agree for the rower to
    // be matched to his looks.
    list[0].seats = {kSceneRower, 0};
    list[0].phase = phase;
    list[0].index = kRowedBoat;
    list[1].pos = {kRestingAt[0], static_cast<double>(stream_level(kRestingAt[2])) - kDraught, kRestingAt[2]};
    list[1].heading = -0.6;
    list[1].index = kRestingBoat;
    std::vector<ov_sim::view::EntityView> views(1);
    views[0].id = kSceneRower;
    views[0].kind = 0;
    views[0].looks_code = 0x155;
    boats::BoatFrameInput in;
    in.boats = list;
    in.views = views;
    in.registry = &registry;
    // `moving` is taken from the renderer, filled by `present_boats` and only then prepared, so
    // these calls must keep their order.
    ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(r);
    boats::present_boats(view, ov_render::water_hand_over(r), moving, 0, in);
    ov_render::prepare_moving(r, moving);
    // The counts are copied out here because `view` ends with the callback. Without boats they
    // keep their defaults.
    shot.hulls = r.world.passes().hull_mask.count;
    shot.figures = view.draws.rowers.size();
    shot.instances = view.draws.pieces.size();
  });
  return shot;
}

}  // namespace ov_app::testing
