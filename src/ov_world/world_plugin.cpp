/*
 * Sets up the resources that the chunk systems share and fixes the order in which those systems
 * run. The resources must be in the world before the chain first runs.
 */
#include "ov_world/world_plugin.hpp"

#include "ov_world/chunk_loading.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <utility>

namespace ov_world {

void world_plugin(ov_ecs::World& world, ov_platform::assets::Assets assets) {
  world.insert_resource(streaming::WorldAssets{std::move(assets)});
  world.insert_resource(streaming::StreamConfig{});
  world.init_resource<streaming::ChunkCatalog>();
  world.init_resource<MenusOnly>();
  world.init_resource<streaming::ChunkIndex>();
  world.init_resource<origin::RenderOrigin>();
  world.init_resource<settle::Pending>();
  world.insert_resource(chunk_file::ChunkDecodeLane{});
}

// Counting comes last, so the settle counter sees the frame's loading after chunks were requested,
// received and decoded.
ov_ecs::SystemConfigs world_systems() {
  return ov_ecs::chain(ov_ecs::system<origin::move_origin>(), ov_ecs::system<streaming::stream_chunks>(),
                       ov_ecs::system<streaming::receive_files>(), ov_ecs::system<chunk_file::load_chunk_files>(),
                       ov_ecs::system<settle::count_pending>());
}

}  // namespace ov_world
