/*
 * Builds a play world around the sample town's simulation and steps it one fixed frame at a time.
 * The constructor places the knight and refreshes the snapshots while it still holds the host
 * locally, then moves the host into the world, where later steps reach it through host(). A frame
 * runs the ticks first, moves the stream focus to the knight's new view, and then runs the
 * presenters. The ticks advance the simulation alone, which lets the constructor run the game
 * ahead with nothing presented.
 */
#include "ov_app/testing/sample_feed.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_base/fatal.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <numbers>
#include <optional>
#include <utility>

namespace ov_app::testing {

namespace {

constexpr double kFrame = 1.0 / 30.0;

// The knight's view in the host's list, which ascends by id.
const ov_sim::view::EntityView& knight_view(const play::sim_host::SimHost& host) {
  for (const ov_sim::view::EntityView& v : host.views) {
    // The reference points into host.views and lasts only as long as that element, so frame()
    // fetches it after the ticks.
    if (v.id == host.player) return v;
  }
  ov_base::fatal("the knight {} has no view", host.player);
}

}  // namespace

ov_sim::resources::PlayerInput scripted_input(std::uint32_t player, int frame) {
  ov_sim::resources::PlayerInput in;
  in.player = player;
  // With forward as (−sin, −cos), −π/2 gives (1, 0), which is +x.
  in.yaw = -0.5 * std::numbers::pi;  // towards the boat and the pond's middle
  // The key is down in this frame alone; frames 21 to 23 carry only the yaw, and the stick goes
  // forward from 24.
  if (frame == kBoardFrame) {
    in.interact = true;
    in.interact_pressed = true;
  }
  if (frame >= kRowFrame) in.move_y = 1.0;
  return in;
}

SampleFeed::SampleFeed(FeedSetting setting) : boats_(boats::new_boats_view(std::nullopt)) {
  ov_sim::WorldOptions options;
  options.timeOfDay = setting.time;
  play::sim_host::SimHost host = sample_town_start(options);
  // On the shore, facing the boat, or where the setting puts him facing −Z; on the ground there.
  scripted_ = !setting.knight;
  const std::array<double, 2> stand =
      setting.knight ? setting.knight(host) : std::array<double, 2>{kShoreX, sample::kPondZ};
  std::optional<ov_ecs::EntityMut> knight = ov_sim::find_entity_mut(host.sim.world, host.player);
  if (!knight) ov_base::fatal("the sample town's game has no knight {}", host.player);
  ov_sim::components::Body& body = *knight->get_mut<ov_sim::components::Body>();
  const ov_sim::ground::WorldAccess& ground = *host.sim.world.resource<ov_sim::ground::Ground>();
  body.x = stand[0];
  body.z = stand[1];
  body.y = ground.height_at(stand[0], stand[1]);
  body.vx = body.vy = body.vz = 0.0;
  body.heading = scripted_ ? -0.5 * std::numbers::pi : 0.0;
  // The body was moved directly, so the views must be rebuilt before knight_view reads the
  // position that the focus starts from.
  play::sim_host::refresh_snapshots(host);

  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(game::FrameTime{});
  const ov_sim::view::EntityView& at = knight_view(host);
  focus = world.spawn(ov_world::WorldPos{at.pos[0], at.pos[1], at.pos[2]}, ov_world::streaming::StreamFocus{});
  // Moving the host ends the use of `at`, which refers into it; the focus above has already copied
  // the position.
  world.insert_resource(std::move(host));
  ov_world::sky::Weather weather;
  weather.rain = setting.rain;
  weather.clouds = setting.rain;
  world.insert_resource(weather);
  animals::init_animals(world);
  carts::insert_carts(world);
  // Ahead of the feed's frames the knight stands still.
  const bool scripted = scripted_;
  scripted_ = false;
  // run_ticks leaves frames_ alone, so after 1350 frames ahead the first call to frame() still
  // plays script frame 0.
  for (int f = 0; f < setting.ahead; ++f) run_ticks();
  scripted_ = scripted;
}

play::sim_host::SimHost& SampleFeed::host() { return world.resource_mut<play::sim_host::SimHost>(); }

void SampleFeed::run_ticks() {
  play::sim_host::SimHost& sim = host();
  const std::uint32_t count = play::sim_host::start_ticks(sim, kFrame, false);
  const int script_frame = frames_;
  // Each tick of one call gets the same script frame, whatever count start_ticks returns.
  play::sim_host::run_local_ticks(sim, count, [&](std::uint32_t) {
    if (scripted_) return scripted_input(sim.player, script_frame);
    ov_sim::resources::PlayerInput still;
    still.player = sim.player;
    return still;
  });
  play::sim_host::finish_ticks(sim);
}

void SampleFeed::frame() {
  run_ticks();
  frames_ += 1;
  play::sim_host::SimHost& sim = host();

  const ov_sim::view::EntityView& at = knight_view(sim);
  *world.get_mut<ov_world::WorldPos>(focus) = ov_world::WorldPos{at.pos[0], at.pos[1], at.pos[2]};
  world.resource_mut<game::FrameTime>().seconds = kFrame;
  animals::sync_animals(world, kFrame, at.pos, nullptr);
  carts::sync_carts(world, kFrame, at.pos[0], at.pos[2]);
  people::present_townsfolk(world);

  const play::sim_host::SimHost& shown = host();
  // The blend fills boats_.boats, which the layout input below takes, so it must come first.
  ov_sim::view::interpolate_boat_views(shown.previous.boats, shown.current.boats, shown.alpha, boats_.boats);
  boats::BoatFrameInput in;
  in.boats = boats_.boats;
  in.views = shown.views;
  in.player = shown.player;
  boats::lay_out_boats(boats_, in);
}

}  // namespace ov_app::testing
