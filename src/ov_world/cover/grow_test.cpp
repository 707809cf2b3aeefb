#include "ov_world/cover/grow.hpp"

#include "ov_world/cover/cover_record.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/testing/cover_chunks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

namespace ov_world::cover {
namespace {

// FNV-1a over every field of every item, field by field.
std::uint64_t digest(const std::vector<CoverPlant>& plants) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&](std::uint64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (const CoverPlant& p : plants) {
    for (float f : {p.lean[0], p.lean[1], p.x, p.y, p.z, p.yaw, p.width, p.height, p.shade, p.tilt, p.wood_shade}) {
      add(std::bit_cast<std::uint32_t>(f), 4);
    }
    add(p.draw_kind, 2);
    add(p.variant, 1);
  }
  return h;
}

std::map<std::uint16_t, int> census(const std::vector<CoverPlant>& plants) {
  std::map<std::uint16_t, int> counts;
  for (const CoverPlant& p : plants) ++counts[p.draw_kind];
  return counts;
}

TEST(GrowChunkCover, Census) {
  const auto farm = testing::farmland_world();
  for (const auto& [name, plants] : {std::pair{"meadow", grow_chunk_cover(testing::meadow_chunk(), nullptr, true)},
                                     std::pair{"forest", grow_chunk_cover(testing::forest_chunk(), nullptr, true)},
                                     std::pair{"farm", grow_chunk_cover(farm.chunk, farm.regions.get(), true)}}) {
    std::string line;
    for (const auto& [k, n] : census(plants)) line += " " + std::to_string(k) + ":" + std::to_string(n);
    std::printf("%s %zu %016llx%s\n", name, plants.size(), static_cast<unsigned long long>(digest(plants)), line.c_str());
  }
}

}  // namespace
}  // namespace ov_world::cover
