// This file defines the value words of a world's options (day length, joining, what follows a defeat,
// respawning and people density) and the message for an unrecognised weapons setting. The value numbers
// are the codes the network messages carry for these options. A text that is not exactly one of the words
// gives no value, and the reader of the options record keeps what the option had.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_rules::options {

// `dayLength`: "short" 0, "normal" 1, "long" 2. A world starts at `Normal` before its options are read.
enum class DayLength : std::uint8_t { Short = 0, Normal = 1, Long = 2 };
// `joining`: "anytime" 0, "between_waves" 1, "locked" 2. The default is `Anytime`.
enum class Joining : std::uint8_t { Anytime = 0, BetweenWaves = 1, Locked = 2 };
// `afterDefeat`: "restart" 0, "end" 1. The default is `Restart`.
enum class AfterDefeat : std::uint8_t { Restart = 0, End = 1 };
// `respawn`: "yes" 0, "never" 1. The default is `Yes`.
enum class Respawn : std::uint8_t { Yes = 0, Never = 1 };
// `density`: "sparse" 0, "normal" 1, "dense" 2. The default depends on the preset (`default_density`).
enum class Density : std::uint8_t { Sparse = 0, Normal = 1, Dense = 2 };

// Reads the value word of the `dayLength` option; any other text (case and length count) gives nothing.
std::optional<DayLength> parse_day_length(std::string_view text);
// Reads the value word of the `joining` option.
std::optional<Joining> parse_joining(std::string_view text);
// Reads the value word of the `afterDefeat` option.
std::optional<AfterDefeat> parse_after_defeat(std::string_view text);
// Reads the value word of the `respawn` option.
std::optional<Respawn> parse_respawn(std::string_view text);
// Reads the value word of the `density` option.
std::optional<Density> parse_density(std::string_view text);

// The density a world has before its options are read, by preset: "easy" sparse, "hard" and "brutal"
// dense, "normal", "custom" and any other preset normal.
Density default_density(std::string_view preset);

// The message for a key after "weapons." that names no weapon setting: "weapons.{key} is not a weapon
// setting".
std::string weapon_setting_error(std::string key);

}  // namespace ov_rules::options
