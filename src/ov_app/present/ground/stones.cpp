/*
 * Builds the stones standing in streams, from background jobs to drawn instances and the foam
 * around them. `update_stones` lists the nearby chunks, runs a job for each and keeps the results
 * in `built`. `sync_stones` then turns the cells near the focus into instance sets and notes in
 * `shown` what it queued. `sync_stone_foam` makes the foam mesh from `shown` and `built`, so it
 * has to run after `sync_stones` to match the same frame. `StoneState` carries everything between
 * these steps, and `foam_due` tells the last one that the drawn set has changed.
 */
#include "ov_app/present/ground/stones.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/frame/neighbours.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

namespace ov_app::stones {
namespace {

// The content of chunk c now, or null.
const ov_world::chunk_data::ChunkContent* content_at(const ov_world::streaming::ChunkIndex& index,
                                                     const StoneContents& contents, ov_world::ChunkCoord c) {
  const auto found = index.chunks.find(c);
  if (found == index.chunks.end()) return nullptr;
  const auto item = contents.get(found->second);
  if (!item) return nullptr;
  const ov_world::chunk_data::ChunkContent& content = std::get<1>(*item);
  // Content without an attachment counts as no content, so callers may use the attachment of
  // whatever is returned here.
  return content.attachment ? &content : nullptr;
}

// Waiting chunks are not looked at, since `recompute` empties that list before it asks.
bool tracked(const StoneState& state, ov_world::ChunkCoord c) {
  return state.built.contains(c) || std::any_of(state.running.begin(), state.running.end(),
                                                [&](const InFlightStone& r) { return r.coord == c; });
}

void take_results(StoneState& state, const ov_world::streaming::ChunkIndex& index, const StoneContents& contents) {
  for (auto& [ticket, result] : state.lane.collect(&run_stone_job)) {
    // Results are matched by ticket, as jobs need not finish in the order they were started.
    const auto found = std::find_if(state.running.begin(), state.running.end(),
                                    [&](const InFlightStone& r) { return r.ticket == ticket; });
    if (found == state.running.end()) continue;
    // Copied first, because the next step overwrites this slot with the last element to remove it
    // without shifting the rest.
    const InFlightStone record = *found;
    *found = state.running.back();
    state.running.pop_back();
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, record.coord);
    // The attachment pointer stands for the identity of the content: a result is kept only if the
    // chunk still holds the very content its job was given.
    if (now == nullptr || now->attachment != record.content) continue;
    state.built.insert_or_assign(record.coord, std::pair{std::move(result), now->attachment});
    state.dirty = true;
  }
}

// Drops outdated results and makes the waiting list anew. It runs on a change and not each frame,
// so the order of the list reflects where the focus was at that moment.
void recompute(StoneState& state, const ov_world::streaming::ChunkIndex& index, const StoneContents& contents,
               const ov_world::WorldPos& at, ov_world::ChunkCoord centre) {
  state.dirty = false;
  state.wanted_key = {index.generation, centre.i, centre.j};
  // A result goes when its chunk has lost or replaced its content. Distance plays no part, so
  // stones already built stay available when the focus moves away and comes back.
  std::erase_if(state.built, [&](const auto& entry) {
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, entry.first);
    return now == nullptr || now->attachment != entry.second.second;
  });
  state.waiting.clear();
  for (std::int32_t dj = -2; dj <= 2; ++dj) {
    for (std::int32_t di = -2; di <= 2; ++di) {
      // The gap counts the whole chunks lying between, so direct neighbours have 0 and a chunk two
      // steps away has 64 m. With the limit at 48 m, the centre chunk and its eight neighbours
      // remain.
      const double gx = std::max(std::abs(di) - 1, 0) * 64.0, gz = std::max(std::abs(dj) - 1, 0) * 64.0;
      if (std::hypot(gx, gz) > 48.0) continue;
      const ov_world::ChunkCoord c{centre.i + di, centre.j + dj};
      if (tracked(state, c) || content_at(index, contents, c) == nullptr) continue;
      state.waiting.push_back(c);
    }
  }
  const auto distance = [&](ov_world::ChunkCoord c) {
    // Measured to the middle of the chunk, 32 m in from its corner, and with the focus height
    // taken above y = 0.
    const double dx = at.x - (c.origin_x() + 32.0), dz = at.z - (c.origin_z() + 32.0);
    return std::sqrt(dx * dx + at.y * at.y + dz * dz);
  };
  if (state.waiting.size() >= 2) {
    // Farthest first, because `update_stones` takes chunks from the back and so starts with the
    // nearest. `strong_order` also ranks NaN, which keeps the comparison valid for the sort.
    std::stable_sort(state.waiting.begin(), state.waiting.end(), [&](ov_world::ChunkCoord a, ov_world::ChunkCoord b) {
      return std::strong_order(distance(a), distance(b)) > 0;
    });
  }
}

}  // namespace

