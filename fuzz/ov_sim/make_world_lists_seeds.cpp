// Writes seed inputs for world_lists_fuzz (a byte that picks the waves, then the world-list sections of three
// snapshots of a host with one record of each kind, tags included, each ended by 0) and keyed_list_fuzz (a
// width byte, a tick byte and two lists).
//   make_world_lists_seeds <world_lists folder> <keyed_list folder>
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/world_lists_writer.hpp"
#include "world_lists_host.hpp"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Writes the bytes as they are; the caller has already put the leading pick bytes in the buffer.
void write_file(const std::string& path, const ov_net::codec::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The two loops share `base`: the first leaves the records of its last snapshot there, and the
// second builds the keyed lists from them, so their order matters.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_world_lists_seeds <world_lists folder> <keyed_list folder>\n");
    return 2;
  }
  namespace replica = ov_sim::net::replica;
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t other = ov_sim::spawn_player(host.world, 4.0, 3.0, 1.0, 0.5);
  ov_sim::fuzzing::fill_world_lists(host.world, own, other);
  const ov_host::snapshot::WorldListRecords none;
  ov_host::snapshot::WorldListRecords base = ov_host::snapshot::capture_world_lists(host.world);
  // The host is not rebuilt between runs, so each file carries on from the world the one before it
  // left.
  for (int i = 0; i < 4; ++i) {
    ov_net::codec::Bytes bytes{static_cast<std::uint8_t>(i % 2)};
    // The first snapshot of a run is written against the empty records, the next two against the
    // snapshot before them.
    const ov_host::snapshot::WorldListRecords* sent = &none;
    ov_host::snapshot::WorldListRecords now;
    for (int snapshot = 0; snapshot < 3; ++snapshot) {
      ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0});
      // Calling front() needs at least one loot record, which the host was filled with above.
      host.world.resource_mut<ov_sim::belongings::Loot>().list.front().timer += 0.5;
      // The bit is at most 3 + 2 = 5, so it stays within the byte. Run 0 sets bits 0 to 2; each
      // later run adds just one new bit, in its third snapshot.
      host.world.resource_mut<ov_sim::world_data::Found>().explored[3] |= static_cast<std::uint8_t>(1U << (i + snapshot));
      now = ov_host::snapshot::capture_world_lists(host.world, sent->ranges[0]);
      ov_host::snapshot::write_world_list_sections(bytes, *sent, now, 3);
      bytes.push_back(0);
      // From the second snapshot on, `sent` points at `base`, so this copy must wait until the
      // sections are written; earlier, the records would be compared with themselves.
      base = now;
      sent = &base;
    }
    write_file(std::string(argv[1]) + "/lists_" + std::to_string(i), bytes);
  }
  for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
    const replica::ListShape shape = replica::world_list_shape(k);
    // The low bits hold the record width, and the top bit is set when the shape has rates.
    ov_net::codec::Bytes bytes{static_cast<std::uint8_t>(shape.width | (shape.rates.empty() ? 0 : 0x80)), 3};
    ov_host::snapshot::write_keyed_list(bytes, none.lists[k], shape, 0, base.lists[k]);
    // Both sides are the same list here, so no record is added or removed.
    ov_host::snapshot::write_keyed_list(bytes, base.lists[k], shape, 3, base.lists[k]);
    ov_host::snapshot::write_id_range(bytes, 1, base.ranges[0]);
    write_file(std::string(argv[2]) + "/list_" + std::to_string(k), bytes);
  }
  return 0;
}
