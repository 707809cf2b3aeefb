#include "ov_audio/settings.hpp"

namespace ov_audio::settings {

std::optional<std::pair<std::string_view, std::string_view>> split_setting_line(std::string_view line) {
  const std::size_t at = line.find_first_of("= ");
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{line.substr(0, at), line.substr(at + 1)};
}

}  // namespace ov_audio::settings
