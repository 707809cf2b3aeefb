#include "ov_rules/people/schedule.hpp"

namespace ov_rules::people::schedule {

std::optional<std::string_view> location_word(std::span<const std::string> texts, const PlanLocation& location) {
  if (!location.word) return std::nullopt;
  if (*location.word == kCounterWord) return std::string_view("counter");
  if (*location.word >= texts.size()) return std::string_view();
  return std::string_view(texts[*location.word]);
}

}  // namespace ov_rules::people::schedule
