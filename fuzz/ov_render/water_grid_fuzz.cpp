// Any grid goes through the water grid builder (NaN and infinite heights and steps, huge sides, lists too
// short or too long) without reading past its lists or stopping: the result is none, or a mesh of at most
// 65,531 vertices whose six indices a quad all name a vertex.
#include "ov_base/testing/fuzz_input.hpp"
#include "ov_render/passes/water/water.hpp"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_base::testing::FuzzInput in(std::span(data, size));
  ov_render::water::WaterGridInput grid;
  const auto shape = in.next<std::uint8_t>();
  // Mostly small sides that build; now and then a huge one, which must be refused before any list is read.
  grid.side = (shape & 0x80) != 0 ? in.next<std::uint64_t>() : in.next<std::uint8_t>() % 48;
  grid.step = in.next<float>();
  const std::uint64_t points = grid.side < 48 ? grid.side * grid.side : 4;
  // Bits 0..3 make a list one short or one long.
  const auto length = [&](int bit) -> std::uint64_t {
    if ((shape >> bit & 1) == 0) return points;
    if ((shape & 0x40) != 0) return points + 1;
    return points == 0 ? 0 : points - 1;
  };
  const auto wet_share = in.next<std::uint8_t>();
  for (std::uint64_t i = 0; i < length(0); ++i) {
    const auto kind = in.next<std::uint8_t>();
    grid.surface.push_back(kind < wet_share ? in.next<float>() : std::numeric_limits<float>::quiet_NaN());
  }
  for (std::uint64_t i = 0; i < length(1); ++i) grid.ground.push_back(in.next<float>());
  if ((shape & 0x04) != 0) {
    for (std::uint64_t i = 0; i < length(2); ++i) grid.filled.push_back(in.next<float>());
  }
  if ((shape & 0x08) != 0) {
    for (std::uint64_t i = 0; i < length(3); ++i) grid.slopes.push_back({in.next<float>(), in.next<float>()});
  }
  const std::uint32_t extras = in.next<std::uint16_t>() % 64u;
  for (std::uint32_t i = 0; i < extras; ++i) {
    grid.flows.push_back({in.next<float>(), in.next<float>()});
    grid.along.push_back(in.next<float>());
    grid.beds.push_back(in.next<std::uint8_t>());
  }
  const auto mesh = ov_render::water::build_grid(grid);
  if (!mesh) return 0;
  if (mesh->vertices.size() > ov_render::water::kMaxVertices) std::abort();
  if (mesh->indices.empty() || mesh->indices.size() % 6 != 0) std::abort();
  for (const std::uint16_t index : mesh->indices) {
    if (index >= mesh->vertices.size()) std::abort();
  }
  return 0;
}
