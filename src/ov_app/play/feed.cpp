/*
 * Brings the game's world to life: it loads the realm files, builds the simulation around the one
 * chosen, and keeps the simulation's chunks equal to those streamed in. `run_feed` does this in
 * order each frame, and each step returns early until what it needs has arrived. `FeedState`
 * carries the progress between frames, above all `fed`, the chunks the simulation already has, and
 * `walked_generation`, the index state last compared with it.
 */
#include "ov_app/play/feed.hpp"

#include "ov_base/log.hpp"
#include "ov_realm/decode.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/local_game.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace ov_app::play::feed {
namespace {

using ov_world::ChunkCoord;

void take_reply(FeedState& state, ov_platform::assets::AssetReply& reply) {
  // An optional with no open request equals no number, so a reply that nobody waits for falls
  // through to the return below.
  const bool exploration = reply.number == state.exploration_request;
  const bool waves = !exploration && reply.number == state.waves_request;
  if (!exploration && !waves) return;  // not ours any more
  (exploration ? state.exploration_request : state.waves_request).reset();
  const std::string_view name = exploration ? kExplorationRealmPath : kWavesRealmPath;
  std::string error;
  // On success the hash is taken first, because decoding is given the bytes by move. After either
  // kind of failure the realm stays unset and the file is not asked for again here.
  if (!reply.result) {
    error = ov_platform::assets::to_string(reply.result.error());
  } else {
    (exploration ? state.exploration_hash : state.waves_hash) = hash_text(*reply.result);
    // The reply's bytes become the realm's own copy of its file.
    std::expected<ov_realm::Realm, std::string> realm = ov_realm::decode::decode_realm(std::move(*reply.result));
    if (realm) {
      (exploration ? state.exploration_realm : state.waves_realm) =
          std::make_shared<const ov_realm::Realm>(std::move(*realm));
      return;
    }
    error = std::move(realm.error());
  }
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}: {}", name, error,
               exploration ? "the world has no bounds" : "no Waves arena");
}

void request_and_collect(FeedState& state) {
  // A separate flag is needed because the request's optional is emptied by its reply; testing that
  // instead would ask for the file again every frame.
  if (!state.waves_requested) {
    state.waves_requested = true;
    state.waves_request = state.assets.request(kWavesRealmPath);
  }
  if (!state.exploration_requested && state.options.type == ov_sim::GameType::Exploration) {
    state.exploration_requested = true;
    state.exploration_request = state.assets.request(kExplorationRealmPath);
  }
  // Once both requests are answered, replies are no longer collected.
  if (!state.exploration_request && !state.waves_request) return;
  for (ov_platform::assets::AssetReply& reply : state.assets.collect()) take_reply(state, reply);
}

void build(FeedState& state, sim_host::SimHost& host) {
  if (state.built) return;
  // Null until its file is decoded, so the build is simply tried again in the next frame.
  const std::shared_ptr<const ov_realm::Realm>& realm = state.chosen_realm();
  if (!realm) return;
  if (state.new_game) {
    // A kept spot counts only in the realm file it was kept in.
    const KeptKnight* kept = state.kept_knight && state.member_id == 0 &&
                                     state.options.type == ov_sim::GameType::Exploration &&
                                     state.exploration_hash == state.kept_knight->realm
                                 ? &*state.kept_knight
                                 : nullptr;
    // A `member_id` of 0 means an offline game. Only that one can wake a kept knight or take the
    // stored looks.
    host = state.member_id != 0 ? feed_online_game(realm, state.options, state.member_id)
                                : feed_local_game(realm, state.options, kept != nullptr ? &kept->wake : nullptr);
    state.knight_kept = kept != nullptr;
    if (state.member_id == 0 && state.knight_looks) ov_sim::set_looks(host.sim.world, host.player, *state.knight_looks);
  } else {
    ov_sim::local_game::install_realm_parts(host.sim.world, realm);
  }
  // The simulation has to receive its chunks anew, so the record is emptied and a full walk is
  // forced even if the index has not changed.
  state.fed.clear();
  state.walk_all = true;
  state.built = true;
  state.new_game = false;
}

// Must run before `add_new_chunks`, which stores the generation. With 7 walked and the index at 8,
// both walk; in the other order this one would see 8 on both sides and leave the gone chunks in
// the simulation.
void remove_gone_chunks(FeedState& state, sim_host::SimHost& host, const ov_world::streaming::ChunkIndex& index) {
  if (!state.walk_all && index.generation == state.walked_generation) return;
  for (auto it = state.fed.begin(); it != state.fed.end();) {
    if (index.chunks.contains(*it)) {
      ++it;
      continue;
    }
    ov_sim::remove_chunk(host.sim.world, *it);
    // `erase` returns the next element, so the iterator must not be advanced as well.
    it = state.fed.erase(it);
  }
}

