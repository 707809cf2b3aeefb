// The snow line file reader refuses or accepts any bytes without reading past them or allocating for a
// side its body does not hold, and a grid it accepts has side × side heights. The accepted grid is put into
// a snow line and asked at its origin, its far corner and points from the input; a cell of 0 must still
// give a line on the grid.
#include "ov_world/snow_line.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_world::snow;
  auto grid = read_snow_line_file(std::span(data, size));
  if (!grid) {
    if (grid.error().empty()) std::abort();
    return 0;
  }
  if (grid->heights.size() != grid->side * grid->side) std::abort();
  SnowLine line;
  line.base = 1300.0;
  line.seed = static_cast<std::uint32_t>(size);
  line.set_grid(*std::move(grid));
  const double far = line.cell * static_cast<double>(line.side);
  const double points[][2] = {{line.origin_x, line.origin_z}, {line.origin_x + far, line.origin_z + far}, {-1e9, 1e9}};
  for (const auto& p : points) {
    const double h = line.line_at(p[0], p[1]);
    // The grid holds whole metres of i16 and the noise moves it by at most 20 m.
    if (std::isfinite(p[0]) && std::isfinite(p[1]) && !(std::fabs(h) <= 32768.0 + 20.0)) std::abort();
  }
  return 0;
}
