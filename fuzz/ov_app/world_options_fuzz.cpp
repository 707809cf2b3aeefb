// Any world options token reads without failing: the record it gives has at least one weapon and values
// inside the catalogue; the options the token written for it carries read back unchanged, and a second writing
// is final. Only the preset word may change on the first re-reading: the text does not carry bleedOut,
// reviveHealth or (for exploration) waveGrowth, which come from the preset read, so a custom record built on
// hard's hidden values reads back on normal's and may then match a preset.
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
  // The fallback's preset field names easy without easy's values; only a record that read writes back whole.
  if (options.preset == ov_sim::Preset::Easy && options.enemyHealth != 75) return 0;
  const std::string written = ov_app::play::saves::world_options_text(options);
  const std::string again = ov_app::play::saves::world_options_text(ov_app::play::saves::parse_world_options(written));
  const auto after_preset = [](std::string_view token) {
    return token.substr(std::min(token.find(','), token.size()));
  };
  if (after_preset(again) != after_preset(written)) std::abort();
  if (ov_app::play::saves::world_options_text(ov_app::play::saves::parse_world_options(again)) != again) std::abort();
  return 0;
}
