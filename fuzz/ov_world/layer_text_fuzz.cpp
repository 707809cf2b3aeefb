// The readers of the world's small text files (cave glows, waterfalls, tile index lists) take any text
// without stopping and give only what their lines allow: every fall finite, every tile a pair of i32. The
// text is read by all three, and the waterfall influence is asked at points around each fall read.
#include "ov_world/cave_glow.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/tile_index.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_world;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<regions::CaveGlow> glows = regions::parse_cave_glows(text);
  if (glows.size() > size / 8 + 1) std::abort();  // a glow takes at least "1 2 3 4\n"

  std::vector<Fall> falls;
  TextLines lines(text);
  while (const auto fall = next_fall(lines)) {
    for (const double v : {fall->x, fall->z, fall->direction_x, fall->direction_z, fall->top, fall->bottom, fall->width}) {
      if (!std::isfinite(v)) std::abort();
    }
    falls.push_back(*fall);
  }
  for (const Fall& f : falls) {
    for (const double dy : {-4.0, 0.0, 3.0}) {
      const double v = segment_influence_at(falls, f.x + 1.0, f.bottom + dy, f.z - 2.0);
      if (!(v >= 0.0 && v <= 1.0)) std::abort();
    }
  }

  std::size_t tiles = 0;
  for (const far_rock::TileIndex t : far_rock::tile_index_lines(text)) {
    (void)t;
    ++tiles;
  }
  if (tiles > size / 4 + 1) std::abort();  // a tile takes at least "1 2\n"
  return 0;
}
