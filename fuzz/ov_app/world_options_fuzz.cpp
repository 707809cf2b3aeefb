// Any world options token reads without failing: the record it gives has at least one weapon and values
// inside the catalogue; the options the token written for it carries read back unchanged, and a second writing
// is final. The text does not carry bleedOut, reviveHealth or (for exploration) waveGrowth, which come from the
// preset word read: the word written is one whose row gives back bleedOut and reviveHealth, also for a custom
// record built on hard's values and for the fallback record (easy by its field, normal's values). Only the
// word may change on the first re-reading: an exploration world's waveGrowth, which no wave uses, may come back
// as its preset's and the record then match a preset.
#include "ov_app/play/saves.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ov_sim::WorldOptions options = ov_app::play::saves::parse_world_options(text);
  if (!options.sword && !options.bow && !options.magic) std::abort();
  if (options.enemyHealth < 50 || options.enemyHealth > 200 || options.enemyHealth % 5 != 0) std::abort();
  if (options.maxAlive < 10 || options.maxAlive > 30) std::abort();
  const std::string written = ov_app::play::saves::world_options_text(options);
  const ov_sim::WorldOptions read = ov_app::play::saves::parse_world_options(written);
  if (read.bleedOut != options.bleedOut || read.reviveHealth != options.reviveHealth) std::abort();
  if (options.type == ov_sim::GameType::Waves && read.waveGrowth != options.waveGrowth) std::abort();
  const std::string again = ov_app::play::saves::world_options_text(read);
  const auto after_preset = [](std::string_view token) {
    return token.substr(std::min(token.find(','), token.size()));
  };
  if (after_preset(again) != after_preset(written)) std::abort();
  if (ov_app::play::saves::world_options_text(ov_app::play::saves::parse_world_options(again)) != again) std::abort();
  return 0;
}
