// Writes seed inputs for snapshot_fuzz: pairs of snapshots of a small host (a walking knight, a second player,
// a horse, one record of each world list, and people: a walker, a standing person with a height, and a carter
// driving his cart), the base written against nothing and the delta some ticks later against it (or, in every
// other pair, against nothing), each pair behind the header the target reads; or an input of the target's
// earlier form in its form now.
//   make_snapshot_seeds <folder>
//   make_snapshot_seeds --rebase <old input> <new input>
#include "world_lists_host.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ov_host::snapshot::PersonRecord;
using ov_host::snapshot::RoutePoint;
namespace replica = ov_sim::net::replica;

// The people at `shift` centimetres along their way: a walker on a route with heights, a person standing at a
// height, and the carter's cart on a route of its own. With `fewer` the standing person is gone.
void hand_people(ov_host::snapshot::SnapshotWriter& writer, std::int64_t shift, bool fewer) {
  std::vector<PersonRecord> people;
  std::vector<RoutePoint> points;
  people.push_back({.id = 900, .flags = replica::kPersonMoves | replica::kPersonRouteHeights, .x = 100 + shift,
                    .z = 200, .speed = 1200, .value_8 = 2, .first_point = 0, .point_count = 2});
  points.push_back({100 + shift, 200, 5});
  points.push_back({300 + shift, 400, replica::kNoHeight});
  if (!fewer) {
    people.push_back({.id = 905, .flags = replica::kPersonHasHeight, .x = -400, .z = 250, .heading = 16384,
                      .value_7 = 3, .value_8 = 5, .height = 150, .value_10 = 1, .first_point = 2, .point_count = 0});
  }
  const auto first = static_cast<std::uint32_t>(points.size());
  people.push_back({.id = 910, .flags = replica::kPersonMoves, .x = 600, .z = -300 + shift, .heading = 32768,
                    .speed = 900, .value_8 = ov_sim::systems::people::team::kCartAct, .first_point = first,
                    .point_count = 3});
  points.push_back({600, -300 + shift, replica::kNoHeight});
  points.push_back({600, 500, replica::kNoHeight});
  points.push_back({1400, 500, replica::kNoHeight});
  writer.set_people(std::move(people), std::move(points));
}

// An input of the target's earlier form (a byte whose low bit set the snapshot against nothing, then the
// snapshot, applied after the base the target wrote itself from a host with two knights and a horse stepped
// once) in the target's form: that base, then the snapshot as its delta.
int rebase(const char* from, const char* to) {
  std::ifstream in(from, std::ios::binary);
  const std::vector<char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return 1;
  if (old.empty()) return 1;
  ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  ov_sim::spawn_player(host.world, 4.0, 3.0, 1.0, 0.5);
  ov_sim::spawn_horse(host.world, -3.0, 2.0, 0.0);
  ov_host::snapshot::SnapshotWriter writer(own);
  ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0});
  const std::vector<std::uint8_t> base = writer.write(host.world, 0);
  if (writer.tick() != 1) return 1;
  std::vector<std::uint8_t> input{static_cast<std::uint8_t>(old[0] & 1), 0, 0, static_cast<std::uint8_t>(base.size() & 0xFF),
                                  static_cast<std::uint8_t>(base.size() >> 8)};
  input.insert(input.end(), base.begin(), base.end());
  input.insert(input.end(), old.begin() + 1, old.end());
  std::ofstream out(to, std::ios::binary);
  out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--rebase") return rebase(argv[2], argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_snapshot_seeds <folder>, or make_snapshot_seeds --rebase <old input> <new input>\n");
    return 2;
  }
  for (int pair = 0; pair < 4; ++pair) {
    ov_sim::Simulation host = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 5, .options = {}});
    ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
    const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
    const std::uint32_t other = ov_sim::spawn_player(host.world, 4.0, 3.0, 1.0, 0.5);
    ov_sim::give_horse(host.world, ov_sim::spawn_horse(host.world, -3.0, 2.0, 0.0), own);
    if (own != 1) {
      std::fprintf(stderr, "make_snapshot_seeds: the knight is %u, not the target's 1\n", own);
      return 1;
    }
    ov_sim::fuzzing::fill_world_lists(host.world, own, other);
    ov_host::snapshot::SnapshotWriter writer(own);
    const auto walk = [&](int ticks, int press) {
      for (int i = 0; i < ticks; ++i) {
        ov_sim::step(host, ov_sim::resources::PlayerInput{.player = own, .move_y = 1.0, .attack_pressed = i == press});
      }
    };
    walk(2 + pair, -1);
    hand_people(writer, 0, false);
    const std::vector<std::uint8_t> base = writer.write(host.world, 0);
    const std::uint32_t base_tick = writer.tick();
    walk(1 + pair, pair % 2 == 0 ? 0 : -1);
    hand_people(writer, 100 * (pair + 1), pair >= 2);
    const bool alone = pair % 2 == 1;
    const std::vector<std::uint8_t> delta = writer.write(host.world, alone ? 0 : base_tick);
    const std::uint32_t gap = writer.tick() - base_tick;
    if (base_tick < 1 || base_tick > 256 || gap < 1 || gap > 256 || base.size() > 0xFFFF) {
      std::fprintf(stderr, "make_snapshot_seeds: ticks or sizes the header cannot hold\n");
      return 1;
    }
    std::vector<std::uint8_t> input{static_cast<std::uint8_t>(alone ? 1 : 0), static_cast<std::uint8_t>(base_tick - 1),
                                    static_cast<std::uint8_t>(gap - 1), static_cast<std::uint8_t>(base.size() & 0xFF),
                                    static_cast<std::uint8_t>(base.size() >> 8)};
    input.insert(input.end(), base.begin(), base.end());
    input.insert(input.end(), delta.begin(), delta.end());
    const std::string path = std::string(argv[1]) + "/pair_" + std::to_string(pair);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    if (!out) {
      std::fprintf(stderr, "make_snapshot_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
