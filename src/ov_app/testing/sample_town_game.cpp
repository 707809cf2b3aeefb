/*
 * Builds the sample town in memory by writing its realm and chunks in their file formats and
 * reading them back, so scenes pass through the real decoders. One function stops before the first
 * tick and another builds on it, repeating a start, run and finish cycle for each frame. The other
 * helpers serve scenes already set up: one adds a being to the simulation and the view list
 * together, the other derives inputs purely from its arguments.
 */
#include "ov_app/testing/sample_town_game.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace ov_app::testing {

play::sim_host::SimHost sample_town_start(const ov_sim::WorldOptions& options) {
  const auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  if (!decoded) ov_base::fatal("the sample town's realm does not decode: {}", decoded.error());
  play::sim_host::SimHost host =
      play::feed::feed_local_game(std::make_shared<const ov_realm::Realm>(*decoded), options);
  // Both bounds are inclusive. The host has to exist by now, since the chunks go into its world.
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      ov_sim::add_chunk(host.sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return host;
}

play::sim_host::SimHost sample_town_game(int frames) {
  // Declared before the game is built so that building and ticking both have workers. It ends with
  // this function, so a caller that ticks the returned host further brings its own pool.
  ov_platform::testing::ScopedJobWorkers pool(2);
  play::sim_host::SimHost host = sample_town_start();
  for (int f = 0; f < frames; ++f) {
    const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(host, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
    play::sim_host::finish_ticks(host);
  }
  return host;
}

ov_ecs::Entity spawn_seen_being(play::sim_host::SimHost& host, std::uint32_t id, std::uint8_t kind,
                                std::array<double, 3> pos) {
  ov_ecs::World& sim = host.sim.world;
  ov_sim::components::Body body;
  body.x = pos[0];
  body.y = pos[1];
  body.z = pos[2];
  const ov_ecs::Entity e = sim.spawn(ov_sim::components::Id{id}, ov_sim::components::Kind{kind}, body,
                                     ov_sim::components::Health{30.0, 40.0}, ov_sim::fighting::Combat{});
  // The id must agree in the component, this map and the view below, or lookups and the view list
  // would disagree about the being.
  sim.resource_mut<ov_sim::ids::Ids>().map.emplace(id, e);
  ov_sim::view::EntityView v;
  v.id = id;
  v.kind = kind;
  v.pos = pos;
  host.views.push_back(v);
  return e;
}

std::vector<ov_sim::resources::PlayerInput> circling_members(const std::vector<std::uint32_t>& members,
                                                            std::uint64_t tick) {
  std::vector<ov_sim::resources::PlayerInput> out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    ov_sim::resources::PlayerInput input;
    input.player = members[i];
    input.move_y = 1.0;
    // Each member is 40 ticks, or 0.8 rad, ahead of the one before: at tick 10, index 1 gets 0.02
    // * 50 = 1.0 rad. The angle is not wrapped, and a full circle takes about 314 ticks.
    input.yaw = 0.02 * static_cast<double>(tick + 40 * i);
    // Indices 3, 7, 11 and so on sprint, so fewer than four members means no sprinter. The index
    // is the place in `members`, before the sort.
    input.sprint = i % 4 == 3;
    out.push_back(input);
  }
  std::ranges::sort(out, {}, &ov_sim::resources::PlayerInput::player);
  return out;
}

}  // namespace ov_app::testing
