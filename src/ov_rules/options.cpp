/*
 * Matches option words against the enum values by exact string comparison, picks a density from a
 * preset name and formats one error message. The functions are independent of each other and keep
 * no state. An empty optional is the sole sign of an unknown word, so the caller decides what
 * happens then.
 */
#include "ov_rules/options.hpp"

#include <fmt/format.h>

#include <utility>

namespace ov_rules::options {

std::optional<DayLength> parse_day_length(std::string_view text) {
  if (text == "short") return DayLength::Short;
  if (text == "normal") return DayLength::Normal;
  if (text == "long") return DayLength::Long;
  return std::nullopt;
}

std::optional<Joining> parse_joining(std::string_view text) {
  if (text == "anytime") return Joining::Anytime;
  if (text == "between_waves") return Joining::BetweenWaves;
  if (text == "locked") return Joining::Locked;
  return std::nullopt;
}

std::optional<AfterDefeat> parse_after_defeat(std::string_view text) {
  if (text == "restart") return AfterDefeat::Restart;
  if (text == "end") return AfterDefeat::End;
  return std::nullopt;
}

std::optional<Respawn> parse_respawn(std::string_view text) {
  if (text == "yes") return Respawn::Yes;
  if (text == "never") return Respawn::Never;
  return std::nullopt;
}

std::optional<Density> parse_density(std::string_view text) {
  if (text == "sparse") return Density::Sparse;
  if (text == "normal") return Density::Normal;
  if (text == "dense") return Density::Dense;
  return std::nullopt;
}

// Unlike the parsers, this has no failure result: an unknown or empty preset takes the last return
// and gives `Normal`.
Density default_density(std::string_view preset) {
  if (preset == "easy") return Density::Sparse;
  if (preset == "hard" || preset == "brutal") return Density::Dense;
  return Density::Normal;
}

// The key goes in as given, so an empty one leaves the dot bare: "weapons. is not a weapon
// setting".
std::string weapon_setting_error(std::string key) {
  return fmt::format("weapons.{} is not a weapon setting", std::move(key));
}

}  // namespace ov_rules::options
