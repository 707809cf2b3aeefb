// Any bytes read as the game host's file of kept places without failing: refused as a whole, or read within the
// limits of places and horses, with keys and realm hashes the file can hold and finite numbers; the text the
// host writes for what was read reads back to the same places without a fault.
#include "ov_host/game/kept_places.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace kept = ov_sim::kept_place;
  const auto read = ov_host::game::read_kept_places(std::span(data, size));
  if (!read) {
    if (read.error().empty()) std::abort();
    return 0;
  }
  if (read->places.size() > kept::kMostPlaces) std::abort();
  for (const auto& [key, place] : read->places) {
    if (!kept::keepable_key(key) || !kept::keepable_realm(place.realm) || place.horses.size() > kept::kMostKeptHorses) {
      std::abort();
    }
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.z) || !std::isfinite(place.heading)) {
      std::abort();
    }
  }
  const std::string text = kept::places_text(read->places);
  const auto again = ov_host::game::read_kept_places(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!again || !again->faults.empty() || again->places != read->places) std::abort();
  return 0;
}
