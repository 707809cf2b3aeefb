/*
 * Loads the far scenery files step by step and keeps their progress in `FarMap`. The coarse grid
 * comes first because the layout of the fine tiles is derived from it; the beyond file and the
 * fine tiles near the focus follow. Each slot remembers the number of its request, and replies are
 * matched by that number on a later run. `far_pending` mirrors the loader's decisions without
 * changing anything, so the two must be kept in step.
 */
#include "ov_world/far_files.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

namespace ov_world::far {
namespace {

using ov_base::LogLevel;
using ov_platform::assets::AssetError;
using ov_platform::assets::AssetReply;

constexpr std::string_view kTarget = "ov_world::far";
constexpr std::string_view kCoarsePath = "far/coarse.bin";
constexpr std::string_view kBeyondPath = "far/beyond.bin";
constexpr std::string_view kHint =
    "(the far scenery comes from the offline tools: export the world's terrain, then bake the far tiles)";
constexpr std::size_t kFarHeaderBytes = 44;  // a far terrain image's header, its body size at byte 40

// C++ division rounds towards zero, so a quotient with a remainder and differing signs is lowered
// by one: -5 / 4 gives -1, and the floor is -2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// A negative count, from a coarse grid too small to hold any fine tile, becomes 0.
std::int32_t count_of(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

// The reply's result as a tile state, with its log line when it failed.
TileState tile_result(const AssetReply& reply) {
  // A failure ends as Missing rather than going back to Unrequested, so the loader does not ask
  // for a broken or absent file again on the next frame.
  if (!reply.result) {
    if (reply.result.error().kind == AssetError::Kind::NotFound) {
      ov_base::log(LogLevel::Warn, kTarget, "{}: not found {}", reply.path, kHint);
    } else {
      ov_base::log(LogLevel::Error, kTarget, "{}: {}", reply.path, ov_platform::assets::to_string(reply.result.error()));
    }
    return {TileState::Missing{}};
  }
  auto map = read_far_terrain(*reply.result);
  if (!map) {
    ov_base::log(LogLevel::Error, kTarget, "{}: {}", reply.path, map.error());
    return {TileState::Missing{}};
  }
  // The grid is shared as const, so holders of the pointer can read it without copying the planes.
  return {TileState::Loaded{std::make_shared<const FarTerrain>(std::move(*map))}};
}

SharedBeyond beyond_result(const AssetReply& reply) {
  // A failed read yields an empty list instead of a missing state. The slot thus always ends as
  // Loaded, which is what `far_pending` waits for.
  if (!reply.result) {
    ov_base::log(LogLevel::Warn, kTarget, "{}: {} {}", kBeyondPath, ov_platform::assets::to_string(reply.result.error()),
                 kHint);
    return std::make_shared<const std::vector<FarTerrain>>();
  }
  auto list = read_beyond(*reply.result);
  if (!list) {
    ov_base::log(LogLevel::Error, kTarget, "{}: {}", kBeyondPath, list.error());
    return std::make_shared<const std::vector<FarTerrain>>();
  }
  return std::make_shared<const std::vector<FarTerrain>>(std::move(*list));
}

// True only while the slot waits for this very request. A slot already filled, or asked again
// under a new number, does not take an older reply.
template <class Shared>
bool asked_with(const FarFileState<Shared>& slot, std::uint64_t number) {
  const auto* asked = std::get_if<typename FarFileState<Shared>::Requested>(&slot.state);
  return asked != nullptr && asked->number == number;
}

// Files one reply; returns whether it changed the map.
bool take_reply(FarMap& map, const AssetReply& reply) {
  if (asked_with(map.beyond, reply.number)) {
    map.beyond.state = FarFileState<SharedBeyond>::Loaded{beyond_result(reply)};
    return true;
  }
  if (asked_with(map.coarse, reply.number)) {
    map.coarse = tile_result(reply);
    // The size is logged only for a grid that decoded; `tile_result` has already logged a failure.
    if (const auto* loaded = std::get_if<TileState::Loaded>(&map.coarse.state)) {
      ov_base::log(LogLevel::Info, kTarget, "far terrain: {} x {} points at {} m", loaded->value->columns,
                   loaded->value->rows, loaded->value->spacing);
    }
    return true;
  }
  const auto at = std::ranges::find_if(map.fine, [&](const auto& entry) { return asked_with(entry.second, reply.number); });
  // A tile dropped while its read was out: the reply is passed over.
  if (at == map.fine.end()) return false;
  at->second = tile_result(reply);
  return true;
}

// The pointer is borrowed from the map and lasts only while the coarse slot keeps its grid.
const FarTerrain* loaded_coarse(const FarMap& map) {
  const auto* loaded = std::get_if<TileState::Loaded>(&map.coarse.state);
  return loaded != nullptr ? loaded->value.get() : nullptr;
}

}  // namespace

// Derives the fine tile layout from the coarse grid, which surrounds it by the same margin on
// opposite sides. A coarse grid 10 tiles wide whose fine corner lies 2 tiles in has a margin of 2
// and 10 - 2 × 2 = 6 columns.
FarGrid far_grid(const FarTerrain& coarse) {
  const std::int64_t ax = coarse.origin[0], az = coarse.origin[1];
  const std::int64_t bx = coarse.fine_origin[0], bz = coarse.fine_origin[1];
  const std::int64_t s = coarse.spacing;
  // Sample counts come from u32 fields, so (w − 1) × s stays far inside 64 bits.
  const auto span = [s](std::uint64_t n) { return n == 0 ? std::int64_t{-1} * s : (static_cast<std::int64_t>(n) - 1) * s; };
  FarGrid grid;
  grid.origin_x = coarse.fine_origin[0];
  grid.origin_z = coarse.fine_origin[1];
  // The smaller of the two insets is used, rounded down, so the margin never claims more whole
  // tiles than either axis has.
  grid.margin = static_cast<std::int32_t>(std::clamp<std::int64_t>(floor_div(std::min(bx - ax, bz - az), kFineTileSize),
                                                                   std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max()));
  // The width is measured between points, not counted in them: 5 points 256 m apart span 1024 m.
  // Rounding down leaves out a tile that is only partly covered.
  grid.columns = count_of(floor_div(span(coarse.columns) - 2 * (bx - ax), kFineTileSize));
  grid.rows = count_of(floor_div(span(coarse.rows) - 2 * (bz - az), kFineTileSize));
  return grid;
}

// Reads a container of far terrain images: an 8-byte header with the count at byte 6, then for
// each image a u32 length and its bytes. One unreadable image fails the whole file, and a count of
// 0 gives an empty list.
std::expected<std::vector<FarTerrain>, std::string> read_beyond(std::span<const std::uint8_t> file) {
  if (file.size() < 8 || file[0] != 'O' || file[1] != 'V' || file[2] != 'F' || file[3] != 'B') {
    return std::unexpected("not a beyond file (no OVFB)");
  }
  if (const std::uint16_t version = ov_base::load_u16le(file.data() + 4); version != 1) {
    return std::unexpected(fmt::format("beyond file version {}; this engine reads 1", version));
  }
  const std::uint16_t count = ov_base::load_u16le(file.data() + 6);
  // The entries are walked once before any map is inflated, so that a file whose maps together pass the cap
  // costs no inflating at all.
  std::vector<std::span<const std::uint8_t>> images;
  // Sums the inflated sizes the images declare at byte 40 of their headers. At most 65535 u32
  // values are added, so 64 bits cannot overflow.
  std::uint64_t bodies = 0;
  std::size_t at = 8;
  // `at` never passes the end of the file, because each step is checked against the remaining
  // bytes first; the unsigned subtractions here therefore cannot wrap.
  while (images.size() < count && file.size() - at >= 4) {
    const std::uint32_t length = ov_base::load_u32le(file.data() + at);
    at += 4;
    if (file.size() - at < length) break;
    images.push_back(file.subspan(at, length));
    at += length;
    // An image too short for a header has no size to add; `read_far_terrain` refuses it below.
    if (length >= kFarHeaderBytes) bodies += ov_base::load_u32le(images.back().data() + 40);
  }
  // The cap is tested before completeness, so a file that is both too large and cut short reports
  // its size.
  if (bodies > kMaxBeyondBodies) return std::unexpected(fmt::format("beyond file larger than {} bytes", kMaxBeyondBodies));
  if (images.size() < count) return std::unexpected("beyond file cut short");
  std::vector<FarTerrain> maps;
  maps.reserve(images.size());
  for (const std::span<const std::uint8_t> image : images) {
    auto map = read_far_terrain(image);
    if (!map) return std::unexpected(std::move(map.error()));
    maps.push_back(std::move(*map));
  }
  return maps;
}

// Column first, then row: tile (3, 12) is "far/fine/3_12.bin".
std::string fine_tile_path(FineCoord tile) { return fmt::format("far/fine/{}_{}.bin", tile.first, tile.second); }

// Runs one round of loading: files the replies, then asks for what is needed next. The order
// matters, since a coarse grid filed here already lets the same run ask for the beyond file and
// the fine tiles.
void load_far_files(ov_ecs::ResMut<FarAssets> assets, ov_ecs::ResMut<FarMap> map_param, ov_ecs::Res<FarConfig> config,
                    ov_ecs::Res<MenusOnly> menus_only, settle::FocusPositions focus) {
  // A frame without replies and without work marks nothing changed.
  std::vector<AssetReply> replies = assets.bypass_change_detection().assets.collect();
  for (const AssetReply& reply : replies) {
    // Mutable access is taken inside the loop, so a frame without replies does not touch the map
    // through it.
    FarMap& map = *map_param;
    if (take_reply(map, reply)) ++map.revision;
  }
  const FarMap& seen = map_param.read();
  if (std::holds_alternative<TileState::Unrequested>(seen.coarse.state)) {
    // The menu state holds back only this first request; once the coarse file has been asked for,
    // loading goes on regardless.
    if (menus_only->value) return;
    map_param->coarse.state = TileState::Requested{assets.bypass_change_detection().assets.request(kCoarsePath)};
    return;
  }
  const FarTerrain* coarse = loaded_coarse(seen);
  // Covers both a read still under way and a coarse file that failed. In the second case nothing
  // else is ever asked for, as no layout exists.
  if (coarse == nullptr) return;
  // Needs no focus position, so it is sent even when there is none yet.
  if (std::holds_alternative<FarFileState<SharedBeyond>::Unrequested>(seen.beyond.state)) {
    map_param->beyond.state =
        FarFileState<SharedBeyond>::Requested{assets.bypass_change_detection().assets.request(kBeyondPath)};
  }
  const auto one = focus.single();
  if (!one) return;
  const WorldPos& pos = std::get<0>(*one);
  const FarGrid grid = far_grid(*coarse);
  // Looks through the read-only view first, so the map is only opened for change when a tile is
  // really too far. The negated comparison also counts a NaN distance as far.
  const bool any_far = std::ranges::any_of(seen.fine, [&](const auto& entry) {
    return !(config->fine_drop_distance >= fine_tile_distance(pos.x, pos.z, grid.origin_x, grid.origin_z, entry.first));
  });
  if (any_far && map_param->drop_far_fine(pos.x, pos.z, grid.origin_x, grid.origin_z, *config)) ++map_param->revision;
  // Counted after the drop, so a dropped tile whose read is still out no longer takes up a place.
  std::uint64_t asked = static_cast<std::uint64_t>(std::ranges::count_if(
      map_param.read().fine, [](const auto& entry) { return std::holds_alternative<TileState::Requested>(entry.second.state); }));
  if (asked >= config->fine_max_pending) return;
  // The tiles come nearest first, so the free places go to the closest ones: with a limit of 4 and
  // 3 reads out, only the nearest tile not in the map is asked for.
  for (const auto& [c, r] : far_tile_helper(grid.tiles(), pos.x, pos.z, config->fine_load_distance)) {
    if (asked >= config->fine_max_pending) break;
    const FineCoord tile{c, r};
    // An entry in any state counts, including Missing, so a failed tile is not retried while it
    // stays in the map.
    if (map_param.read().fine.contains(tile)) continue;
    const std::uint64_t number = assets.bypass_change_detection().assets.request(fine_tile_path(tile));
    map_param->insert_fine(tile, TileState{TileState::Requested{number}});
    ++asked;
  }
}

// Counts the files still to come for this focus. The coarse file counts as 1 because the number of
// tiles is unknown before it loads, so the total can rise: 9 missing tiles plus the beyond file
// make 10.
std::uint64_t far_pending(const FarMap& map, const FarConfig& config, bool menus_only, const WorldPos* focus) {
  if (std::holds_alternative<TileState::Unrequested>(map.coarse.state)) return menus_only ? 0 : 1;
  if (std::holds_alternative<TileState::Requested>(map.coarse.state)) return 1;
  const FarTerrain* coarse = loaded_coarse(map);
  // After a failed coarse read the loader asks for nothing more, so a count above 0 would never go
  // down.
  if (coarse == nullptr) return 0;
  std::uint64_t n = std::holds_alternative<FarFileState<SharedBeyond>::Loaded>(map.beyond.state) ? 0 : 1;
  if (focus == nullptr) return n;
  const FarGrid grid = far_grid(*coarse);
  for (const auto& [c, r] : far_tile_helper(grid.tiles(), focus->x, focus->z, config.fine_load_distance)) {
    const auto at = map.fine.find({c, r});
    // Tiles not yet asked for count too, even those waiting for a free place under
    // `fine_max_pending`. Loaded and Missing tiles are both finished.
    if (at == map.fine.end() || std::holds_alternative<TileState::Requested>(at->second.state)) ++n;
  }
  return n;
}

void count_far_pending(ov_ecs::Res<FarMap> map, ov_ecs::Res<FarConfig> config, ov_ecs::Res<MenusOnly> menus_only,
                       ov_ecs::Res<settle::Pending> pending, settle::FocusPositions focus) {
  const auto one = focus.single();
  // Adds to a total instead of setting it. Without a focus position the null pointer leaves the
  // fine tiles out of the count.
  pending->add(far_pending(*map, *config, menus_only->value, one ? &std::get<0>(*one) : nullptr));
}

}  // namespace ov_world::far
