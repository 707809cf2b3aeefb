/*
 * Takes the local player's place out of the running simulation and hands it to the saves, and
 * reads it back when a new game starts. All three functions work on the one places record in
 * `game.saves`, whose pending writes move on through `saves::poll_places`. Each passes the storage
 * as a pointer, null when there is none.
 */
#include "ov_app/game/flow/knight_place.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/kept_place.hpp"
#include "ov_sim/save.hpp"

#include <string>
#include <thread>

namespace ov_app::play::flow {
void keep_knight_place(GameState& game, bool leaving) {
  saves::PlaceSaves& kept = game.saves.places;
  if (!kept.playing || game.play.mode != AppMode::Play || game.online.state) return;
  // `leaving` skips only this interval test; every other guard still applies, so leaving an online
  // game keeps nothing.
  if (!leaving && game.play.play_clock - kept.looked_at < saves::kPlaceKeptEvery) return;
  const auto& feed = game.play_world.resource<feed::FeedState>();
  if (!feed.built || feed.member_id != 0 || !feed.exploration_hash || !feed.exploration_realm) return;
  const auto& host = game.play_world.resource<sim_host::SimHost>();
  const double centre = static_cast<double>(feed.exploration_realm->header.centre);
  const std::optional<saves::KnightPlace> place =
      ov_sim::kept_place::place_of(host.sim.world, host.player, *feed.exploration_hash, centre);
  if (!place) return;
  saves::keep_place(kept, *place, game.play.play_clock, game.saves.storage ? &*game.saves.storage : nullptr);
}

std::optional<feed::KeptKnight> kept_knight(GameState& game, const saves::PlaceKey& key) {
  saves::PlaceSaves& kept = game.saves.places;
  saves::poll_places(kept, game.saves.storage ? &*game.saves.storage : nullptr);
  const auto found = kept.places.find(key);
  if (found == kept.places.end()) return std::nullopt;
  return feed::KeptKnight{.realm = found->second.realm, .wake = saves::wake_of(found->second)};
}

void keep_place_at_exit(GameState& game, std::chrono::milliseconds limit) {
  keep_knight_place(game, true);
  saves::PlaceSaves& kept = game.saves.places;
  const auto until = std::chrono::steady_clock::now() + limit;
  // The limit is tested only between rounds, so a slow poll or the 2 ms sleep can run a little
  // past it, and a zero limit polls nothing here.
  while (!kept.writes.empty() && std::chrono::steady_clock::now() < until) {
    saves::poll_places(kept, game.saves.storage ? &*game.saves.storage : nullptr);
    if (!kept.writes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace ov_app::play::flow
