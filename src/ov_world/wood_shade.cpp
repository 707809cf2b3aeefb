#include "ov_world/wood_shade.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/internal/grid_bytes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace ov_world::wood_shade {

namespace {

constexpr std::size_t kHeaderBytes = 20;
constexpr std::uint16_t kVersion = 2;
// Room past the exact body size, so that a stream a little too long still inflates and is refused with the
// count of values it holds; a stream far longer (a bomb) stops in the inflater.
constexpr std::uint64_t kSlackBytes = 4096;

// The most bytes a body for `side` points a row may inflate to: 2 n² + 1 (an odd last byte is dropped) and
// the slack, saturated at the u64 range (no stream can reach it then, and the count check refuses it).
std::uint64_t inflate_limit(std::uint64_t side) {
  const std::optional<std::uint64_t> values = internal::grid_bytes(side, 2);
  std::uint64_t limit = 0;
  if (!values || __builtin_add_overflow(*values, 1 + kSlackBytes, &limit)) return std::numeric_limits<std::uint64_t>::max();
  return limit;
}

}  // namespace

std::expected<WoodShade, std::string> WoodShade::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "OVWS", 4) != 0) {
    return std::unexpected("not a wood shade file (no OVWS)");
  }
  const std::uint16_t version = ov_base::load_u16le(bytes.data() + 4);
  if (version != kVersion) return std::unexpected(fmt::format("wood shade file version {}; this reads 2", version));
  const std::uint16_t cell = ov_base::load_u16le(bytes.data() + 6);
  const float origin_x = ov_base::load_le<float>(bytes.data() + 8);
  const float origin_z = ov_base::load_le<float>(bytes.data() + 12);
  const std::uint64_t side = ov_base::load_u32le(bytes.data() + 16);
  const auto body = bytes.subspan(kHeaderBytes);

  // The values are inflated straight into their own list: one buffer, written once. Its size is the limit,
  // or less where the stream cannot produce that much, so a header that claims a huge side costs nothing.
  const std::uint64_t room = std::min(inflate_limit(side), ov_platform::inflate::most_output(body.size()));
  WoodShade out;
  out.values.resize(static_cast<std::size_t>(room / 2 + 1));
  const std::span<std::uint8_t> buffer(reinterpret_cast<std::uint8_t*>(out.values.data()),
                                       static_cast<std::size_t>(room));
  const auto produced = ov_platform::inflate::inflate_raw_into(body, buffer);
  if (!produced) return std::unexpected(fmt::format("inflate: {}", produced.error()));

  const std::uint64_t count = *produced / 2;
  if (count != side * side) return std::unexpected(fmt::format("{} values for {} x {} points", count, side, side));
  out.values.resize(static_cast<std::size_t>(count));
  if constexpr (std::endian::native == std::endian::big) {
    for (std::uint16_t& v : out.values) v = std::byteswap(v);
  }
  out.origin_x = origin_x;
  out.origin_z = origin_z;
  out.cell = std::max(cell, std::uint16_t{1});
  out.side = side;
  return out;
}

double WoodShade::sample(double x, double z) const {
  if (side == 0) return 0.0;
  const double last = static_cast<double>(side - 1);
  // max_num also sends a NaN coordinate to the first point.
  const double u = std::min(ov_base::max_num((x - origin_x) / cell, 0.0), last);
  const double v = std::min(ov_base::max_num((z - origin_z) / cell, 0.0), last);
  const auto i0 = ov_base::saturating_cast<std::uint64_t>(std::floor(u));
  const auto j0 = ov_base::saturating_cast<std::uint64_t>(std::floor(v));
  const std::uint64_t i1 = std::min(i0 + 1, side - 1);
  const std::uint64_t j1 = std::min(j0 + 1, side - 1);
  const auto g = [this](std::uint64_t i, std::uint64_t j) {
    return static_cast<double>(values[static_cast<std::size_t>(j * side + i)]) / 65535.0;
  };
  const double fu = u - static_cast<double>(i0);
  const double a = g(i0, j0) + fu * (g(i1, j0) - g(i0, j0));
  const double b = g(i0, j1) + fu * (g(i1, j1) - g(i0, j1));
  return a + (v - static_cast<double>(j0)) * (b - a);
}

}  // namespace ov_world::wood_shade
