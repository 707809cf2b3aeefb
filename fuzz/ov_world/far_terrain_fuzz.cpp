// The far terrain reader refuses or accepts any bytes without reading past them, allocating beyond its
// limit or stopping, and what it accepts is whole: every plane holds columns × rows entries, and the height
// query answers anywhere. The first input byte picks the form of the rest: odd, a whole file as it is; even,
// a grid of data[1] × data[2] points whose body is the rest (cut or padded to its size), deflated
// behind a sound header, so that the fuzzer reaches the plane decoding instead of stopping at the size check
// or the decompressor.
#include "ov_platform/sample/deflate.hpp"
#include "ov_world/far.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::vector<std::uint8_t> file;
  if (data[0] & 1) {
    file.assign(data + 1, data + size);
  } else {
    ov_world::sample::FarTerrainFile f;
    f.columns = data[1];
    f.rows = data[2];
    f.spacing = static_cast<std::uint16_t>(data[0] >> 1);
    // Cut or padded to the grid's size, so that the size check passes and the planes are decoded.
    std::vector<std::uint8_t> body(data + 3, data + size);
    body.resize(9 * std::size_t{f.columns} * f.rows);
    f.body_size = static_cast<std::uint32_t>(body.size());
    f.stream = ov_platform::sample::deflate_raw(body);
    file = ov_world::sample::write_far_terrain(f);
  }
  const auto read = ov_world::far::read_far_terrain(file);
  if (!read) return 0;
  const ov_world::far::FarTerrain& t = *read;
  const std::uint64_t n = t.columns * t.rows;
  if (t.heights.size() != n || t.colours.size() != n || t.quarter_values.size() != n || t.water.size() != n ||
      t.snow_line.size() != n) {
    std::abort();
  }
  for (const double x : {-1e9, 0.0, 37.5, 1e9}) {
    (void)t.height_at(x + t.origin[0], -x + t.origin[1]);
  }
  return 0;
}
