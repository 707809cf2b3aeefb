/*
 * Parses index lines one by one and passes over bad ones, so iteration over a text stops only at
 * its end.
 */
#include "ov_world/tile_index.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

namespace ov_world::far_rock {

std::optional<TileIndex> tile_index_line(std::string_view line) {
  const std::vector<std::string_view> words = ov_base::split_whitespace(line);
  if (words.size() < 2) return std::nullopt;
  const std::optional<std::int32_t> i = ov_base::parse_int<std::int32_t>(words[0]);
  const std::optional<std::int32_t> j = ov_base::parse_int<std::int32_t>(words[1]);
  if (!i || !j) return std::nullopt;
  return TileIndex{*i, *j};
}

void TileIndexLines::iterator::advance() {
  // Clearing first matters when no good line is left: the empty value is what compares equal to
  // the end sentinel.
  current_.reset();
  while (const std::optional<std::string_view> line = lines_.next()) {
    current_ = tile_index_line(*line);
    if (current_) return;
  }
}

}  // namespace ov_world::far_rock