// Feeds the chunks whose content is there and that are not fed yet, in (i, j) order. The index is walked only
// when something can have changed: chunks came or went, decodes were under way, or the fed set was emptied.
void add_new_chunks(FeedState& state, sim_host::SimHost& host, const ov_world::streaming::ChunkIndex& index,
                    const ov_world::streaming::ChunkCatalog& catalog,
                    const ov_ecs::Query<const ov_world::chunk_data::ChunkContent&>& contents, bool decoding) {
  if (!state.walk_all && !decoding && index.generation == state.walked_generation) return;
  state.walk_all = false;
  state.walked_generation = index.generation;
  auto& added = state.walk_list;
  added.clear();
  for (const auto& [coord, entity] : index.chunks) {
    // A chunk the world has no file for is decoded too, to nothing: there is nothing of it to feed.
    if (state.fed.contains(coord) || !catalog.has_file(coord)) continue;
    const auto content = contents.get(entity);
    // A chunk not decoded yet is left out of `fed`, so a later walk meets it again.
    if (!content || std::get<0>(*content).attachment == nullptr) continue;
    added.emplace_back(coord, std::get<0>(*content).data());
  }
  if (added.empty()) return;
  // The index is a hash map: sorting makes the simulation's order of additions independent of it.
  std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Uses only the coordinates, as the next loop moves the chunk data out of the list.
  for (const auto& chunk : added) state.fed.insert(chunk.first);
  for (auto& chunk : added) ov_sim::add_chunk(host.sim.world, std::move(chunk.second));
  // Lets go of the moved-from entries but keeps the vector's storage for the next walk.
  added.clear();
}

// Sets the knight (unless `knight_kept`: the wake sets him down) and his riderless horses onto the ground once
// the ground ±4 m around each is loaded.
void settle(sim_host::SimHost& host, bool knight_kept) {
  // A one-time step: `feed_local_game` raises the flag, and it drops once the bodies stand.
  if (!host.settle) return;
  ov_ecs::World& world = host.sim.world;
  std::vector<ov_ecs::Entity> bodies;
  ov_ecs::QueryState<ov_ecs::Entity, const ov_sim::components::Id&, ov_ecs::Option<const ov_sim::riding::Horse&>,
                     ov_ecs::With<ov_sim::components::Body>>
      query(world);
  query.query(world).each([&](ov_ecs::Entity entity, const ov_sim::components::Id& id,
                              const ov_sim::riding::Horse* horse) {
    // A horse with a rider is left out. If a kept knight has no riderless horse either, the list
    // is empty and the step finishes at once.
    if ((id.value == host.player && !knight_kept) ||
        (horse != nullptr && horse->owner == host.player && horse->rider == 0)) {
      bodies.push_back(entity);
    }
  });
  const ov_sim::ground::Ground& ground = world.resource<ov_sim::ground::Ground>();
  for (const ov_ecs::Entity entity : bodies) {
    const ov_sim::components::Body& body = *world.get<ov_sim::components::Body>(entity);
    // All or nothing: one body over unloaded ground puts off the whole step to a later frame. A
    // body at x 10, z -3 needs x 6 to 14 and z -7 to 1.
    if (!ground->area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) return;
  }
  for (const ov_ecs::Entity entity : bodies) {
    ov_sim::components::Body& body = *world.get_mut<ov_sim::components::Body>(entity);
    body.y = ground->floor_height(body.x, body.z, std::numeric_limits<double>::infinity());
    body.on_ground = 1;
  }
  // The bodies were moved directly in the world, outside a tick, so the snapshots are renewed
  // after the last of them.
  sim_host::refresh_snapshots(host);
  host.settle = false;
}

}  // namespace

// The seed comes from the realm's header and has to be read before the realm is moved into
// `build_local_game`. `kept` may be null, for a game without a kept spot.
sim_host::SimHost feed_local_game(std::shared_ptr<const ov_realm::Realm> realm, const ov_sim::WorldOptions& options,
                                  const ov_sim::save::Wake* kept) {
  ov_sim::Simulation sim = ov_sim::new_simulation({.seed = realm->header.seed, .options = options});
  ov_sim::local_game::LocalGame game =
      ov_sim::local_game::build_local_game(std::move(realm), std::move(sim), false, kept);
  sim_host::SimHost host = sim_host::host_around(std::move(game.sim), game.knight);
  host.settle = true;
  return host;
}

// The replica takes the same seed and options as a local game, but no knight is built here:
// `member_id` names the player. `catch_up` is started in place of `settle`.
sim_host::SimHost feed_online_game(std::shared_ptr<const ov_realm::Realm> realm, const ov_sim::WorldOptions& options,
                                   std::uint32_t member_id) {
  ov_sim::Simulation replica = ov_sim::net::replica::build_schedule({.seed = realm->header.seed, .options = options}, member_id);
  ov_sim::local_game::install_realm_parts(replica.world, realm);
  sim_host::SimHost host = sim_host::host_around(std::move(replica), member_id);
  host.catch_up.emplace();
  return host;
}

void run_feed(ov_ecs::ResMut<FeedState> state_param, ov_ecs::Option<ov_ecs::ResMut<sim_host::SimHost>> host_param,
              ov_ecs::Res<ov_world::streaming::ChunkIndex> index,
              ov_ecs::Query<const ov_world::chunk_data::ChunkContent&> contents,
              ov_ecs::Res<ov_world::MenusOnly> menus_only, ov_ecs::Res<ov_world::chunk_file::ChunkDecodeLane> decodes,
              ov_ecs::Res<ov_world::streaming::ChunkCatalog> catalog) {
  if (!host_param || menus_only->value) {
    // The index may change while the feed rests, so the next active frame compares everything.
    // Bypassing change detection keeps this repeated write from marking the state as changed each
    // frame.
    state_param.bypass_change_detection().walk_all = true;
    return;
  }
  FeedState& state = *state_param;
  sim_host::SimHost& host = *host_param;
  request_and_collect(state);
  // Comes after the replies, so a realm that has just arrived is used at once, and before the
  // chunk steps, so the new simulation gets its chunks in the same frame.
  build(state, host);
  remove_gone_chunks(state, host, *index);
  add_new_chunks(state, host, *index, *catalog, contents, !decodes->requested.empty());
  settle(host, state.knight_kept);
}

}  // namespace ov_app::play::feed
