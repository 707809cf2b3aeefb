// This file defines `KeptPlaces`, where the stand-in's game host keeps its members' knights' places between
// games: one file of the host's state folder (`knight-places.txt` beside the service's state), in the text of
// the simulation's kept places (ov_sim/kept_place.hpp), a line for each knight of an account in each world of an
// account he left there. The host keeps a knight's place as his seat goes (he left, or his link dropped and was
// not taken again) and as his game ends, and a knight who joins a game of the same world later wakes at the
// spot (`wake`), as a knight of a local game does at the spot the game keeps in its storage.
//
//   KeptPlaces places(folder / kKeptPlacesFile);
//   places.keep({.account = "account-7", .world = "world-2", .knight = "knight-1"}, *place_of(...));
//   if (auto sleep = places.wake(key, world.version)) knight = ov_sim::spawn_sleeper(sim.world, *sleep);
//
// Each keep that changes a place writes the whole file again, to a temporary beside it that is renamed into
// place. A file that is not one of kept places (no header, or longer than any the host writes) is refused as a
// whole: its reason is logged, the file is moved aside to "<file>.bad" for a person to look at, and the host keeps
// its places anew; a line that does not read is left out with its fault logged, and the others count.
#pragma once

#include "ov_sim/kept_place.hpp"
#include "ov_sim/save.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_host::game {

inline constexpr std::string_view kKeptPlacesFile = "knight-places.txt";
// The longest file the host reads: its most places, each with ids of the longest kept and every number at its
// longest plain decimal text (a few hundred digits), about 1.5 MB, with room to spare; a longer file was not
// written by the host.
inline constexpr std::size_t kMostKeptPlacesBytes = 2 * 1024 * 1024;

// Reads the host's kept places from the file's bytes: every line that reads, with a fault for each that does not;
// or why the whole file is refused ("longer than {} bytes", or the kept places' "no header: ..." fault). Empty
// bytes read as no places.
std::expected<ov_sim::kept_place::PlacesRead, std::string> read_kept_places(std::span<const std::uint8_t> bytes);

// The places kept in one file, read once when made; used under the host's lock.
class KeptPlaces {
 public:
  // Keeps nothing: no knight's place is kept, and every knight starts at his world's start.
  KeptPlaces() = default;
  // The places of the file `path`, read now (an absent file: none yet), written at every change.
  explicit KeptPlaces(std::filesystem::path path);

  // Whether places are kept at all (made with a file).
  bool keeps() const { return !path_.empty(); }

  // The sleep the knight `key` names wakes from in a new game of his world over the realm whose hash text is
  // `realm`: none for a knight with no place kept, or one kept over another realm (the world's realm changed).
  std::optional<ov_sim::save::Wake> wake(const ov_sim::kept_place::PlaceKey& key, std::string_view realm) const;

  // Keeps `place` as the knight `key` names' and writes the file when it changed; a key the file cannot hold
  // is not kept. A failed write is logged, and the place stays kept for the run.
  void keep(const ov_sim::kept_place::PlaceKey& key, const ov_sim::kept_place::KnightPlace& place);

 private:
  std::filesystem::path path_;  // empty: nothing kept
  ov_sim::kept_place::KnightPlaces places_;
};

}  // namespace ov_host::game
