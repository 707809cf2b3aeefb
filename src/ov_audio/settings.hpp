// This file defines the line splitter of the audio settings file.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace ov_audio::settings {

// Splits `line` at its first '=' or space into the text before and after it (the separator belongs to
// neither); none when the line holds neither. Nothing is trimmed.
std::optional<std::pair<std::string_view, std::string_view>> split_setting_line(std::string_view line);

}  // namespace ov_audio::settings
