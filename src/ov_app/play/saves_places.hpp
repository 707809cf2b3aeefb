// This file defines where the saves keep each knight's place between runs: the file `knight-places.txt` in the
// user's storage, with one line for each knight of an account in each world of the account that he played here
// in a local game (`PlaceKey`), saying where he was left (`KnightPlace`): the realm file's hash text (a spot
// counts only over the realm it was taken in), his position and heading, and his horses as offsets from the
// realm's centre. The next local game of the same knight in the same world wakes him there (`wake_of`, the
// simulation's `ov_sim::save::Wake`). The play flow reads the place off the simulation (game/flow/knight_place.hpp).
//
//   ombrevel knight places 1
//   account-7 w-home k1 00c0ffee12345678 100.5 3.25 200.25 1.5 -1950 -1840 0.5
//
// After the header a line holds the account, the world and the knight (each `account::keepable_id`), the
// realm's hash text (16 lowercase hexadecimal digits), x, y, z and the heading, then three numbers for each horse
// (x and z from the realm's centre, the heading), at most `kMostKeptHorses`. Numbers are written in their shortest
// round-trip form. A line that does not read is left out with its fault; the others still count.
#pragma once

#include "ov_app/files/blob.hpp"
#include "ov_platform/storage/native.hpp"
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
inline constexpr std::string_view kPlacesHeader = "ombrevel knight places 1";
// The most lines a read takes: a few accounts' knights in their worlds (5 knights, 3 worlds each), with room
// to spare; a longer file was not written by the game.
inline constexpr std::size_t kMostPlaces = 256;
// The most horses kept with a knight: the owned horses a knight has about him, with room to spare.
inline constexpr std::size_t kMostKeptHorses = 4;
// How often, in seconds of play, the played knight's place is looked at and written when it changed: a run
// that ends without leaving the world (the program killed, the machine off) loses no more than this.
inline constexpr double kPlaceKeptEvery = 30.0;

// Which knight, in which world: the account's id, the world's and the knight's.
struct PlaceKey {
  std::string account, world, knight;
  friend auto operator<=>(const PlaceKey&, const PlaceKey&) = default;
};

// Where a knight was left.
struct KnightPlace {
  std::string realm{};  // the realm file's hash text
  double x = 0.0;     // world metres
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::vector<ov_sim::save::SavedHorse> horses{};  // their positions from the realm's centre; no reins
  friend bool operator==(const KnightPlace&, const KnightPlace&) = default;
};

using KnightPlaces = std::map<PlaceKey, KnightPlace>;

// What a read of the file gives: every line that reads, and a text for each that does not (the line's number
// from 1, then why), in file order.
struct PlacesRead {
  KnightPlaces places;
  std::vector<std::string> faults;
};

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

// True for a realm's hash text the file can hold: 16 lowercase hexadecimal digits.
bool keepable_realm(std::string_view text);

// True for a key the file can hold: all three ids keepable.
bool keepable_key(const PlaceKey& key);

// Reads the file's bytes. Empty bytes read as no places without a fault; bytes that do not begin with the
// header line read as none, with the one fault "no header: none of the knights' places read". A line past the
// first `kMostPlaces`, or of a knight and world listed already, is left out with its fault.
PlacesRead parse_places(std::string_view bytes);

// The file's text for `places`, whose keys must all be keepable and whose numbers must all be finite.
std::string places_text(const KnightPlaces& places);

// The sleep a kept place wakes its knight from.
ov_sim::save::Wake wake_of(const KnightPlace& place);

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
