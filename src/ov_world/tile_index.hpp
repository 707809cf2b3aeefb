// This file defines the reader of tile index lists, the small text files that say which tiles of a tiled
// layer exist (the middle-distance cliffs read `far/rock/index.txt` with it): one tile a line, its i and j
// as the line's first two words. Lines that do not start with two whole i32 numbers are skipped silently.
#pragma once

#include "ov_world/text_lines.hpp"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace ov_world::far_rock {

// One listed tile.
struct TileIndex {
  std::int32_t i = 0;
  std::int32_t j = 0;

  friend bool operator==(const TileIndex&, const TileIndex&) = default;
};

// The tile of one line: its first two words read as signed 32-bit decimal integers ("+" or "-" and at least
// one digit, nothing else, no overflow); nothing when the line does not start so. Later words are ignored.
std::optional<TileIndex> tile_index_line(std::string_view line);

// The tiles of an index text, in file order, as a range: `for (TileIndex t : tile_index_lines(text))`.
// The text must outlive the range.
class TileIndexLines {
 public:
  class iterator {
   public:
    using value_type = TileIndex;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    const TileIndex& operator*() const { return *current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { advance(); }
    friend bool operator==(const iterator& it, std::default_sentinel_t) { return !it.current_; }

   private:
    friend class TileIndexLines;
    explicit iterator(std::string_view text) : lines_(text) { advance(); }
    void advance();

    TextLines lines_{std::string_view()};
    std::optional<TileIndex> current_;
  };

  explicit TileIndexLines(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
};

inline TileIndexLines tile_index_lines(std::string_view text) { return TileIndexLines(text); }

}  // namespace ov_world::far_rock
