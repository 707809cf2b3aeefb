// Writes seed inputs for component_rows_fuzz: every replicated row a small host's knight or horse holds, each
// as the row byte then the payload its own encoder writes, and the horse's Horse and Reins records as the
// snapshot writer sends them.
//   make_component_rows_seeds <folder>
#include "ov_ecs/ecs.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/component_wire.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/components.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

namespace replica = ov_sim::net::replica;

// The row goes out as a single byte, so an index above 255 would be cut down to its low eight bits
// and pick another row. The payload follows with no length, running to the end of the file.
void write_seed(const std::string& path, std::size_t row, const replica::Bytes& payload) {
  std::ofstream out(path, std::ios::binary);
  const char pick = static_cast<char>(row);
  out.write(&pick, 1);
  out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_component_rows_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t horse = ov_sim::spawn_horse(host.world, -3.0, 2.0, 0.0);
  // The attack is pressed on the fourth of the eight steps alone, so four more steps run before
  // the rows are read.
  for (int i = 0; i < 8; ++i) {
    ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0, .attack_pressed = i == 3});
  }
  // Spawning hands back ids, not entities, so both are looked up here, after the last step, and
  // the rows show the state the steps left.
  const auto& ids = host.world.resource<ov_sim::ids::Ids>().map;
  const ov_ecs::EntityRef knight = *host.world.entity(ids.at(own));
  const ov_ecs::EntityRef steed = *host.world.entity(ids.at(horse));
  int written = 0;
  for (std::size_t row = 0; row < replica::kReplicatedRowCount; ++row) {
    // Each row is tried on both entities. An encoder that returns false gives no file, so row 4,
    // say, may leave row_4_knight, row_4_horse, both or neither.
    for (const ov_ecs::EntityRef* entity : {&knight, &steed}) {
      replica::Bytes payload;
      if (!replica::REPLICATED_COMPONENTS[row].encode(*entity, payload)) continue;
      write_seed(folder + "/row_" + std::to_string(row) + (entity == &knight ? "_knight" : "_horse"), row, payload);
      ++written;
    }
  }
  // The two snapshot records take the pick values just past the table: the row count itself for
  // the horse, and one more for the reins.
  replica::Bytes horse_bytes;
  ov_sim::component_wire::encode_horse(horse_bytes, *steed.get<ov_sim::riding::Horse>());
  write_seed(folder + "/horse", replica::kReplicatedRowCount, horse_bytes);
  replica::Bytes reins_bytes;
  // These reins are made up here rather than read from the steed, so the seed does not depend on
  // anyone riding it.
  const ov_sim::riding::Reins reins{.mode = ov_sim::riding::kReinsSlack, .x = 0.25, .y = 1.0, .canter = true};
  ov_sim::component_wire::encode_reins(reins_bytes, reins);
  write_seed(folder + "/reins", replica::kReplicatedRowCount + 1, reins_bytes);
  std::printf("%d row seeds, a horse and reins\n", written);
  return 0;
}
