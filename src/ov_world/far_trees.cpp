/*
 * Turns the bytes of a far trees file into a `FarTrees`. The outer reader checks magic and
 * version, inflates what follows the header and passes the result to `read_body`, which walks it
 * once from front to back. Model names come before the tiles, and their count is needed to check
 * each tree. A failure at any stage returns only its text, so a caller gets either the whole layer
 * or nothing.
 */
#include "ov_world/far_trees.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/inflate.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_world::far_trees {
namespace {

constexpr std::size_t kTreesHeaderBytes = 6;
// model, variant, yaw, x, z, y, width scale, height scale: 2 + 1 + 1 + 5 × 2.
constexpr std::uint64_t kTreeBytes = 14;

// Unpacks one record; the caller guarantees that 14 bytes are readable at `t`. Positions are in
// 1/64 m, so a raw 640 is 10 m and the largest value, 65535, stays just below 1024. Heights are in
// steps of 5 cm above the tile's base, and a raw scale of 4096 means 1.
FarTree decode_tree(const std::uint8_t* t, float base) {
  FarTree tree;
  tree.model = ov_base::load_u16le(t);
  tree.variant = t[2];
  tree.yaw = static_cast<float>(t[3]) / 256.0f * 6.2831855f;
  tree.x = static_cast<float>(ov_base::load_u16le(t + 4)) / 64.0f;
  tree.z = static_cast<float>(ov_base::load_u16le(t + 6)) / 64.0f;
  tree.y = static_cast<float>(ov_base::load_u16le(t + 8)) / 20.0f + base;
  tree.width_scale = static_cast<float>(ov_base::load_u16le(t + 10)) / 4096.0f;
  tree.height_scale = static_cast<float>(ov_base::load_u16le(t + 12)) / 4096.0f;
  return tree;
}

std::expected<FarTrees, std::string> read_body(std::span<const std::uint8_t> body) {
  if (body.size() <= 1) return std::unexpected("far trees file cut short");
  ov_base::ByteCursor in(body, "far trees file cut short");
  FarTrees trees;
  OV_TRY(const std::uint16_t models, in.read<std::uint16_t>());
  // Every name takes at least its length byte.
  trees.model_names.reserve(std::min<std::uint64_t>(models, in.remaining()));
  for (std::uint16_t m = 0; m < models; ++m) {
    OV_TRY(const std::uint8_t length, in.read<std::uint8_t>());
    OV_TRY(const auto name, in.take(length));
    trees.model_names.push_back(ov_base::from_utf8_lossy(name));
  }
  OV_TRY(const std::uint32_t tile_count, in.read<std::uint32_t>());
  // Nothing is reserved for `tile_count`: a false count simply runs into the end of the body,
  // since even a tile without trees takes 16 bytes.
  for (std::uint32_t t = 0; t < tile_count; ++t) {
    OV_TRY(const std::int32_t tile_x, in.read<std::int32_t>());
    OV_TRY(const std::int32_t tile_z, in.read<std::int32_t>());
    OV_TRY(const std::uint32_t count, in.read<std::uint32_t>());
    OV_TRY(const float base, in.read<float>());
    // The whole run of trees is taken first, so a count the body cannot hold never reaches the allocator.
    OV_TRY(const auto run, in.take(kTreeBytes * count));
    // The bytes for `count` trees are known to exist by now, which bounds this reserve. The
    // product above is 64-bit, so even the largest count times 14 does not wrap.
    std::vector<FarTree> list;
    list.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
      const FarTree tree = decode_tree(run.data() + kTreeBytes * k, base);
      // Keeps `model` a valid index into `model_names`. With an empty name list, any tree at all
      // is refused.
      if (tree.model >= models) return std::unexpected(fmt::format("tree of model {}, {} models", tree.model, models));
      list.push_back(tree);
    }
    trees.tiles.insert_or_assign({tile_x, tile_z}, std::move(list));
  }
  // Bytes after the last tile are ignored: the format gives them no meaning.
  return trees;
}

}  // namespace

std::expected<FarTrees, std::string> read_far_trees(std::span<const std::uint8_t> file) {
  // The size test has to come first: it makes the four magic bytes, and the version at bytes 4 and
  // 5, readable.
  if (file.size() < kTreesHeaderBytes || file[0] != 'O' || file[1] != 'V' || file[2] != 'F' || file[3] != 'T') {
    return std::unexpected("not a far trees file (no OVFT)");
  }
  if (const std::uint16_t version = ov_base::load_u16le(file.data() + 4); version != 1) {
    return std::unexpected(fmt::format("far trees version {}; this engine reads 1", version));
  }
  // The header does not state the size of the body, so this cap is what limits the memory a small
  // file can claim.
  auto body = ov_platform::inflate::inflate_raw(file.subspan(kTreesHeaderBytes), kMaxFarTreesBody);
  if (!body) return std::unexpected("inflating: " + body.error());
  return read_body(*body);
}

}  // namespace ov_world::far_trees
