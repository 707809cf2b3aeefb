// This file defines `write_ktx2`, which builds KTX2 texture files for tests and fuzz seeds: the header, the
// level index and the levels, with every field open to breaking on purpose.
//
//   auto file = ov_app::sample::write_ktx2({.vk_format = 37, .width = 2, .height = 1, .levels = {{1, 2, 3, 4,
//                                            5, 6, 7, 8}}});
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::sample {

struct Ktx2File {
  std::uint32_t vk_format = 37;  // R8G8B8A8_UNORM
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth = 0;
  std::uint32_t layers = 0;
  std::uint32_t faces = 1;
  std::uint32_t scheme = 0;                           // supercompression
  std::vector<std::vector<std::uint8_t>> levels{};    // finest first
  std::optional<std::uint32_t> level_count{};         // else the number of levels
  std::optional<std::uint64_t> first_level_offset{};  // else where the first level lies
};

std::vector<std::uint8_t> write_ktx2(const Ktx2File& file);

}  // namespace ov_app::sample
