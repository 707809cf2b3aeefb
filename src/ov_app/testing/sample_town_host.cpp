#include "ov_app/testing/sample_town_host.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_app/testing/sample_people.hpp"
#include "ov_base/fatal.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/testing/realm_writer.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/testing/chunk_writer.hpp"
#include "ov_world/testing/sample_world.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace ov_app::testing {

ov_host::game::HostWorld sample_town_host_world() {
  const std::vector<std::uint8_t> bytes = ov_realm::testing::encode_realm(sample_people_realm());
  auto decoded = ov_realm::decode::decode_realm(bytes);
  if (!decoded) ov_base::fatal("the sample town's realm does not decode: {}", decoded.error());
  ov_host::game::HostWorld world;
  world.version = play::feed::hash_text(bytes);
  world.realm = std::make_shared<const ov_realm::Realm>(std::move(*decoded));
  for (std::int32_t i = ov_world::testing::kSampleFirst; i <= ov_world::testing::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::testing::kSampleFirst; j <= ov_world::testing::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
          ov_world::testing::write_chunk_file(
              ov_world::testing::sample_chunk_file(c, ov_world::testing::kProgramSampleWorld)), c);
      world.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return world;
}

}  // namespace ov_app::testing
