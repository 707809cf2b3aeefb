// Any bytes read as a profile without failing, within the limits of 5 knights and 3 worlds with names that
// are never empty; the text written for what was read reads back to the same profile, and writing that is
// final.
#include "ov_app/play/saves_profile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace saves = ov_app::play::saves;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const saves::Profile profile = saves::parse_profile(bytes);
  if (profile.knights.size() > saves::kMostKnights || profile.worlds.size() > saves::kMostWorlds) std::abort();
  for (const saves::SavedKnight& knight : profile.knights) {
    if (knight.name.empty()) std::abort();
  }
  for (const saves::SavedWorld& world : profile.worlds) {
    if (world.name.empty()) std::abort();
  }
  const std::string text = saves::profile_text(profile);
  const saves::Profile again = saves::parse_profile(text);
  if (again.knights != profile.knights || again.worlds.size() != profile.worlds.size() || again.last != profile.last || again.next != profile.next) std::abort();
  if (saves::profile_text(again) != text) std::abort();
  return 0;
}
