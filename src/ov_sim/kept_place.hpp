// This file defines a knight's kept place: where a player was left in a world, read off the simulation
// (`place_of`), written as one line of a text file of such places (`places_text`, `parse_places`), and the
// sleep he comes back from in a later game of the same world (`wake_of`, the `save::Wake` that
// `spawn_sleeper` takes). The game keeps its local games' places in its storage (ov_app's play/saves_places.hpp)
// and the stand-in's game host its members' (ov_host's game/kept_places.hpp), in the same text:
//
//   ombrevel knight places 1
//   account-7 w-home k1 00c0ffee12345678 100.5 3.25 200.25 1.5 -1950 -1840 0.5
//
// After the header a line holds the account, the world and the knight (each `keepable_id`), the realm's hash
// text (16 lowercase hexadecimal digits), x, y, z and the heading, then three numbers for each horse (x and z
// from the realm's centre, the heading), at most `kMostKeptHorses`. Numbers are written in their shortest
// round-trip form. A line that does not read is left out with its fault; the others still count.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_sim/save.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::kept_place {

inline constexpr std::string_view kPlacesHeader = "ombrevel knight places 1";
// The most lines a read takes: a few accounts' knights in their worlds (5 knights, 3 worlds each), with room
// to spare; a longer file was not written by the game.
inline constexpr std::size_t kMostPlaces = 256;
// The most horses kept with a knight: the owned horses a knight has about him, with room to spare.
inline constexpr std::size_t kMostKeptHorses = 4;
// The longest id kept, in bytes: the service's ids are far shorter.
inline constexpr std::size_t kLongestKeptId = 128;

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
  std::vector<save::SavedHorse> horses{};  // their positions from the realm's centre; no reins
  friend bool operator==(const KnightPlace&, const KnightPlace&) = default;
};

using KnightPlaces = std::map<PlaceKey, KnightPlace>;

// What a read of the text gives: every line that reads, and a text for each that does not (the line's number
// from 1, then why), in file order.
struct PlacesRead {
  KnightPlaces places;
  std::vector<std::string> faults;
};

// True for an id a kept file can hold: 1 to `kLongestKeptId` bytes, each printable ASCII other than the space.
bool keepable_id(std::string_view id);

// True for a realm's hash text the file can hold: 16 lowercase hexadecimal digits.
bool keepable_realm(std::string_view text);

// True for a key the file can hold: all three ids keepable.
bool keepable_key(const PlaceKey& key);

// Reads the text. Empty bytes read as no places without a fault; bytes that do not begin with the header line
// read as none, with the one fault "no header: none of the knights' places read". A line past the first
// `kMostPlaces`, or of a knight and world listed already, is left out with its fault.
PlacesRead parse_places(std::string_view bytes);

// The text for `places`, whose keys must all be keepable and whose numbers must all be finite.
std::string places_text(const KnightPlaces& places);

// The sleep a kept place wakes its knight from.
save::Wake wake_of(const KnightPlace& place);

// The place of the player `player` of `sim` as it is kept, over the realm whose hash text is `realm` and whose
// centre is `centre`: while he is up and stands in the world himself (on the ground, or in the saddle at his
// horse's feet), with his horses about, and the ground about him is all in (as he wakes only once it is).
// None while he sleeps, travels, is down or fallen, is aboard a boat, swims, climbs or is in the air, or by a
// chunk the world has no ground for: the place kept before stays.
std::optional<KnightPlace> place_of(const ov_ecs::World& sim, std::uint32_t player, std::string_view realm,
                                    double centre);

}  // namespace ov_sim::kept_place
