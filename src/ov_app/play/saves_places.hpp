// This file defines where the saves keep each knight's place between runs: the file `knight-places.txt` in the
// user's storage, with one line for each knight of an account in each world of the account that he played here
// in a local game (`PlaceKey`), saying where he was left (`KnightPlace`): the realm file's hash text (a spot
// counts only over the realm it was taken in), his position and heading, and his horses as offsets from the
// realm's centre. The next local game of the same knight in the same world wakes him there (`wake_of`, the
// simulation's `ov_sim::save::Wake`). The record, its text and its reading off the simulation are the
// simulation's kept places (ov_sim/kept_place.hpp), which the stand-in's game host keeps its members' in too;
// the play flow reads the place off the simulation (game/flow/knight_place.hpp).
#pragma once

#include "ov_app/files/blob.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_sim/kept_place.hpp"
#include "ov_sim/save.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::saves {

inline constexpr std::string_view kPlacesFile = "knight-places.txt";
using ov_sim::kept_place::kMostKeptHorses;
using ov_sim::kept_place::kMostPlaces;
using ov_sim::kept_place::kPlacesHeader;
// How often, in seconds of play, the played knight's place is looked at and written when it changed: a run
// that ends without leaving the world (the program killed, the machine off) loses no more than this.
inline constexpr double kPlaceKeptEvery = 30.0;

using ov_sim::kept_place::KnightPlace;
using ov_sim::kept_place::KnightPlaces;
using ov_sim::kept_place::PlaceKey;
using ov_sim::kept_place::PlacesRead;

// The kept places as the play flow holds them: what was read and kept since, the start-up read, and the local
// game whose knight's place is kept now.
struct PlaceSaves {
  KnightPlaces places{};
  std::optional<blob::ReadBlob> read{};   // the start-up read, until its answer is taken
  std::vector<blob::WriteBlob> writes{};  // the file's writes in flight, oldest first
  bool changed = false;                   // kept while the read was out: written once it has answered
  std::optional<PlaceKey> playing{};      // the knight and world of the local game played; none in other games
  double looked_at = -std::numeric_limits<double>::infinity();  // play clock of the last look at his place
};

using ov_sim::kept_place::keepable_key;
using ov_sim::kept_place::keepable_realm;
using ov_sim::kept_place::parse_places;
using ov_sim::kept_place::places_text;
using ov_sim::kept_place::wake_of;

// Takes the start-up read once it has answered and keeps only the writes still running. The read's places join
// those kept meanwhile (which stay); a failed read logs "reading knight-places.txt: {error}", each line that
// does not read "knight-places.txt: {fault}", a failed write "saving knight-places.txt: {error}" (warnings under
// the saves' target); an absent file leaves nothing kept. A place kept while the read was out is written then,
// through `storage` (none: nothing is written).
void poll_places(PlaceSaves& saves, ov_platform::storage::Storage* storage);

// Keeps `place` as the played knight's at play clock `now` and writes the file when it differs from the one
// kept; held back (and written later) while the start-up read is out, so the file is never replaced unread.
// Nothing without a game played.
void keep_place(PlaceSaves& saves, const KnightPlace& place, double now, ov_platform::storage::Storage* storage);

}  // namespace ov_app::play::saves
