/*
 * Turns a world options token into a record, substituting a logged fallback when the token has a
 * fault.
 */
#include "ov_app/play/saves.hpp"

#include "ov_base/log.hpp"

#include <expected>

namespace ov_app::play::saves {

ov_sim::WorldOptions parse_world_options(std::string_view text) {
  const std::expected<ov_sim::WorldOptions, account::OptionsFault> read = account::read_world_options(text);
  if (read) return *read;
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "a world's options don't read ({}): the defaults",
               read.error().error);
  ov_sim::WorldOptions fallback = preset_world_options(ov_sim::Preset::Normal);
  // The fault carries the type, so it survives although the rest of the text is given up.
  fallback.type = read.error().type;
  fallback.preset = ov_sim::Preset::Easy;
  return fallback;
}

}  // namespace ov_app::play::saves
