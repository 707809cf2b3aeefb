// The wood shade reader refuses or accepts any bytes without stopping or inflating far past the grid its
// header claims, and a grid it accepts has side × side values and a cell of at least 1, and samples to 0..1
// everywhere. The first input byte picks the form of the rest: odd, a whole file as it is; even, a header of
// a small side (from the second byte) and cell (third byte) with the rest deflated behind it, so that the
// fuzzer reaches the count check and the sampler instead of stopping at the decompressor.
#include "ov_platform/sample/deflate.hpp"
#include "ov_world/wood_shade.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> wrapped(std::uint8_t side, std::uint8_t cell, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> file = {'O', 'V', 'W', 'S', 2, 0, cell, 0, 0, 0, 0x20, 0xC1, 0, 0, 0x80, 0x41,
                                    side, 0, 0, 0};  // origin (-10, 16)
  const std::vector<std::uint8_t> stream = ov_platform::sample::deflate_raw(body);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov_world::wood_shade::WoodShade;
  if (size < 3) return 0;
  std::vector<std::uint8_t> file;
  if (data[0] & 1) {
    file.assign(data + 1, data + size);
  } else {
    file = wrapped(data[1] % 48, data[2], std::span(data + 3, size - 3));
  }
  const auto shade = WoodShade::parse(file);
  if (!shade) {
    if (shade.error().empty()) std::abort();
    return 0;
  }
  if (shade->values.size() != shade->side * shade->side || !(shade->cell >= 1.0)) std::abort();
  const double far = shade->cell * static_cast<double>(shade->side);
  for (const double t : {-1.0, 0.0, 0.37, 0.5, 1.0, 2.0}) {
    const double v = shade->sample(shade->origin_x + t * far, shade->origin_z + (1.0 - t) * far);
    if (!(v >= 0.0 && v <= 1.0) && std::isfinite(shade->origin_x) && std::isfinite(shade->origin_z)) std::abort();
  }
  return 0;
}
