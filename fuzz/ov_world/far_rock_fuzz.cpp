// The far rock reader refuses or accepts any bytes without reading past them, allocating beyond its limit or
// stopping, and what it accepts is whole: a side of at most 4096 points, side × side heights and kinds, a
// 256-byte steep mask; a tile with a whole cell (2 points a side or more) the samplers take without stopping. The first input byte picks the form of the rest: odd, a whole
// file as it is; even, a tile of data[1] points a side whose body is the rest, deflated behind a sound header.
#include "ov_platform/sample/deflate.hpp"
#include "ov_world/far_rock.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<std::uint8_t> file;
  if (data[0] & 1) {
    file.assign(data + 1, data + size);
  } else {
    ov_world::sample::FarRockFile f;
    f.side = data[1];
    f.origin = {-1024 * (data[0] >> 1), 512};
    std::vector<std::uint8_t> body(data + 2, data + size);
    body.resize(3 * std::size_t{data[1]} * data[1]);  // the tile's size, so that the decoding is reached
    f.body_size = static_cast<std::uint32_t>(3 * std::uint32_t{data[1]} * data[1]);
    f.stream = ov_platform::sample::deflate_raw(body);
    file = ov_world::sample::write_far_rock(f);
  }
  const auto read = ov_world::far_rock::read_far_rock(file);
  if (!read) return 0;
  const ov_world::far_rock::FarRockTile& t = *read;
  if (t.side > 4096 || t.heights.size() != t.side * t.side || t.kinds.size() != t.side * t.side ||
      t.steep.size() != 256) {
    std::abort();
  }
  for (std::int32_t i = -1; i <= 17; i += 3) (void)t.steep_at(i + t.origin[0] / 64, i + t.origin[1] / 64);
  if (t.side < 2) return 0;
  for (const double d : {-1e9, 0.0, 6.0, 1e9}) {
    (void)ov_world::far_rock::height_at(t, t.origin[0] + d, t.origin[1] + d);
    (void)ov_world::far_rock::class_at(t, t.origin[0] + d, t.origin[1] - d);
  }
  return 0;
}
