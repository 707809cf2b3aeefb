/*
 * Turns climb requests and edge grids into bytes, and reads grids back. The decoder trusts none of
 * the sizes it reads: it checks them against each other and against the bytes left before it fills
 * a grid, and gives the first error as text.
 */
#include "ov_sim/systems/climb/edges_wire.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace ov_sim::systems::climb::edges {

ov_platform::LaneMessage encode_climb_request(const ClimbEdgesRequest& request) {
  if (request.chunk == nullptr) ov_base::fatal("climb-edges request without a chunk");
  ov_platform::LaneMessage message;
  // Attaching comes first because it gives the id that the bytes carry in place of the chunk.
  const std::uint32_t id = message.attach(request.chunk);
  ov_platform::wire::Writer w;
  w.write_u32(id);
  w.write_f64(request.step);
  message.bytes = w.take();
  return message;
}

std::vector<std::uint8_t> encode_edge_grid(const EdgeGrid& grid) {
  ov_platform::wire::Writer w;
  w.write_i32(grid.x0);
  w.write_i32(grid.z0);
  // A negative side would turn into a huge unsigned one, so it is written as 0.
  w.write_u32(grid.width > 0 ? static_cast<std::uint32_t>(grid.width) : 0);
  w.write_u32(grid.height > 0 ? static_cast<std::uint32_t>(grid.height) : 0);
  w.write_bytes(grid.cells);
  return w.take();
}

std::expected<EdgeGrid, std::string> decode_edge_grid(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader r(bytes);
  EdgeGrid grid;
  auto x0 = r.read_i32();
  if (!x0) return std::unexpected(std::move(x0.error()));
  auto z0 = r.read_i32();
  if (!z0) return std::unexpected(std::move(z0.error()));
  auto width = r.read_u32();
  if (!width) return std::unexpected(std::move(width.error()));
  auto height = r.read_u32();
  if (!height) return std::unexpected(std::move(height.error()));
  auto n = r.read_len();
  if (!n) return std::unexpected(std::move(n.error()));
  // Sides are unsigned in the bytes but signed in the grid; a larger one would turn negative in
  // the casts below.
  constexpr std::uint32_t kMostSide = std::numeric_limits<std::int32_t>::max();
  if (*width > kMostSide || *height > kMostSide) {
    return std::unexpected(fmt::format("grid of {} by {} past the cell range", *width, *height));
  }
  // Both sides are below 2^31, so their product fits in 64 bits.
  if (*n != static_cast<std::uint64_t>(*width) * *height) {
    return std::unexpected(fmt::format("{} cells for a {} by {} grid", *n, *width, *height));
  }
  auto cells = r.read_bytes(*n);
  if (!cells) return std::unexpected(std::move(cells.error()));
  // Bytes after the cells are an error too, so a message has to be used up exactly.
  if (!r.at_end()) return std::unexpected(fmt::format("{} bytes left over", r.remaining()));
  grid.x0 = *x0;
  grid.z0 = *z0;
  grid.width = static_cast<std::int32_t>(*width);
  grid.height = static_cast<std::int32_t>(*height);
  grid.cells = std::move(*cells);
  return grid;
}

}  // namespace ov_sim::systems::climb::edges
