// This file defines how the play flow keeps the played knight's place between runs (the saves' kept places,
// play/saves_places.hpp): a local game of an account's world names its knight and world (`PlaceKey`); while it
// is played his place (`place_of`) is looked at every `kPlaceKeptEvery` s and kept when it moved, and kept at once when he
// leaves the world (the main menu, quitting, the window closed); the next local game of the same knight in the
// same world starts him there (`kept_knight`, which the feed builds him from: asleep at the spot until the
// ground about it is in, when the loading's wake gives the one tick that puts him down).
#pragma once

#include "ov_app/game/game_state.hpp"
#include "ov_app/play/saves_places.hpp"
#include "ov_app/sim_link/feed_state.hpp"
#include "ov_ecs/world.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::play::flow {

// Keeps the played knight's place: when `leaving`, or `kPlaceKeptEvery` s after it was last looked at. Only in
// play of a local game that names its knight and world, over a realm that has been read; nothing while his
// place is not one to wake in (`saves::place_of`): the one kept before stays.
void keep_knight_place(GameState& game, bool leaving);

// Where the knight `key` names comes back in a new local game of his world, as the feed takes it; none for a
// knight who has no kept place there (or when the kept places are still being read).
std::optional<feed::KeptKnight> kept_knight(GameState& game, const saves::PlaceKey& key);

// The run ends: the played knight's place is kept, and its write waited for, at most `limit` (the storage's
// thread is let go of with the process).
void keep_place_at_exit(GameState& game, std::chrono::milliseconds limit);

}  // namespace ov_app::play::flow
