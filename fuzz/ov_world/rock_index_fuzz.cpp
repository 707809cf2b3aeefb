// Any text given to the tile index reader is walked to its end without reading past it, and yields at most
// one tile a line.
#include "ov_world/tile_index.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t tiles = 0;
  for (const ov_world::far_rock::TileIndex tile : ov_world::far_rock::tile_index_lines(text)) {
    static_cast<void>(tile);
    ++tiles;
  }
  // No more tiles than lines.
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (tiles > lines) std::abort();
  return 0;
}
