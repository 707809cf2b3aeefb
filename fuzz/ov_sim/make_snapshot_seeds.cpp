// Writes seed inputs for snapshot_fuzz: snapshots of a small host with a walking knight, a second player and a
// horse, each prefixed with the byte that picks its base (0: the newest held state, 1: none).
//   make_snapshot_seeds <folder>
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/snapshot_writer.hpp"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_snapshot_seeds <folder>\n");
    return 2;
  }
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  ov_sim::spawn_player(host.world, 4.0, 3.0, 1.0, 0.5);
  ov_sim::spawn_horse(host.world, -3.0, 2.0, 0.0);
  ov_sim::testing::SnapshotWriter writer(own);
  writer.set_people({{.id = 900, .flags = 0x11, .x = 100, .z = 200, .first_point = 0, .point_count = 2}},
                    {{100, 200, 5}, {300, 400, ov_sim::net::replica::kNoHeight}});
  std::uint32_t last = 0;
  for (int i = 0; i < 6; ++i) {
    ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0, .attack_pressed = i == 3});
    const auto bytes = writer.write(host.world, i % 2 == 0 ? 0 : last);
    last = writer.tick();
    std::ofstream out(std::string(argv[1]) + "/snapshot_" + std::to_string(i), std::ios::binary);
    const char pick = i % 2 == 0 ? 1 : 0;
    out.write(&pick, 1);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
