/*
 * Assembles the sample town as plain data for a host, without starting a simulation: the realm and
 * its version come from one encoded buffer, and the chunks are written and read back in their file
 * format before being collected.
 */
#include "ov_app/testing/sample_town_host.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_base/fatal.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace ov_app::testing {

ov_host::game::HostWorld sample_town_host_world() {
  // Kept in a variable because the same bytes are both decoded and hashed, which ties the version
  // to exactly the realm being served.
  const std::vector<std::uint8_t> bytes = ov_realm::sample::encode_realm(sample::sample_people_realm());
  auto decoded = ov_realm::decode::decode_realm(bytes);
  if (!decoded) ov_base::fatal("the sample town's realm does not decode: {}", decoded.error());
  ov_host::game::HostWorld world;
  world.version = play::feed::hash_text(bytes);
  world.realm = std::make_shared<const ov_realm::Realm>(std::move(*decoded));
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      // Chunks are appended with `j` running fastest, and each is held as shared, read-only data.
      world.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return world;
}

}  // namespace ov_app::testing
