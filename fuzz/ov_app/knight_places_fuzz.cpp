// Any bytes read as the knights' kept places without failing, within the limits of places and horses, with keys
// and realm hashes the file can hold and finite numbers; the text written for what was read reads back to the
// same places without a fault, and writing that is final.
#include "ov_app/play/saves_places.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace saves = ov_app::play::saves;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const saves::PlacesRead read = saves::parse_places(bytes);
  if (read.places.size() > saves::kMostPlaces) std::abort();
  for (const auto& [key, place] : read.places) {
    if (!saves::keepable_key(key) || place.realm.size() != 16 || place.horses.size() > saves::kMostKeptHorses) {
      std::abort();
    }
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.z) || !std::isfinite(place.heading)) {
      std::abort();
    }
  }
  const std::string text = saves::places_text(read.places);
  const saves::PlacesRead again = saves::parse_places(text);
  if (!again.faults.empty() || again.places != read.places) std::abort();
  if (saves::places_text(again.places) != text) std::abort();
  return 0;
}