// Works from the job alone and touches no world or state, so it can run on another thread while
// the play world moves on.
BuiltStones run_stone_job(const StoneJob& job) {
  ov_world::stream_stones::StoneInputs in;
  in.chunk = job.content->data<ov_world::chunk_data::ChunkData>();
  in.neighbours = job.neighbours;
  in.coord = job.coord;
  in.regions = job.regions ? job.regions->data<ov_world::regions::RegionMap>() : nullptr;
  in.is_tree = &neighbours::is_tree_kind;
  return ov_world::stream_stones::build_stream_stones(in);
}

void update_stones(ov_ecs::ResMut<StoneState> state_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                   ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                   ov_ecs::Res<ov_world::streaming::ChunkIndex> index_param, StoneFocus focus, StoneContents contents,
                   StoneChanged changed, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                   ov_ecs::ResMut<models::ModelRegistry> registry) {
  if (menus_only->value) return;
  StoneState& state = *state_param;
  // Requested once, and before the focus is looked up, so the model can load while there is no
  // focus yet.
  if (!state.model_requested) {
    state.model_requested = true;
    models::request_model(*registry, ov_assets::baked_model_path(kStoneModel).path);
  }
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  // Without a focus the frame ends here: finished jobs stay uncollected and nothing is added to
  // the settle counter.
  if (!at) return;
  const ov_world::streaming::ChunkIndex& index = *index_param;
  const ov_world::ChunkCoord centre = ov_world::ChunkCoord::containing(at->x, at->z);
  // Comes before the check below, since a result taken in sets `dirty` and should lead to a new
  // list in the same frame.
  take_results(state, index, contents);

  bool any_changed = false;
  changed.each([&](ov_ecs::Entity) { any_changed = true; });
  if (any_changed || state.dirty || !state.wanted_key ||
      *state.wanted_key != std::tuple{index.generation, centre.i, centre.j}) {
    recompute(state, index, contents, *at, centre);
  }

  // Until the regions are loaded no job starts, but the waiting chunks still count as pending
  // below.
  if (regions->loaded) {
    const unsigned processors = state.processors ? state.processors() : ov_platform::jobs::processors();
    const unsigned workers = ov_platform::jobs::workers_for(processors);
    // Two jobs per worker keep a next one at hand, while the rest stay in the list, where a new
    // focus can still reorder them.
    while (state.running.size() < 2ull * workers && !state.waiting.empty()) {
      const ov_world::ChunkCoord c = state.waiting.back();
      state.waiting.pop_back();
      const ov_world::chunk_data::ChunkContent* content = content_at(index, contents, c);
      // The list may come from an earlier frame, so the content is looked up again.
      if (content == nullptr) continue;
      StoneJob job{content->attachment, {}, c, regions->data};
      for (std::int32_t dj = -1; dj <= 1; ++dj) {
        for (std::int32_t di = -1; di <= 1; ++di) {
          const ov_world::ChunkCoord n{c.i + di, c.j + dj};
          // The chunk itself is among the nine. Neighbours without content are left out of the
          // map, so the builder has to cope with gaps.
          if (const auto* near = content_at(index, contents, n)) job.neighbours[n] = near->data();
        }
      }
      const std::uint64_t ticket = state.lane.spawn_on(state.start_job, std::move(job), &run_stone_job);
      state.running.push_back({c, ticket, content->attachment});
    }
  }
  // The sum is capped at the largest u32 so that it cannot wrap to a small number.
  pending->add(std::min<std::uint64_t>(state.running.size() + state.waiting.size(),
                                       std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace ov_app::stones

namespace ov_app::stones {
namespace {

// The 3 × 3 rotation of angle a about axis k (0 x, 1 y, 2 z), rows of columns.
using Mat3 = std::array<std::array<double, 3>, 3>;  // m[column][row]
// The other two axes follow k in cyclic order, and a positive angle turns u towards v. For k = 1
// these are z and x, so a quarter turn carries the z axis onto x.
Mat3 about(int k, double a) {
  const double c = std::cos(a), s = std::sin(a);
  Mat3 m{};
  const int u = (k + 1) % 3, v = (k + 2) % 3;
  m[k][k] = 1.0;
  m[u][u] = c;
  m[u][v] = s;
  m[v][u] = -s;
  m[v][v] = c;
  return m;
}
// The product a · b, in which b acts on a vector first and a second.
Mat3 times(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      for (int k = 0; k < 3; ++k) m[col][row] += a[k][row] * b[col][k];
    }
  }
  return m;
}

}  // namespace

// Gives nothing while the model's bounds are not available, so the caller can ask again in a later
// frame.
std::optional<std::vector<StonePart>> stone_parts(const models::ModelRegistry& registry) {
  const std::string path = ov_assets::baked_model_path(kStoneModel).path;
  const auto first = models::model_bounds(registry, path, 0);
  if (!first) return std::nullopt;
  std::vector<StonePart> parts(first->variant_count);
  for (std::uint64_t p = 0; p < parts.size(); ++p) {
    const auto bounds = models::model_bounds(registry, path, p);
    const auto part = models::model_variant(registry.entries, path, p);
    // A part that is not available keeps its place with `found` false, so the indices of the
    // others do not shift.
    if (!bounds || !part) continue;
    const models::PartBounds& b = bounds->bounds;
    // The widest horizontal reach from the model's origin. Dividing by it, and by the half height,
    // brings each part to radius 1 and half height 1: a reach of 2 gives a scale of 0.5. A flat or
    // empty extent keeps scale 1 to avoid dividing by zero.
    const float r = std::max({-b.min_x, b.max_x, b.max_z, -b.min_z});
    const float hy = (b.max_y - b.min_y) / 2.0f;
    StonePart& out = parts[p];
    out.found = true;
    out.slot = part->slot;
    out.part = part->part;
    out.scale = {r > 0.0f ? 1.0f / r : 1.0f, hy > 0.0f ? 1.0f / hy : 1.0f, r > 0.0f ? 1.0f / r : 1.0f};
    out.centre = (b.min_y + b.max_y) / 2.0f;
  }
  return parts;
}

// Packs a fixed top byte and the low 16 bits of each shifted coordinate: i = 0, j = -1 gives
// 0xF70000007FFF8000. Chunks 65536 apart on an axis share a key, so the two must not be shown
// together.
std::uint64_t stream_stone_key(std::int32_t i, std::int32_t j) {
  const auto low16 = [](std::int32_t v) { return static_cast<std::uint64_t>((static_cast<std::int64_t>(v) + 32768) & 0xFFFF); };
  return (std::uint64_t{0xF7} << 56) | (low16(j) << 16) | low16(i);
}

// Returns one bit per 16 m cell that holds stones and lies within 48 m of the focus, measured flat
// to the cell's nearest edge. Cells run along x first: cell 6 is column 2, row 1, so it starts 32
// m and 16 m in from the chunk's corner.
std::uint32_t near_stone_cells(const BuiltStones& built, std::int32_t i, std::int32_t j, double fx, double fz) {
  std::uint32_t mask = 0;
  for (std::uint32_t cell = 0; cell < 16; ++cell) {
    if (built.blocks[cell].empty()) continue;
    const double x0 = 64.0 * static_cast<double>(i) + 16.0 * static_cast<double>(cell % 4);
    const double z0 = 64.0 * static_cast<double>(j) + 16.0 * static_cast<double>(cell / 4);
    const double dx = std::max({0.0, x0 - fx, fx - x0 - 16.0});
    const double dz = std::max({0.0, z0 - fz, fz - z0 - 16.0});
    if (std::hypot(dx, dz) <= 48.0) mask |= 1u << cell;
  }
  return mask;
}

std::optional<ov_render::models::ModelInstance> stream_stone_instance(const ov_world::stream_stones::StoneRecord& stone,
                                                                      float extra, std::uint32_t n, std::int32_t i,
                                                                      std::int32_t j, std::span<const StonePart> parts) {
  const double v = stone.pick;
  // At least 1, so that the remainder is defined without parts; the bounds check further down then
  // returns nothing.
  const std::size_t count = std::max<std::size_t>(parts.size(), 1);
  const double slot = std::floor(7919.0 * v);
  // With pick 0.5 and four parts, floor(3959.5) = 3959 and 3959 % 4 = 3. The range test comes
  // before the cast, because casting NaN or a value too large for 64 bits is undefined; those take
  // part 0.
  const std::size_t pick =
      slot > 0.0 && slot < 1.8e19 ? static_cast<std::size_t>(static_cast<std::uint64_t>(slot) % count) : 0;
  if (pick >= parts.size() || !parts[pick].found) return std::nullopt;
  const StonePart& e = parts[pick];
  // The variation depends only on the stone's index in its cell and its pick, so a set queued
  // again shows the same stones. Changing the order within a cell would change their looks.
  const std::uint32_t k = (n * 668265261u) ^ (static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(v * 1e6)) * 2654435761u);
  const auto rnd = [k](std::uint32_t salt) { return ov_base::fmix32_unit(k ^ salt); };
  const double r1 = rnd(0x165667B1u), r2 = rnd(0x2CACCF62u), r3 = rnd(0x43033713u);
  // The aspect stretches x and shrinks z by the same factor, which leaves the footprint's area
  // alone. A draw of 0.5 gives an aspect of 1 and, further down, no tilt.
  const double aspect = 0.8 + 0.4 * r3;
  const double s = 1.12 * stone.size;
  // The stone reaches from 0.15 below the ground to its height above the water. With ground 1,
  // water 2 and height 0.5 it spans 0.85 to 2.5, so hs is 0.825 and cy is 1.675.
  const double bottom = stone.ground - 0.15;
  const double top = stone.water + stone.height;
  const double hs = (top - bottom) / 2.0;
  const double cy = bottom + hs;
  const double t1 = (r1 - 0.5) * 0.5, t2 = (r2 - 0.5) * 0.5;
  // Read from the right: a small tilt about x, then the turn about y, then a small tilt about z.
  const Mat3 q = times(times(about(2, t2), about(1, -2.0 * std::numbers::pi * v)), about(0, t1));
  const double scale[3] = {aspect * s * e.scale[0], hs * e.scale[1], s / aspect * e.scale[2]};
  ov_render::models::ModelInstance inst;
  // Multiplying whole columns applies the scale before the rotation, so the stone is stretched
  // along its own axes.
  for (int c = 0; c < 3; ++c) {
    inst.transform[c] = {static_cast<float>(q[c][0] * scale[c]), static_cast<float>(q[c][1] * scale[c]),
                         static_cast<float>(q[c][2] * scale[c]), 0.0f};
  }
  // translate(x, cy, z) · R · S · translate(0, −centre, 0): the lift along the scaled up column.
  const double lift = static_cast<double>(e.centre) * scale[1];
  // The position is relative to the chunk's corner in x and z but absolute in y; the offset given
  // to `queue_set` supplies the rest. Subtracting in double first keeps precision far from the
  // world's origin.
  inst.transform[3] = {static_cast<float>(stone.x - 64.0 * static_cast<double>(i) - lift * q[1][0]),
                       static_cast<float>(cy - lift * q[1][1]),
                       static_cast<float>(stone.z - 64.0 * static_cast<double>(j) - lift * q[1][2]), 1.0f};
  inst.outdoor_share = 1.0f;
  inst.cave_glow = 0.0f;
  inst.model_slot = e.slot;
  const double seed = v * 4294967295.0;
  // Both ends are handled before the cast, and the negated test also sends NaN to 0.
  inst.seed = !(seed > 0.0) ? 0u : seed >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(seed);
  // The first value is the water level measured from the instance's own origin, so it must be set
  // after the translation.
  inst.tint = {static_cast<float>(stone.water - static_cast<double>(inst.transform[3][1])), static_cast<float>(v), extra};
  inst.flicker_amount = 0.0f;
  inst.part = e.part;
  inst.kit_surface = 0;
  return inst;
}

void sync_stones(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups) {
  if (groups == nullptr) return;
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  if (!focus) return;
  StoneState& state = play_world.resource_mut<StoneState>();
  // Fetched once and then kept; until the model gives its parts, no stones are queued.
  if (state.parts.empty()) {
    auto parts = stone_parts(play_world.resource<models::ModelRegistry>());
    if (!parts || parts->empty()) return;
    state.parts = std::move(*parts);
  }
  const ov_world::origin::RenderOrigin origin = game::resource_render_origin(play_world);
  state.seen.clear();
  std::vector<ov_render::models::ModelInstance> instances;
  for (const auto& [coord, entry] : state.built) {
    const BuiltStones& built = entry.first;
    const std::uint32_t mask = near_stone_cells(built, coord.i, coord.j, focus->x, focus->z);
    if (mask == 0) continue;
    // Marked before the unchanged check, or the clean-up at the end would remove chunks that
    // merely need no update.
    state.seen.insert(coord);
    const auto shown = state.shown.find(coord);
    // A set is queued again when other cells come into reach or when the render origin has moved,
    // since its offset is relative to that origin.
    if (shown != state.shown.end() && shown->second == std::pair{mask, origin.moves}) continue;
    instances.clear();
    for (std::uint32_t cell = 0; cell < 16; ++cell) {
      if ((mask & (1u << cell)) == 0) continue;
      const auto& stones = built.blocks[cell];
      const auto& extras = built.tree_weights[cell];
      for (std::uint32_t n = 0; n < stones.size(); ++n) {
        // Stones past the end of the weight list get 0.
        const float extra = n < extras.size() ? extras[n] : 0.0f;
        if (auto inst = stream_stone_instance(stones[n], extra, n, coord.i, coord.j, state.parts)) instances.push_back(*inst);
      }
    }
    const ov_render::Vec3 offset{static_cast<float>(64.0 * static_cast<double>(coord.i) - origin.origin[0]),
                                 static_cast<float>(-origin.origin[1]),
                                 static_cast<float>(64.0 * static_cast<double>(coord.j) - origin.origin[2])};
    ov_render::models::queue_set(*groups, stream_stone_key(coord.i, coord.j), offset, instances, 0);
    state.shown[coord] = {mask, origin.moves};
    state.foam_due = true;
  }
  // Takes down each chunk that is out of reach or no longer built. The predicate also queues the
  // removal, so list and drawn groups change together.
  std::erase_if(state.shown, [&](const auto& entry) {
    if (state.seen.contains(entry.first)) return false;
    ov_render::models::queue_remove(*groups, stream_stone_key(entry.first.i, entry.first.j));
    state.foam_due = true;
    return true;
  });
}

// Treats the stone as an ellipsoid and takes its width at the water line, as a share of the foam
// quad's unit 2.6 * size. With ground 1, water 2 and height 0.5, t is about 0.39 and cut 0.92,
// which gives about 0.37. The size cancels out as long as it is positive.
float stone_collar_radius(const ov_world::stream_stones::StoneRecord& stone) {
  const double bottom = stone.ground - 0.15;
  const double top = stone.water + stone.height;
  const double hs = (top - bottom) / 2.0;
  const double cy = bottom + hs;
  const double t = hs > 0.0 ? (stone.water - cy) / hs : 1.0;
  // The floor of 0.05 keeps a narrow collar where the water line is at or beyond the stone's tip.
  const double cut = std::sqrt(std::max(1.0 - t * t, 0.05));
  const double q = 2.6 * stone.size;
  return q > 0.0 ? static_cast<float>(1.05 * stone.size * cut / q) : 0.0f;
}

StoneFoam stone_foam_mesh(const StoneState& state, const std::array<double, 3>& origin) {
  StoneFoam foam;
  for (const auto& [coord, shown] : state.shown) {
    const auto found = state.built.find(coord);
    // A chunk can still be listed as shown after its result was dropped.
    if (found == state.built.end()) continue;
    const BuiltStones& built = found->second.first;
    for (std::uint32_t cell = 0; cell < 16; ++cell) {
      if ((shown.first & (1u << cell)) == 0) continue;
      for (const ov_world::stream_stones::StoneRecord& stone : built.blocks[cell]) {
        const double q = 2.6 * stone.size;
        const double dx = std::cos(stone.yaw), dz = std::sin(stone.yaw);
        const double cx = stone.x, cy = stone.water + 0.012, cz = stone.z;
        const float r = stone_collar_radius(stone);
        const ov_render::Vec4 mid{static_cast<float>(cx - origin[0]), static_cast<float>(cy - origin[1]),
                                  static_cast<float>(cz - origin[2]), 0.0f};
        const auto first = static_cast<std::uint32_t>(foam.vertices.size());
        // In units of q, the quad reaches 1 back, 2 ahead along the flow and 1 to each side: a
        // stone of size 1 gets a quad 7.8 m long and 5.2 m wide.
        constexpr std::array<std::array<double, 2>, 4> kCorners{{{-1.0, -1.0}, {2.0, -1.0}, {2.0, 1.0}, {-1.0, 1.0}}};
        for (const auto& [a, b] : kCorners) {
          // a along the flow (dx, dz), b across it (−dz, dx).
          const double x = cx + q * (a * dx - b * dz);
          const double z = cz + q * (a * dz + b * dx);
          ov_render::falls::FallVertex v;
          v.pos = {static_cast<float>(x - origin[0]), mid[1], static_cast<float>(z - origin[2]), 0.0f};
          v.fall = {static_cast<float>(a), static_cast<float>(b), r, 3.0f};
          v.wide = {static_cast<float>(stone.flow), static_cast<float>(stone.pick), 0.0f, 0.0f};
          v.mid = mid;
          foam.vertices.push_back(v);
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2, offset by the vertices
        // already in the mesh.
        for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) foam.indices.push_back(first + k);
      }
    }
  }
  return foam;
}

namespace {

// The collars' mesh made and handed in with their colour. Kept out of line: a steady frame runs only the check.
[[gnu::noinline, gnu::cold]] void hand_in_foam(ov_ecs::World& play_world, StoneState& state,
                                               ov_render::falls::FoamHandOver& foam_hand,
                                               ov_render::falls::FoamRecord record) {
  // Vertices are relative to the render origin. When that moves, `sync_stones` queues its sets
  // again and sets `foam_due`, which brings the mesh back here. With no stones shown, an empty
  // mesh is handed in and replaces the old one.
  StoneFoam foam = stone_foam_mesh(state, game::resource_render_origin(play_world).origin);
  record.mesh_built = true;
  record.vertices = std::move(foam.vertices);
  record.indices = std::move(foam.indices);
  foam_hand.record = std::move(record);
  state.foam_due = false;
}

}  // namespace

void sync_stone_foam(ov_ecs::World& play_world, ov_render::falls::FoamHandOver& foam_hand) {
  StoneState* state = play_world.get_resource_mut<StoneState>();
  if (state == nullptr) return;
  const ov_render::Vec3 colour = foam_hand.foam_colour;
  const ov_render::falls::FoamRecord record{.colour = {colour[0], colour[1], colour[2], 0.0f}};
  if (!state->foam_due) {
    // The colour is passed on each time, so it can change without the mesh being rebuilt.
    foam_hand.record = record;
    return;
  }
  hand_in_foam(play_world, *state, foam_hand, record);
}

}  // namespace ov_app::stones
