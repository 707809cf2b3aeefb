/*
 * Reads text line by line, tries each word as a float and keeps the first four that parse; a line
 * yields a glow only if no fifth followed.
 */
#include "ov_world/cave_glow.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/text_lines.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace ov_world::regions {

std::vector<CaveGlow> parse_cave_glows(std::string_view text) {
  std::vector<CaveGlow> glows;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.next()) {
    std::array<float, 4> numbers{};
    std::size_t count = 0;
    for (const std::string_view word : ov_base::split_whitespace(*line)) {
      const std::optional<float> value = ov_base::parse_f32(word);
      if (!value) continue;
      if (count < numbers.size()) numbers[count] = *value;
      // Counts past the array's end too, so "1 2 3 4 5" ends at 5 and is rejected below.
      ++count;
    }
    if (count == numbers.size()) glows.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
  }
  return glows;
}

}  // namespace ov_world::regions
