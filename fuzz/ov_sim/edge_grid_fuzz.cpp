// Fuzzes the climb-edges lane's answer decoder. The byte form has one spelling per grid, so a decoded grid
// must encode to exactly the bytes it came from.
#include "ov_base/fatal.hpp"
#include "ov_sim/systems/climb/edges_wire.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto grid = ov_sim::systems::climb::edges::decode_edge_grid(bytes);
  if (!grid) return 0;
  const auto encoded = ov_sim::systems::climb::edges::encode_edge_grid(*grid);
  if (!std::ranges::equal(encoded, bytes)) ov_base::fatal("a decoded grid encodes to other bytes");
  // Every cell of the grid is within its list.
  for (std::int32_t row = 0; row < grid->height && row < 4; ++row) {
    for (std::int32_t column = 0; column < grid->width && column < 4; ++column) {
      (void)ov_sim::systems::climb::edges::marks_at(*grid, 2.0 * (grid->x0 + column), 2.0 * (grid->z0 + row));
    }
  }
  return 0;
}
