#include "ov_app/testing/figures_world_scene.hpp"

#include "ov_app/present/air/air_light.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/chunks.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/testing/sample_sky.hpp"
#include "ov_app/testing/stream_water.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <fmt/format.h>

#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;

// The chunks round the row, x −64 to 128 and z −64 to 64.
constexpr std::array<ChunkCoord, 6> kRowChunks{{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}}};

// The row, on the hills west of the pond and clear of their trees: each being's x, all at kWorldRowZ, and the
// camera kWorldBack metres south of them, kWorldEyeHeight over the ground under it.
constexpr std::array<double, 4> kWorldRowX{26.9, 28.1, 29.3, 31.3};
constexpr double kWorldRowZ = -26.0, kWorldBack = 5.5;
constexpr float kWorldEyeHeight = 1.8f;
// Presenter frames of 1/30 s before the picture: two seconds, so that a knight made this frame has let its
// stance settle on the ground under its feet (its ground height springs there from zero).
constexpr int kWorldFrames = 60;

// The four views as the simulation shows them standing: the knight and the skeleton facing the camera (heading π
// faces +Z), the wolf half turned to the left and the horse side on.
std::vector<ov_sim::view::EntityView> world_row_views(const ov_sim::PlainWorld& ground) {
  const double pi = std::numbers::pi;
  const std::array<std::uint8_t, 4> kinds{ov_sim::components::kKindPlayer, ov_sim::components::kKindSkeleton,
                                          ov_sim::components::kKindWolf, ov_sim::components::kKindHorse};
  const std::array<double, 4> headings{pi, pi, 0.5 * pi + 0.6, 0.5 * pi};
  std::vector<ov_sim::view::EntityView> views;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    ov_sim::view::EntityView v;
    v.id = kWorldBeings[k];
    v.kind = kinds[k];
    v.pos = {kWorldRowX[k], ground.height_at(kWorldRowX[k], kWorldRowZ), kWorldRowZ};
    v.heading = headings[k];
    v.body_flag = 1;
    views.push_back(v);
  }
  return views;
}

}  // namespace

std::string figures_world_scene(float time_of_day) { return fmt::format("figures-world-{:.2f}", time_of_day); }

FiguresWorldShot draw_figures_world_scene(ov_render::Renderer& renderer, bool with_figures,
                                          std::optional<float> time_of_day) {
  FiguresWorldShot shot;
  ov_render::shots::ensure_world(renderer);

  // The simulation's ground over the chunks, which the row stands on and the ground is laid from.
  ov_sim::PlainWorld ground(std::nullopt, std::nullopt);
  std::vector<std::shared_ptr<const ChunkData>> chunks;
  lay_program_ground(renderer, kRowChunks, ground, chunks, false);

  // The play world's side: one entity a chunk with its content, the chunks' models and the presenter's
  // knight's, foes' and horse's models ready in one registry.
  ov_ecs::World world;
  insert_scene_places(world);
  world.insert_resource(stream_air());
  SampleChunks spawned = spawn_sample_chunks(world, kRowChunks, chunks);
  ready_sample_beasts(spawned.registry);
  ready_sample_knight(spawned.registry);
  world.insert_resource(std::move(spawned.registry));
  ov_render::models::Models& drawn_models = ov_render::renderer_models(renderer);
  drawn_models.state = ov_render::models::model_state();
  ov_render::models::HandOver target;
  models::sync_models(world, target);
  ov_render::prepare_models(renderer, target);

  // The presenter's frames over the fixed feed, the registry's models loaded from the first.
  const std::vector<ov_sim::view::EntityView> views = world_row_views(ground);
  for (std::size_t k = 0; k < views.size(); ++k) shot.beings[k] = views[k].pos;
  figures::Figures presented = figures::new_figures();
  // The beasts' paws find the hills as the game's step finds them, through the simulation's ground.
  const figures::WorldGround world_ground(&ground, {});
  for (int f = 0; f < kWorldFrames; ++f) {
    figures::FigureFrameInput in;
    in.ground = &world_ground;
    in.views = views;
    in.dt = 1.0f / 30.0f;
    in.player = 1;  // no being of the row: the knight is drawn as another player's
    in.registry = &world.resource<models::ModelRegistry>();
    figures::step_figures(presented, in);
  }
  world.insert_resource(std::move(presented));
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  ov_render::figures::clear_figures(drawn.frame);
  if (with_figures) {
    shot.pushed = people::push_presented_figures(world, LentFigures(renderer));
    for (const ov_render::figures::FigureInstance& instance : drawn.frame.instances) {
      if (instance.sheet < people::kMannequinSheet) ++shot.on_models;
    }
  }

  const double middle = 0.5 * (kWorldRowX.front() + kWorldRowX.back());
  const double eye_z = kWorldRowZ + kWorldBack;
  const auto eye_ground = static_cast<float>(ground.height_at(middle, eye_z));
  const ov_render::Vec3 eye{static_cast<float>(middle), eye_ground + kWorldEyeHeight, static_cast<float>(eye_z)};
  const ov_render::Vec3 look{static_cast<float>(middle),
                             static_cast<float>(ground.height_at(middle, kWorldRowZ)) + 0.7f,
                             static_cast<float>(kWorldRowZ)};
  // A clear morning, the sun low over the viewer's right shoulder on the four's fronts.
  shot.input = daylight_view(renderer, eye, look, 0.9f, 0.12f);
  if (time_of_day) air::air_light(shot.input, sample_air(*time_of_day));
  draw_twice(renderer, shot.input);
  return shot;
}

}  // namespace ov_app::testing
