/*
 * Turns index bytes into a set of coordinates, and a coordinate into the path of its file.
 * `parse_chunk_index` decodes the whole text, then cuts, trims and splits it line by line and
 * gives both tokens to `coordinate`; one failure returns the error in place of the set built so
 * far. `add_arena_block` and `chunk_path` rest on the same bounds, so the block added and the
 * folder chosen agree.
 */
#include "ov_world/chunk_index.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/text_lines.hpp"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace ov_world::streaming {
namespace {

// One coordinate token: an optional sign and ASCII digits only, within i32. `parse_int` alone would take
// nothing else either, but the digit check keeps that rule visible here.
std::optional<std::int32_t> coordinate(std::string_view token) {
  // At most one sign comes off: "+-1" leaves "-1", whose '-' then fails the digit check.
  const std::string_view digits = token.empty() || (token[0] != '+' && token[0] != '-') ? token : token.substr(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // The sign is parsed along with the digits, so -2147483648 fits while 2147483648 gives nullopt.
  return ov_base::parse_int<std::int32_t>(token);
}

}  // namespace

void add_arena_block(ChunkSet& set) {
  for (std::int32_t j = kArenaFirst; j <= kArenaLast; ++j) {
    for (std::int32_t i = kArenaFirst; i <= kArenaLast; ++i) set.insert({i, j});
  }
}

std::string chunk_path(ChunkCoord c) {
  return fmt::format("{}/{}_{}.bin", in_arena_block(c) ? "arena" : "chunks", c.i, c.j);
}

std::string describe(const IndexLineError& error) {
  return fmt::format("{}: line {}: expected \"i j\", got {}", kIndexPath, error.line,
                     ov_base::debug_quoted(error.text));
}

std::expected<ChunkSet, IndexLineError> parse_chunk_index(std::span<const std::uint8_t> bytes) {
  const std::string text = ov_base::from_utf8_lossy(bytes);
  ChunkSet set;
  TextLines lines(text);
  std::uint64_t number = 0;
  while (const auto line = lines.next()) {
    ++number;
    // Without a '#', `find` gives npos and `substr` keeps the whole line.
    const std::string_view kept = ov_base::trim(line->substr(0, line->find('#')));
    if (kept.empty()) continue;
    const std::vector<std::string_view> tokens = ov_base::split_whitespace(kept);
    const auto i = tokens.size() == 2 ? coordinate(tokens[0]) : std::nullopt;
    const auto j = tokens.size() == 2 ? coordinate(tokens[1]) : std::nullopt;
    if (!i || !j) return std::unexpected(IndexLineError{number, std::string(kept)});
    set.insert({*i, *j});
  }
  return set;
}

}  // namespace ov_world::streaming
