// This file defines the play feed: over `FeedState` (sim_link/feed_state.hpp), the play world's record of the
// realm files, the game to build and the chunks fed to the simulation, `run_feed`, the play schedule's system
// that each frame
//   1. asks once for "arena/realm.bin" and, for an exploration world, "chunks/realm.bin", and takes them in
//      (decoded once, shared, with the file's hash text for the online join's check);
//   2. builds a game asked for once its realm is there, replacing `SimHost` (`feed_local_game` offline), or
//      installs the realm into the host it finds;
//   3. keeps the simulation's chunks in step with streaming: chunks gone from the index leave the simulation,
//      chunks whose file is decoded join it in (i, j) order (a chunk without a file has nothing to give);
//   4. sets a new local knight and its horse onto the ground once the ground under them is loaded.
// The system does nothing without a `SimHost` or behind the menus (`ov_world::MenusOnly`).
#pragma once

#include "ov_app/sim_link/feed_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_realm/files.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/options.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::play::feed {

// The target of the feed's warnings.
inline constexpr std::string_view kLogTarget = "ov_app::play::feed";
// The realm files the feed asks for and the hash text it keeps of each, as the stand-in's game host reads them.
using ov_realm::files::hash_text;
using ov_realm::files::kExplorationRealmPath;
using ov_realm::files::kWavesRealmPath;

// A new local game over `realm`, built by `ov_sim::local_game::build_local_game` with the realm's seed and
// `options`: its ground and map from the realm, the knight at the realm's start, and, when the options have
// horses, a horse at the realm's horse point owned by the knight. The host settles: the feed sets both onto the
// ground once it is loaded. With `kept`, the knight comes back asleep at the spot of an earlier run
// (`ov_sim::local_game::build_local_game`), and only his horses are settled.
sim_host::SimHost feed_local_game(std::shared_ptr<const ov_realm::Realm> realm, const ov_sim::WorldOptions& options,
                                  const ov_sim::save::Wake* kept = nullptr);

// The replica of an online game over `realm` for the member `member_id`, as the host's Welcome gave it: built
// with the realm's seed and `options` (the Welcome's), its ground and map from the realm, with the play-out
// buffer the session's snapshots fill. The member's knight comes with the first snapshot.
sim_host::SimHost feed_online_game(std::shared_ptr<const ov_realm::Realm> realm, const ov_sim::WorldOptions& options,
                                   std::uint32_t member_id);

// The play schedule's system.
void run_feed(ov_ecs::ResMut<FeedState> state, ov_ecs::Option<ov_ecs::ResMut<sim_host::SimHost>> host,
              ov_ecs::Res<ov_world::streaming::ChunkIndex> index,
              ov_ecs::Query<const ov_world::chunk_data::ChunkContent&> contents,
              ov_ecs::Res<ov_world::MenusOnly> menus_only, ov_ecs::Res<ov_world::chunk_file::ChunkDecodeLane> decodes,
              ov_ecs::Res<ov_world::streaming::ChunkCatalog> catalog);

}  // namespace ov_app::play::feed
