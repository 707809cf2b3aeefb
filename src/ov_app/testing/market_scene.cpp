#include "ov_app/testing/market_scene.hpp"

#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/models/chunks.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/sync.hpp"
#include "ov_app/present/water/water.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/boat_scene.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/sample_feed.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/testing/stream_water.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_assets/sample/model_glb.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;

// The chunks in view, x −64 to 128 and z −64 to 64; the pond's is the second.
constexpr std::array<ChunkCoord, 6> kShown{{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}}};
constexpr std::uint32_t kTeam = 2;
// Where the team walks south, on the pond's west bank, clear of the trees.
constexpr double kCartX = 42.0, kCartZ = -7.0;

// The pond chunk's water through the chunk water job, with its eight neighbours (whose own water lies under
// their ground and shows nowhere).
std::shared_ptr<const ov_render::water::WaterMesh> pond_mesh() {
  const ChunkCoord pond = ov_world::sample::kSamplePondChunk;
  water::WaterJob job;
  for (int k = 0; k < 9; ++k) {
    const ChunkCoord c{pond.i - 1 + k % 3, pond.j - 1 + k / 3};
    job.slots[static_cast<std::size_t>(k)] =
        ov_platform::LaneAttachment::make<ChunkData>(std::make_shared<ChunkData>(*program_chunk_data(c)));
  }
  std::optional<ov_render::water::WaterMesh> mesh = water::run_water_job(job);
  if (!mesh) ov_base::fatal("the pond chunk has no water");
  return std::make_shared<const ov_render::water::WaterMesh>(std::move(*mesh));
}

// A boat model as the boats' loader reads it from the sample world's file.
ov_assets::model::Model from_file(const ov_assets::model::Model& built) {
  auto model = ov_assets::model::load_model(ov_assets::sample::model_glb(built));
  if (!model) ov_base::fatal("a sample boat model does not load: " + model.error());
  return std::move(*model);
}

}  // namespace

MarketShot draw_market_scene(ov_render::Renderer& renderer) {
  MarketShot shot;
  ov_render::shots::ensure_world(renderer);

  // The simulation's ground over the chunks in view, which the cart rolls on and the ground is laid from.
  ov_sim::PlainWorld ground(std::nullopt, std::nullopt);
  std::vector<std::shared_ptr<const ChunkData>> chunks;
  lay_program_ground(renderer, kShown, ground, chunks, true);

  // The play world's side: one entity a chunk with its content, the pond's built water, the models ready.
  ov_ecs::World world;
  insert_scene_places(world);
  world.insert_resource(stream_air());
  world.insert_resource(water::WaterJobs{});
  world.insert_resource(water::MapSent{});
  SampleChunks spawned = spawn_sample_chunks(world, kShown, chunks);
  for (std::size_t k = 0; k < kShown.size(); ++k) {
    if (kShown[k] == ov_world::sample::kSamplePondChunk) {
      world.insert(spawned.entities[k], water::WaterBuilt{pond_mesh(), 1, 0b111'111'111});
    }
  }
  world.insert_resource(std::move(spawned.registry));
  ov_render::water::HandOver water_handed = *ov_render::water_hand_over(renderer);
  water::sync_water(world, water_handed);
  static_cast<void>(ov_render::prepare_water(renderer, water_handed));
  ov_render::models::Models& drawn_models = ov_render::renderer_models(renderer);
  drawn_models.state = ov_render::models::model_state();
  ov_render::models::HandOver target;
  models::sync_models(world, target);
  ov_render::prepare_models(renderer, target);

  // The realm's rowboat as the simulation has it in the scripted feed over the sample realm, the knight at its
  // oars a few seconds after he took them on the west shore; his view and looks are the simulation's.
  std::vector<ov_sim::view::BoatView> list;
  std::vector<ov_sim::view::EntityView> beings;
  std::optional<boats::LooksBytes> looks;
  {
    const ov_platform::testing::ScopedJobWorkers pool(2);
    SampleFeed feed;
    for (int f = 0; f < kMarketFeedFrames; ++f) feed.frame();
    const play::sim_host::SimHost& host = feed.host();
    list = feed.boats().boats;
    beings = host.views;
    looks = boats::looks_of(host.sim.world, host.player);
  }
  const double level = ov_world::sample::kSamplePond.level;
  ov_render::figures::clear_figures(ov_render::figures::renderer_figures(renderer).frame);
  boats::BoatsView view = boats::new_boats_view(std::nullopt);
  view.models.slots = {boats::SlotReady{from_file(sample::rowboat_model()), {}},
                       boats::SlotReady{from_file(sample::oar_model()), {}},
                       boats::SlotReady{from_file(sample::man_model()), {}}};
  boats::BoatFrameInput in;
  in.boats = list;
  in.views = beings;
  in.looks = [&](std::uint32_t) { return looks; };
  in.registry = &world.resource<models::ModelRegistry>();
  ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(renderer);
  boats::present_boats(view, ov_render::water_hand_over(renderer), moving, 0, in);
  ov_render::prepare_moving(renderer, moving);
  shot.hulls = renderer.world.passes().hull_mask.count;
  shot.rowers = view.draws.rowers.size();
  if (!list.empty()) {
    shot.boat = list[0].pos;
    shot.rower = list[0].seats[0];
  }

  // A horse team walking south on the pond's bank, 1.2 m/s for 12 frames, on the chunks' ground.
  std::vector<ov_sim::systems::people::team::Team> teams{
      ov_sim::systems::people::team::Team::new_team(kTeam, kCartX, kCartZ, 0.0, 1)};
  carts::Carts presented = carts::new_carts();
  carts::CartInput cart_in;
  cart_in.dt = 1.0 / 30.0;
  cart_in.access = &ground;
  cart_in.view = kMarketEye;
  for (int f = 0; f < 12; ++f) {
    teams[0].follow(kCartX, kCartZ - 1.2 * cart_in.dt * (f + 1), 0.0, static_cast<std::uint64_t>(2 + f));
    presented.frame += 1;
    presented.clock += cart_in.dt;
    cart_in.teams = teams;
    carts::step_carts(presented, cart_in);
  }
  if (!presented.entries.empty()) {
    const auto& body = presented.entries.front().body;
    shot.cart = {body[12], body[13], body[14]};
  }
  world.insert_resource(std::move(presented));
  shot.cart_figures = people::push_carts(world, LentFigures(renderer));

  const float eye_ground = static_cast<float>(ground.height_at(kMarketEye[0], kMarketEye[1]));
  const ov_render::Vec3 eye{static_cast<float>(kMarketEye[0]), eye_ground + kMarketEyeHeight,
                            static_cast<float>(kMarketEye[1])};
  // Between the boat and the cart, so that both lie well inside the picture.
  const ov_render::Vec3 look{static_cast<float>(sample::kPondX - 4.5), static_cast<float>(level),
                             static_cast<float>(sample::kPondZ + 2.0)};
  // Late morning, the sun high behind the viewer on the boat and the cart.
  shot.input = daylight_view(renderer, eye, look, 0.8f, 0.2f);
  draw_twice(renderer, shot.input);
  return shot;
}

}  // namespace ov_app::testing
