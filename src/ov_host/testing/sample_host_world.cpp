/*
 * Encodes the sample realm to bytes, decodes them back and lays flat chunks round the player
 * start. The first call does this work, and later calls return the same object.
 */
#include "ov_host/testing/sample_host_world.hpp"

#include "ov_base/fatal.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/files.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/testing/town_sim.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_host::testing {

const game::HostWorld& sample_host_world() {
  // The heap object is never deleted, so the returned reference stays good even while other
  // statics are destroyed at exit.
  static const auto& world = *new game::HostWorld([] {
    const std::vector<std::uint8_t> bytes = ov_realm::sample::encode_realm(ov_world::sample::sample_world_realm());
    auto decoded = ov_realm::decode::decode_realm(bytes);
    if (!decoded) ov_base::fatal("the sample world's realm does not decode: {}", decoded.error());
    game::HostWorld made;
    made.version = ov_realm::files::hash_text(bytes);
    made.realm = std::make_shared<const ov_realm::Realm>(std::move(*decoded));
    const auto& start = made.realm->header.player_start;
    const ov_world::ChunkCoord at = ov_world::ChunkCoord::containing(start.x, start.z);
    // A start in chunk (0, -1) gives i from -1 to 1 and j from -2 to 0.
    for (std::int32_t i = at.i - 1; i <= at.i + 1; ++i) {
      for (std::int32_t j = at.j - 1; j <= at.j + 1; ++j) {
        made.chunks.push_back(ov_sim::testing::town_sim_internal::flat_chunk({i, j}));
      }
    }
    return made;
  }());
  return world;
}

}  // namespace ov_host::testing
