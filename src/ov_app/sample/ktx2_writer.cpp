/*
 * Builds the KTX2 bytes front to back, working out the level offsets from the sizes before any
 * level data is appended; integers go out lowest byte first whatever the host's byte order.
 */
#include "ov_app/sample/ktx2_writer.hpp"

namespace ov_app::sample {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put_u32(out, static_cast<std::uint32_t>(v));
  put_u32(out, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

std::vector<std::uint8_t> write_ktx2(const Ktx2File& file) {
  std::vector<std::uint8_t> out{0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'};
  put_u32(out, file.vk_format);
  put_u32(out, 1);  // type size
  put_u32(out, file.width);
  put_u32(out, file.height);
  put_u32(out, file.depth);
  put_u32(out, file.layers);
  put_u32(out, file.faces);
  // The override changes this number alone: the index and data still follow `levels`.
  put_u32(out, file.level_count.value_or(static_cast<std::uint32_t>(file.levels.size())));
  put_u32(out, file.scheme);
  for (int k = 0; k < 4; ++k) put_u32(out, 0);  // no data format descriptor or key/value data
  put_u64(out, 0);
  put_u64(out, 0);
  // The identifier's 12 bytes, thirteen 32-bit and two 64-bit fields make 80, and each index entry
  // takes 24, so with two levels the data starts at 128.
  std::uint64_t at = 80 + 24 * file.levels.size();
  for (std::size_t level = 0; level < file.levels.size(); ++level) {
    put_u64(out, level == 0 && file.first_level_offset ? *file.first_level_offset : at);
    put_u64(out, file.levels[level].size());
    put_u64(out, file.levels[level].size());
    at += file.levels[level].size();
  }
  for (const auto& level : file.levels) out.insert(out.end(), level.begin(), level.end());
  return out;
}

}  // namespace ov_app::sample
