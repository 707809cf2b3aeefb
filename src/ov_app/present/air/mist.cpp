/*
 * Places mist spots on loaded chunks and turns them, with the air and the clock, into the banks
 * and sprites handed to the weather renderer. `update_mist` starts jobs that place spots one chunk
 * at a time, collects their results on a later update and merges them into `MistState::spots`.
 * `sync_mist` picks banks from those spots near the focus and computes sprites from hashes of
 * place, time and seed, so sprites carry no state between frames. Jobs share only `MistResults`,
 * under its lock. Generation counters and chunk attachments tell when a stored result is out of
 * date.
 */
#include "ov_app/present/air/mist.hpp"

#include "ov_app/frame/neighbours.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <numbers>

namespace ov_app::mist {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;

// A 64 m chunk has 65 vertices a side, so its last row and column lie on the border. Grids are
// stored row by row along x, with z choosing the row.
constexpr std::size_t kGrid = 65;
constexpr std::size_t kCells = kGrid * kGrid;

// The three kinds of spot: radius, spacing and cave-mouth clearance.
struct Kind {
  float radius;
  double spacing;
  double clearance;
  std::uint8_t on_water;
  std::uint8_t wide;
};
// Every spacing is less than twice its radius, so neighbouring spots of one kind can overlap into
// a continuous bank. Every clearance is the radius plus 8 m, which keeps the rim itself away from
// a cave mouth.
constexpr Kind kWide{16.0f, 24.0, 24.0, 1, 1};
constexpr Kind kWater{9.0f, 14.0, 17.0, 1, 0};
constexpr Kind kHollow{11.0f, 16.0, 19.0, 0, 0};

// A world point inside the block: the content holding it and the point in its chunk's metres.
struct Sample {
  const ChunkData* data;
  double lx, lz;
};

// The nine chunks are stored row by row with the centre at 4: the chunk one step along x has di =
// 1 and dj = 0, giving index 2 + 3 = 5. The differences are taken in 64 bits so that far-apart
// chunk numbers cannot overflow. The returned data pointer is borrowed from `around` and must not
// outlive it.
std::optional<Sample> sample_at(const Around& around, ChunkCoord centre, double x, double z) {
  const ChunkCoord c = ChunkCoord::containing(x, z);
  const std::int64_t di = std::int64_t{c.i} - centre.i;
  const std::int64_t dj = std::int64_t{c.j} - centre.j;
  if (di < -1 || di > 1 || dj < -1 || dj > 1) return std::nullopt;
  const auto& data = around[static_cast<std::size_t>((di + 1) + 3 * (dj + 1))];
  if (!data) return std::nullopt;
  return Sample{data.get(), x - c.origin_x(), z - c.origin_z()};
}

// Has to hold before a grid reaches `bilinear` or is indexed by `vertex_of`, as neither checks the
// grid's length.
bool whole(const std::vector<float>& grid) { return grid.size() == kCells; }

double bilinear(const std::vector<float>& grid, double lx, double lz) {
  const double x = std::clamp(lx, 0.0, 64.0);
  const double z = std::clamp(lz, 0.0, 64.0);
  // The cell stops at 63 so that its far corner, cell + 1, is still a vertex. At x = 64 this gives
  // cell 63 with fraction 1, which is exactly vertex 64.
  const double cx = std::min(std::floor(x), 63.0);
  const double cz = std::min(std::floor(z), 63.0);
  const double fx = x - cx;
  const double fz = z - cz;
  const auto at = [&](double vx, double vz) {
    return static_cast<double>(grid[static_cast<std::size_t>(vz) * kGrid + static_cast<std::size_t>(vx)]);
  };
  const double low = at(cx, cz) + (at(cx + 1, cz) - at(cx, cz)) * fx;
  const double high = at(cx, cz + 1) + (at(cx + 1, cz + 1) - at(cx, cz + 1)) * fx;
  return low + (high - low) * fz;
}

// Takes the lower corner of the cell, not the nearest vertex: lx = 10.9, lz = 2.5 gives 2 * 65 +
// 10 = 140. The cap at 64 keeps the largest index at 4224, the last entry of a whole grid.
std::size_t vertex_of(double lx, double lz) {
  const auto v = [](double l) { return static_cast<std::size_t>(std::min(std::floor(ov_base::max_num(l, 0.0)), 64.0)); };
  return v(lz) * kGrid + v(lx);
}

bool wet_at(const Sample& s) {
  return ov_world::chunk_data::water_at(*s.data, static_cast<float>(s.lx), static_cast<float>(s.lz)).has_value();
}

double planar(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

}  // namespace

// Recovers the kind from a spot's flags, so that merging uses the spacing it was placed with. The
// wide flag is tested first because a wide spot also has `on_water` set.
double spot_spacing(const MistSpot& spot) {
  if (spot.wide != 0) return kWide.spacing;
  return spot.on_water != 0 ? kWater.spacing : kHollow.spacing;
}

// Scans a disc of radius r in 2 m steps and stops at the first vertex classed as Open. Points in
// absent chunks, or in chunks without a cave and whole grids, count as no mouth.
bool near_cave_mouth(const Around& around, ChunkCoord coord, double x, double z, double r) {
  const auto reach = ov_base::saturating_cast<std::int64_t>(std::ceil(r));
  if (-reach > reach) return false;
  const double r2 = r * r;
  for (std::int64_t dz = -reach; dz <= reach; dz += 2) {
    for (std::int64_t dx = -reach; dx <= reach; dx += 2) {
      if (static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dz) * static_cast<double>(dz) > r2) {
        continue;
      }
      const std::optional<Sample> s = sample_at(around, coord, x + static_cast<double>(dx), z + static_cast<double>(dz));
      if (!s || !s->data->cave || !whole(s->data->heights) || !whole(s->data->cave->floor) ||
          !whole(s->data->cave->roof)) {
        continue;
      }
      const std::size_t v = vertex_of(s->lx, s->lz);
      const auto cls = ov_world::cave_light::classify(s->data->heights[v], s->data->cave->floor[v],
                                                      s->data->cave->roof[v]);
      if (cls == ov_world::cave_light::PointClass::Open) return true;
    }
  }
  return false;
}

// Tries a 6 m lattice starting 3 m inside the chunk, so 11 points a side from 3 to 63. The first
// candidate accepted keeps its place and later ones must respect it, which makes the result depend
// on the scan order. It reads only the job, so it can run on any thread. A missing or incomplete
// centre chunk gives no spots.
std::vector<MistSpot> place_spots(const MistJob& job) {
  std::vector<MistSpot> out;
  const ChunkData* centre = job.around[4].get();
  if (centre == nullptr || !whole(centre->heights)) return out;
  const double x0 = job.coord.origin_x();
  const double z0 = job.coord.origin_z();
  for (double z = z0 + 3.0; z < z0 + 64.0; z += 6.0) {
    for (double x = x0 + 3.0; x < x0 + 64.0; x += 6.0) {
      const double lx = x - x0;
      const double lz = z - z0;
      const double h0 = bilinear(centre->heights, lx, lz);
      const std::optional<float> level =
          ov_world::chunk_data::water_at(*centre, static_cast<float>(lx), static_cast<float>(lz));
      double sum = 0.0;
      bool wet = false;
      // Eight directions are probed at two distances: ground height at 20 m, to find hollows, and
      // water at 4 m, to find out whether water extends beyond the point.
      for (int k = 0; k < 8; ++k) {
        const double a = static_cast<double>(k) * 2.0 * std::numbers::pi / 8.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const std::optional<Sample> far = sample_at(job.around, job.coord, x + 20.0 * c, z + 20.0 * s);
        // A direction without ground counts as level with the candidate, so it cannot make a
        // hollow. With four directions unknown and four rims 2 m higher, the mean rise is 8 / 8 =
        // 1.0 m, below the 1.2 m needed.
        sum += far && whole(far->data->heights) ? bilinear(far->data->heights, far->lx, far->lz) : h0;
        if (const std::optional<Sample> near = sample_at(job.around, job.coord, x + 4.0 * c, z + 4.0 * s)) {
          wet = wet || wet_at(*near);
        }
      }
      const Kind* kind = nullptr;
      double height = 0.0;
      if (level) {
        // Water that reaches none of the eight points 4 m away is too small to carry a bank.
        if (!wet) continue;
        height = static_cast<double>(*level);
        const std::size_t v = vertex_of(lx, lz);
        // A chunk whose `ground_a` is too short for this vertex falls back to the ordinary water
        // kind.
        kind = v < centre->ground_a.size() && centre->ground_a[v] == 2 ? &kWide : &kWater;
      } else {
        // Written as a negated test so that a NaN height is rejected as well.
        if (!(sum / 8.0 - h0 > 1.2)) continue;
        height = h0;
        kind = &kHollow;
      }
      // The candidate's own spacing decides, whatever the kind of the earlier spot: a hollow 18 m
      // from a wide spot is accepted because a hollow needs 16 m, though a wide one would need 24.
      const bool crowded = std::any_of(out.begin(), out.end(), [&](const MistSpot& other) {
        return planar(other.x, other.z, x, z) < kind->spacing;
      });
      // The crowding test comes first because it is far cheaper than scanning the disc for cave
      // mouths.
      if (crowded || near_cave_mouth(job.around, job.coord, x, z, kind->clearance)) continue;
      out.push_back({x, z, height, kind->radius, kind->on_water, kind->wide});
    }
  }
  return out;
}

void run_mist_job(const std::shared_ptr<MistResults>& results, const MistJob& job, std::uint64_t id) {
  // The slow placement happens before the lock is taken, so jobs and the collecting update hold
  // each other up only for the append.
  std::vector<MistSpot> spots = place_spots(job);
  std::lock_guard guard(results->lock);
  results->finished.emplace_back(id, std::move(spots));
}

namespace {

// The content of chunk c now, or null.
const ov_world::chunk_data::ChunkContent* content_at(const ov_world::streaming::ChunkIndex& index,
                                                     const MistContents& contents, ChunkCoord c) {
  const auto found = index.chunks.find(c);
  if (found == index.chunks.end()) return nullptr;
  const auto item = contents.get(found->second);
  if (!item) return nullptr;
  const ov_world::chunk_data::ChunkContent& content = std::get<1>(*item);
  // Content without an attachment counts as absent: the attachment is what identifies the content
  // a result was computed from.
  return content.attachment ? &content : nullptr;
}

// Moves finished jobs into `done`, and must run before the wanted list is rebuilt because it can
// set `dirty` and frees places in `pending`.
void take_results(MistState& state, const ov_world::streaming::ChunkIndex& index, const MistContents& contents) {
  std::vector<std::pair<std::uint64_t, std::vector<MistSpot>>> finished;
  {
    std::lock_guard guard(state.results->lock);
    // Swapping empties the shared list in one short step, and the results are then handled without
    // holding the lock.
    finished.swap(state.results->finished);
  }
  // The count is unsigned, so the subtraction is capped to stop it wrapping below zero.
  state.in_flight -= std::min<std::uint64_t>(state.in_flight, finished.size());
  for (auto& [job, spots] : finished) {
    const auto found = std::find_if(state.pending.begin(), state.pending.end(),
                                    [&](const PendingMist& p) { return p.job == job; });
    if (found == state.pending.end()) continue;
    // The record is moved out before its slot is refilled with the last one. The order of
    // `pending` carries no meaning, so this removal is enough.
    const PendingMist record = std::move(*found);
    *found = std::move(state.pending.back());
    state.pending.pop_back();
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, record.coord);
    // The chunk was unloaded or got new content while its job ran, so the spots describe ground
    // that is gone. They are dropped, and `dirty` makes the same update look again at what is
    // wanted.
    if (now == nullptr || now->attachment != record.content) {
      state.dirty = true;
      continue;
    }
    state.done.insert_or_assign(record.coord, std::pair{std::move(spots), now->attachment});
    // Tells `update_mist` that the merged list no longer matches `done`.
    state.generation += 1;
  }
}

std::int32_t clamped(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A job samples ground and water across the chunk's borders, so it waits for the full 3 × 3 block.
// Otherwise missing directions would count as level ground and the spots would depend on the order
// of loading.
bool block_loaded(const ov_world::streaming::ChunkIndex& index, const MistContents& contents, ChunkCoord c) {
  for (std::int32_t dz = -1; dz <= 1; ++dz) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      if (content_at(index, contents, {c.i + dx, c.j + dz}) == nullptr) return false;
    }
  }
  return true;
}

// Drops results whose chunk has gone or changed, then lists the chunks near the centre that have
// neither a result nor a running job. The key records the index generation and centre the list was
// made for, so `update_mist` can leave it alone until one of them changes.
void rebuild_wanted(MistState& state, const ov_world::streaming::ChunkIndex& index, const MistContents& contents,
                    const ov_world::WorldPos& at, ChunkCoord centre) {
  state.dirty = false;
  state.key = std::pair{index.generation, centre};
  const std::size_t before = state.done.size();
  std::erase_if(state.done, [&](const auto& entry) {
    const ov_world::chunk_data::ChunkContent* now = content_at(index, contents, entry.first);
    return now == nullptr || now->attachment != entry.second.second;
  });
  // Erasing only shrinks the map, so a different size is enough to show that something went and a
  // merge is due.
  if (state.done.size() != before) state.generation += 1;
  state.wanted.clear();
  for (std::int32_t dz = -4; dz <= 4; ++dz) {
    for (std::int32_t dx = -4; dx <= 4; ++dx) {
      const ChunkCoord c{clamped(std::int64_t{centre.i} + dx), clamped(std::int64_t{centre.j} + dz)};
      // The distance is the gap between chunk edges, not centres. A chunk 3 across and 2 down has
      // gaps of 128 and 64 m, about 143 m, and is kept; 3 and 3 gives about 181 m and is skipped.
      const double gx = std::max(std::abs(dx) - 1, 0) * 64.0;
      const double gz = std::max(std::abs(dz) - 1, 0) * 64.0;
      if (std::sqrt(gx * gx + gz * gz) > 168.0) continue;
      if (state.done.contains(c)) continue;
      // A chunk with a job still running is left out, or a second job would be started for it.
      if (std::any_of(state.pending.begin(), state.pending.end(), [&](const PendingMist& p) { return p.coord == c; })) {
        continue;
      }
      if (!block_loaded(index, contents, c)) continue;
      state.wanted.push_back(c);
    }
  }
  const auto distance = [&](ChunkCoord c) {
    return std::hypot(at.x - (c.origin_x() + 32.0), at.z - (c.origin_z() + 32.0));
  };
  // Farthest first, because `start_jobs` takes from the back and so serves the nearest chunk
  // first. The strong order stays consistent even for NaN distances, which a plain less-than would
  // not.
  std::stable_sort(state.wanted.begin(), state.wanted.end(), [&](ChunkCoord a, ChunkCoord b) {
    return std::strong_order(distance(a), distance(b)) > 0;
  });
}

// Tops up the running jobs to two for each worker. `pending` shrinks only when results are
// collected, so with 3 workers at most 6 jobs are outstanding between updates, and a long wanted
// list is spread over many updates.
void start_jobs(MistState& state, const ov_world::streaming::ChunkIndex& index, const MistContents& contents) {
  const unsigned processors = state.processors ? state.processors() : ov_platform::jobs::processors();
  const std::size_t room = 2ull * ov_platform::jobs::workers_for(processors);
  while (state.pending.size() < room && !state.wanted.empty()) {
    const ChunkCoord c = state.wanted.back();
    state.wanted.pop_back();
    const ov_world::chunk_data::ChunkContent* content = content_at(index, contents, c);
    // The list may date from an earlier update, so a chunk that has gone since is dropped here. A
    // neighbour that has gone merely leaves its slot null, which `sample_at` handles.
    if (content == nullptr) continue;
    MistJob job{c, {}};
    for (std::int32_t dz = -1; dz <= 1; ++dz) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        if (const auto* near = content_at(index, contents, {c.i + dx, c.j + dz})) {
          job.around[static_cast<std::size_t>((dx + 1) + 3 * (dz + 1))] = near->data();
        }
      }
    }
    const std::uint64_t id = state.next_job++;
    state.in_flight += 1;
    // The task owns its job and shares ownership of the results, so it touches nothing of `state`
    // and can finish even after the state is destroyed.
    auto task = [results = state.results, job = std::move(job), id] { run_mist_job(results, job, id); };
    if (state.start_job) {
      state.start_job(std::move(task));
    } else {
      ov_platform::jobs::spawn(std::move(task));
    }
    // Recording the job after starting it loses nothing, even if the task has already finished:
    // results are matched with `pending` only on a later update. The attachment kept here is the
    // one the result is checked against.
    state.pending.push_back({c, id, content->attachment});
  }
}

}  // namespace

// Chunks are placed independently, so spots can crowd across a shared border. Each chunk yields to
// the three neighbours in the row before and the one before it in its own row; for any adjacent
// pair exactly one side therefore yields, and both never vanish on each other's account.
void merge_spots(MistState& state) {
  state.built = state.generation;
  state.spots.clear();
  std::vector<const MistSpot*> gathered;
  for (const auto& [c, entry] : state.done) {
    gathered.clear();
    for (const ChunkCoord n : {ChunkCoord{c.i - 1, c.j - 1}, ChunkCoord{c.i, c.j - 1}, ChunkCoord{c.i + 1, c.j - 1},
                               ChunkCoord{c.i - 1, c.j}}) {
      if (const auto found = state.done.find(n); found != state.done.end()) {
        // All placed spots of a neighbour are gathered, including those that themselves yield, so
        // the outcome does not depend on the order in which `done` is walked.
        for (const MistSpot& s : found->second.first) gathered.push_back(&s);
      }
    }
    for (const MistSpot& s : entry.first) {
      const double spacing = spot_spacing(s);
      const bool yields = std::any_of(gathered.begin(), gathered.end(), [&](const MistSpot* g) {
        return planar(g->x, g->z, s.x, s.z) < spacing;
      });
      if (!yields) state.spots.push_back(s);
    }
  }
}

void update_mist(ov_ecs::ResMut<MistState> state_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::streaming::ChunkIndex> index_param, MistFocus focus, MistContents contents,
                 MistAdded added) {
  MistState& state = *state_param;
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  // Without a single focus nothing is collected or started, and finished results stay queued until
  // there is one.
  if (!at) return;
  const ov_world::streaming::ChunkIndex& index = *index_param;
  const ChunkCoord centre = ChunkCoord::containing(at->x, at->z);
  take_results(state, index, contents);

  bool any_added = false;
  added.each([&](ov_ecs::Entity) { any_added = true; });
  if (any_added || state.dirty || !state.key || state.key->first != index.generation || state.key->second != centre) {
    rebuild_wanted(state, index, contents, *at, centre);
  }
  // Runs on every update, even when the list was not rebuilt, because results just collected make
  // room for more jobs.
  start_jobs(state, index, contents);
  // Counts chunks still waiting and jobs not yet collected, so placed mist is part of what the
  // world has to settle.
  pending->add(state.wanted.size() + state.pending.size());
  if (!state.built || *state.built != state.generation) merge_spots(state);
}

// Chooses the banks nearest the focus and writes them relative to the render origin. Both arrays
// are cleared first, so slots left over from a fuller frame hold nothing.
void fill_banks(ov_render::mist::MistState& out, std::span<const MistSpot> spots, std::vector<BankCandidate>& scratch,
                double focus_x, double focus_z, const std::array<double, 3>& origin, MistAmounts amounts) {
  ov_render::mist::MistBlock& block = out.block;
  block.banks.fill({});
  block.alpha.fill({});
  scratch.clear();
  // The wide amount gates every bank: at or below 0.001 none is shown, whatever the plain amount.
  // Above it, the plain amount decides whether spots other than wide ones take part.
  if (amounts.wide > 0.001f) {
    for (const MistSpot& s : spots) {
      if (!(amounts.plain > 0.001f || s.wide != 0)) continue;
      // Distance runs to the rim and is negative inside the spot. A wide spot centred 130 m away
      // has 130 - 16 = 114 and is still a candidate.
      const double d = std::hypot(s.x - focus_x, s.z - focus_z) - static_cast<double>(s.radius);
      if (d < 120.0) scratch.push_back({d, s});
    }
    std::stable_sort(scratch.begin(), scratch.end(), [](const BankCandidate& a, const BankCandidate& b) {
      return std::strong_order(a.distance, b.distance) < 0;
    });
    // Cutting after the sort drops the farthest candidates.
    if (scratch.size() > ov_render::mist::kBanks) scratch.resize(ov_render::mist::kBanks);
  }
  std::uint32_t shown = 0;
  for (std::size_t k = 0; k < scratch.size(); ++k) {
    const BankCandidate& c = scratch[k];
    double fade = 1.0;
    // Banks fade smoothly from 84 m to nothing at 120 m, the limit for candidates, so none appears
    // suddenly. At 102 m, w = 18 / 36 = 0.5 and the fade is 0.25 * 2 = 0.5.
    if (c.distance > 84.0) {
      const double w = std::clamp((120.0 - std::max(c.distance, 0.0)) / 36.0, 0.0, 1.0);
      fade = w * w * (3.0 - 2.0 * w);
    }
    const double strength = (c.spot.on_water != 0 ? 0.85 : 1.0) *
                            static_cast<double>(c.spot.wide != 0 ? amounts.wide : amounts.plain) * fade;
    // The origin is subtracted in double precision before narrowing, which keeps small offsets
    // exact enough far from the world's zero point.
    block.banks[k] = {static_cast<float>(c.spot.x - origin[0]), static_cast<float>(c.spot.height - origin[1]),
                      static_cast<float>(c.spot.z - origin[2]), c.spot.radius};
    // Strengths are packed four to a group: bank 6 goes to group 1, element 2.
    block.alpha[k / 4][k % 4] = static_cast<float>(strength);
    if (strength > 0.0) ++shown;
  }
  // Passes the sprite count through unchanged, as `fill_parts` sets that one.
  ov_render::mist::set_counts(out, shown, out.parts);
}

namespace {

double wind_smooth(double x) {
  const double t = std::clamp(x, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The sum of two slow noises over epochs of `epoch` seconds: each a hash of its epoch eased into the next.
double slow_pair(double t, double epoch, std::uint32_t seed, std::uint32_t salt, std::uint32_t second,
                 std::uint32_t first = 0) {
  // At t = 900 with epochs of 600, e is 1 and the eased fraction 0.5, so each noise is midway
  // between the hashes of epochs 1 and 2. An epoch ends on the value the next starts with, so
  // there is no jump.
  const double e = std::floor(t / epoch);
  const double s = wind_smooth(t / epoch - e);
  const auto key = [&](double n) {
    return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(n)) * 668265261u ^
           (seed ^ salt) * 2654435761u;
  };
  // Each noise eased from its epoch's hash to the next one's.
  const auto eased = [&](std::uint32_t mix) {
    const double a = ov_base::fmix32_unit(key(e) ^ mix);
    return a + (ov_base::fmix32_unit(key(e + 1.0) ^ mix) - a) * s;
  };
  return eased(first) + eased(second);
}

}  // namespace

// Gives a unit direction that depends only on time and seed, so separate callers agree without
// sharing state. The noise sum is in whole turns, so a sum above 1 simply wraps round the circle.
std::array<float, 2> mist_wind(double t, std::uint32_t seed) {
  // Asked by the mist step and its sprites each frame with the frame's clock, which stands still while the game
  // is paused or loading: the last answer is kept on each thread and given again for the same bits (two hashed
  // noises and a sine and cosine otherwise).
  struct Asked {
    std::uint64_t t_bits = 0;
    std::uint32_t seed = 0;
    bool held = false;
    std::array<float, 2> answer{};
  };
  thread_local Asked last;
  // Comparing bits instead of values lets even a NaN time match itself.
  const auto t_bits = std::bit_cast<std::uint64_t>(t);
  if (last.held && last.t_bits == t_bits && last.seed == seed) return last.answer;
  const double angle = 2.0 * std::numbers::pi * slow_pair(t, 600.0, seed, 0x77Du, 0x165667B1u);
  last.answer = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  last.t_bits = t_bits;
  last.seed = seed;
  last.held = true;
  return last.answer;
}

std::array<float, 2> mist_drift(double t, std::uint32_t seed) { return mist_drift(t, seed, mist_wind(t, seed)); }

std::array<float, 2> mist_drift(double t, std::uint32_t seed, std::array<float, 2> dir) {
  // The speed's noise kept as `mist_wind` keeps its answer (the direction is applied afresh).
  struct Asked {
    std::uint64_t t_bits = 0;
    std::uint32_t seed = 0;
    bool held = false;
    double speed = 0.0;
  };
  thread_local Asked last;
  const auto t_bits = std::bit_cast<std::uint64_t>(t);
  if (!last.held || last.t_bits != t_bits || last.seed != seed) {
    // Half the pair's sum is its mean. A mean of 0.5 gives a speed of 0.2 + 0.15 = 0.35, and the
    // drift returned is 0.6 * 0.35 = 0.21 along `dir`.
    last.speed = 0.2 + 0.3 * slow_pair(t, 240.0, seed, 0x51Fu, 0xB2B33D88u, 0x9C5CD5D7u) / 2.0;
    last.t_bits = t_bits;
    last.seed = seed;
    last.held = true;
  }
  const double speed = last.speed;
  return {static_cast<float>(0.6 * speed * dir[0]), static_cast<float>(0.6 * speed * dir[1])};
}

// The `mist` argument drives only layer one; layer two is switched by the air's own tail, where a
// group value of 0.5 gives an alpha of 0.06. Rows are found from the fields' offsets in `View`, so
// they follow that struct's layout.
MistLayers layers_from_air(const ov_render::sky::Air& air, float mist) {
  const auto& row = air.sky[ov_render::sky::row(offsetof(ov_render::View, mist))];
  const auto& shape = air.sky[ov_render::sky::row(offsetof(ov_render::View, mist_shape))];
  MistLayers layers;
  layers.layer1_amount = mist;
  layers.layer1_colour = {row[0], row[1], row[2]};
  layers.layer1_height = shape[1];
  layers.layer2_on = air.tail.look_switch != 0;
  layers.layer2_colour = {row[0], row[1], row[2]};
  layers.layer2_alpha = 0.12f * air.tail.switched_group[2];
  return layers;
}

// Takes the fraction of life passed, rising over the first 15% and falling over the last 30%:
// 0.075 and 0.85 both give 0.5. It is zero at both ends, which hides a sprite's move to a new
// place when its next life begins.
double mist_age_fade(double f) { return std::min({(1.0 - f) / 0.3, f / 0.15, 1.0}); }

namespace {

double unit_smooth(double x) {
  const double t = std::clamp(x, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// What sets one sprite layer apart: the ring around the focus between `inner` and `outer`, the
// chance that a slot is used, and a seed that keeps the layers' patterns different. `first`
// selects the formulas for height and size.
struct LayerRule {
  double inner = 0.0;
  double outer = 0.0;
  double density = 0.0;
  float alpha = 0.0f;
  std::array<float, 3> colour{};
  std::uint32_t seed = 0;
  float sunward = 0.0f;
  bool first = false;
  float height = 0.0f;
};

// The ground of world point (x, z) from the 3 × 3 chunks `around`, with the chunk holding it.
struct Ground {
  float height = 0.0f;
  // Borrowed from the neighbourhood and usable only as long as that is. It is kept with the local
  // point so that water can be looked up without finding the chunk again.
  const ov_world::chunk_data::ChunkData* chunk = nullptr;
  float local_x = 0.0f;
  float local_z = 0.0f;
};
std::optional<Ground> ground_at(const neighbours::ChunkNeighbours& around, double x, double z) {
  const double cx = std::floor(x / 64.0);
  const double cz = std::floor(z / 64.0);
  const double di = cx - static_cast<double>(around.i);
  const double dj = cz - static_cast<double>(around.j);
  // The range is checked on doubles and as a negated test, so NaN, infinite and huge coordinates
  // are turned away before the cast to an index.
  if (!(di >= -1.0 && di <= 1.0 && dj >= -1.0 && dj <= 1.0)) return std::nullopt;
  const ov_world::chunk_data::ChunkData* data =
      around.contents[static_cast<std::size_t>((di + 1.0) + 3.0 * (dj + 1.0))];
  if (data == nullptr) return std::nullopt;
  const auto lx = static_cast<float>(x - 64.0 * cx);
  const auto lz = static_cast<float>(z - 64.0 * cz);
  const std::optional<float> h = ov_world::chunk_data::sample_grid(data->heights, lx, lz);
  if (!h) return std::nullopt;
  return Ground{*h, data, lx, lz};
}

// Derives the sprites afresh from hashes of cell, slot and life number, so the same time, seed and
// ground give the same sprites with nothing stored. It appends to `out`, which lets two layers
// share one list.
void layer_parts(const LayerRule& rule, const neighbours::ChunkNeighbours& around, double fx, double fz,
                 const std::array<double, 3>& origin, double t, std::uint32_t seed, std::array<float, 2> drift,
                 std::vector<MistParticle>& out) {
  const auto cx = ov_base::saturating_cast<std::int32_t>(std::floor(fx / 8.0));
  const auto cz = ov_base::saturating_cast<std::int32_t>(std::floor(fz / 8.0));
  // For an outer radius of 46 this is 6 cells, and the loops add one more each way, so sprites
  // born just outside the ring can drift in.
  const auto n = static_cast<std::int32_t>(std::ceil(rule.outer / 8.0));
  const std::uint32_t ks = (rule.seed ^ seed) * 2654435761u;
  // 64-bit cell numbers: a focus at the ends of the 32-bit range neither overflows nor loops for good.
  for (std::int64_t z = std::int64_t{cz} - n - 1; z <= std::int64_t{cz} + n + 1; ++z) {
    for (std::int64_t x = std::int64_t{cx} - n - 1; x <= std::int64_t{cx} + n + 1; ++x) {
      const auto uz = static_cast<std::uint32_t>(z);
      const auto hash = [&](std::uint32_t big_x, std::uint32_t j) {
        return ov_base::fmix32_unit(ks ^ ((big_x ^ j) * 668265261u) ^ (((uz * 104729u) ^ (31u * j)) * 374761393u));
      };
      const std::uint32_t base_x = static_cast<std::uint32_t>(x) * 7919u;
      for (std::uint32_t c = 0; c < 2; ++c) {
        // The hash leaves out the life number, so a slot is used or empty for good, and empty ones
        // are skipped before any costlier work.
        if (!(hash(base_x, c) < rule.density)) continue;
        // Lives differ in length and phase, so sprites do not all renew at once. With t = 40, a
        // life of 16 and a phase of 0.25, p is 2.75: life number 2, three quarters through.
        const double life = 14.0 + 6.0 * hash(base_x, c + 11);
        const double p = t / life + hash(base_x, c + 13);
        const double g = std::floor(p);
        const double f = p - g;
        const auto generation = static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(g));
        // Mixing in the life number gives each life new draws, and so a new place.
        const std::uint32_t gen_x = (static_cast<std::uint32_t>(x) ^ (131u * generation)) * 7919u;
        // Draw numbers stay below 16, so the 16 added for the second slot keeps its draws apart
        // from the first's.
        const auto hg = [&](std::uint32_t j) { return hash(gen_x, 16u * c + j); };
        std::optional<Ground> low;
        double px = 0.0;
        double pz = 0.0;
        // Of three random points in the cell the lowest wins, which gathers mist in low ground.
        // Points without known ground are passed over, and if all three fail there is no sprite.
        for (std::uint32_t i = 0; i < 3; ++i) {
          const double sx = (static_cast<double>(x) + hg(2 * i)) * 8.0;
          const double sz = (static_cast<double>(z) + hg(2 * i + 1)) * 8.0;
          const std::optional<Ground> at = ground_at(around, sx, sz);
          if (at && (!low || at->height < low->height)) {
            low = at;
            px = sx;
            pz = sz;
          }
        }
        if (!low) continue;
        double base = low->height;
        bool over_water = false;
        if (const std::optional<float> water = ov_world::chunk_data::water_at(*low->chunk, low->local_x, low->local_z)) {
          // Over water the sprite rests on the surface, unless the ground stands higher.
          base = std::max(base, static_cast<double>(*water));
          over_water = true;
        }
        // Position is the birth point plus velocity times age: halfway through a 16 s life the
        // sprite has moved for 8 s. `base` stays that of the birth point.
        const double wx = px + f * life * ((hg(7) - 0.5) * 0.5 + drift[0]);
        const double wz = pz + f * life * ((hg(8) - 0.5) * 0.5 + drift[1]);
        const double d = std::hypot(wx - fx, wz - fz);
        // Fades in between 3 m inside and 3 m outside `inner`, and out from `outer` - 6 to `outer`
        // + 2. For 7 and 46 that means rising from 4 to 10 m and falling from 40 to 48 m.
        const double alpha = unit_smooth((d - (rule.inner - 3.0)) / 6.0) *
                             (1.0 - unit_smooth((d - (rule.outer - 6.0)) / 8.0)) *
                             mist_age_fade(f) * rule.alpha;
        if (!(alpha > 0.002)) continue;
        double y = 0.0;
        double size = 0.0;
        double top = 0.0;
        if (rule.first) {
          // Layer one lies lower over water. A height of 2 becomes 1.2 there, so the size starts
          // from 3 * 1.2 + 5 = 8.6 and the top is 0.84 above the base.
          const double h1 = over_water ? 0.6 * rule.height : rule.height;
          y = base + h1 * (0.35 + 0.45 * hg(9));
          size = (3.0 * h1 + 5.0) * (0.8 + 0.7 * hg(10));
          top = base + std::min(0.7 * h1, 1.1);
        } else {
          y = base + 0.6 + 0.6 * hg(9);
          size = 9.0 + 7.0 * hg(10);
          top = base + 1.1;
        }
        MistParticle part;
        part.distance = d;
        part.place = {static_cast<float>(wx - origin[0]), static_cast<float>(y - origin[1]),
                      static_cast<float>(wz - origin[2]), static_cast<float>(size)};
        part.colour = {rule.colour[0], rule.colour[1], rule.colour[2], static_cast<float>(alpha)};
        part.ground = {static_cast<float>(top - origin[1]), rule.sunward, 0.0f, 0.0f};
        part.over_water = over_water;
        out.push_back(part);
      }
    }
  }
}

}  // namespace

// Gathers the sprites of both layers, keeps the nearest and writes them out. A caller that already
// has the wind passes it in; otherwise it is worked out from the same time and seed.
void fill_parts(ov_render::mist::MistState& out, const MistLayers& layers, const neighbours::ChunkNeighbours& around,
                double focus_x, double focus_z, const std::array<double, 3>& origin, double t, std::uint32_t seed,
                std::vector<MistParticle>& scratch, std::optional<std::array<float, 2>> wind) {
  scratch.clear();
  const std::array<float, 2> drift = mist_drift(t, seed, wind ? *wind : mist_wind(t, seed));
  if (layers.layer1_amount > 0.001f) {
    // Density and alpha grow with the amount up to a cap: an amount of 1 gives 0.55 and 0.14,
    // while 2 would give 1.1 and 0.21 and is held to 1.0 and 0.2.
    LayerRule rule{7.0, 46.0, std::min(0.55 * layers.layer1_amount, 1.0), std::min(0.07f + 0.07f * layers.layer1_amount, 0.2f),
                   layers.layer1_colour, 1745u, 1.0f, true, layers.layer1_height};
    layer_parts(rule, around, focus_x, focus_z, origin, t, seed, drift, scratch);
  }
  if (layers.layer2_on) {
    LayerRule rule{10.0, 45.0, 0.315, layers.layer2_alpha, layers.layer2_colour, 1751u, 0.0f, false, 0.0f};
    layer_parts(rule, around, focus_x, focus_z, origin, t, seed, drift, scratch);
  }
  neighbours::sort_ranked(scratch, [](const MistParticle& p) { return p.distance; });
  // Cut while the nearest come first, so the farthest sprites are lost; the loop below then
  // reverses the order.
  if (scratch.size() > ov_render::mist::kParts) scratch.resize(ov_render::mist::kParts);
  const std::size_t n = scratch.size();
  ov_render::mist::MistBlock& block = out.block;
  for (std::size_t k = 0; k < n; ++k) {
    const MistParticle& part = scratch[n - 1 - k];  // farthest first
    block.parts[k] = part.place;
    block.part_color[k] = part.colour;
    block.part_ground[k] = part.ground;
  }
  // Slots past n are not cleared, so the count alone says which entries are current. The bank
  // count passes through unchanged.
  ov_render::mist::set_counts(out, out.banks, static_cast<std::uint32_t>(n));
}

namespace {

// The neighbourhood of (i, j) where no chunk is indexed: every entry null. Kept rather than made each frame.
const neighbours::ChunkNeighbours& no_neighbours(std::int32_t i, std::int32_t j) {
  // Each call on a thread rewrites the same object, so the reference is good only until the next
  // call there.
  static thread_local neighbours::ChunkNeighbours none;
  none.i = i;
  none.j = j;
  return none;
}

}  // namespace

// Fills the mist record for the renderer, but only when something it depends on has changed. The
// key covers what is compared by value, namely time, focus, passes and ground, while `marks`
// watches the world's resources.
void sync_mist(ov_ecs::World& play_world, ov_render::weather::HandOver& weather) {
  const double t = play_world.resource<game::Clock>().seconds;
  const std::optional<ov_world::WorldPos> at = sync_scratch::focus_position(play_world);
  const auto* index = play_world.get_resource<ov_world::streaming::ChunkIndex>();
  const auto ci = at ? ov_base::saturating_cast<std::int32_t>(std::floor(at->x / 64.0)) : 0;
  const auto cj = at ? ov_base::saturating_cast<std::int32_t>(std::floor(at->z / 64.0)) : 0;
  MistMarks& marks = play_world.init_resource<MistMarks>();
  // Without a chunk index (a world that streams no chunks) no sprite finds ground. The neighbourhood is kept
  // from frame to frame: found afresh, it cost nine hash look-ups a frame in play.
  const neighbours::ChunkNeighbours& around =
      at && index != nullptr ? neighbours::cached_neighbours(play_world, ci, cj, marks.around) : no_neighbours(ci, cj);
  MistKey key;
  key.time = std::bit_cast<std::uint64_t>(t);
  key.focused = at.has_value();
  if (at)
    key.focus = {std::bit_cast<std::uint64_t>(at->x), std::bit_cast<std::uint64_t>(at->y),
                 std::bit_cast<std::uint64_t>(at->z)};
  key.passes_made = weather.made;
  key.ground.read(index, around);
  // Nothing is written on this path, so `weather.mist` stays as an earlier run left it.
  if (marks.unchanged(play_world, key)) return;
  // The record starts afresh for passes other than those it was last handed to, as their own did.
  MistHanding& handing = play_world.init_resource<MistHanding>();
  // New passes get an empty record, so neither counts nor banks carry over from the old ones.
  if (handing.made != weather.made) [[unlikely]] {
    handing = {ov_render::mist::MistState{}, weather.made};
  }
  ov_render::mist::MistState& out = handing.out;

  // The air, the render origin and the seed are read once the step runs: their changes reach it through their
  // resources' marks (a missing one leaves its mark unset, so the step runs and stops the program).
  const air::Air& air = play_world.resource<air::Air>();
  const std::array<double, 3> origin = play_world.resource<ov_world::origin::RenderOrigin>().origin;
  const auto* regions = play_world.get_resource<ov_world::regions::RegionMapSet>();
  const ov_world::regions::RegionMap* map = regions != nullptr ? regions->map() : nullptr;
  const std::uint32_t seed = map != nullptr ? map->seed : 0;
  // Computed once and used for both the block's wind and the sprites' drift, which keeps the two
  // in agreement.
  const std::array<float, 2> wind = mist_wind(t, seed);
  const auto& row = air.sky[ov_render::sky::row(offsetof(ov_render::View, mist))];
  out.block.color = {row[0], row[1], row[2], static_cast<float>(t)};
  out.block.wind = {wind[0], wind[1], 0.0f, 0.0f};
  if (at) {
    // Only the step's scratch lists are written, so the spots' writers alone mark the state (a missing one
    // stops the program with the framework's message).
    static_cast<void>(play_world.resource<MistState>());
    MistState& state = play_world.get_resource_handle<MistState>()->bypass_change_detection();
    const MistAmounts amounts{air.tail.switched_group[0], air.tail.switched_group[1]};
    fill_banks(out, state.spots, state.candidates, at->x, at->z, origin, amounts);
    const ov_world::sky::Weather* weather = play_world.get_resource<ov_world::sky::Weather>();
    // Without a Weather resource the amount is 0, which turns layer one off in `fill_parts`; layer
    // two still follows the air.
    const MistLayers layers = layers_from_air(air, weather != nullptr ? weather->mist : 0.0f);
    fill_parts(out, layers, around, at->x, at->z, origin, t, seed, state.particles, wind);
  }
  // The renderer gets a pointer into the MistHanding resource, not a copy, so that resource must
  // stay in place while the pointer is in use.
  weather.mist = &out;
  // Recorded last, after the output is complete, so that the next call can skip the work if
  // nothing has changed.
  marks.ran(play_world, key);
}

}  // namespace ov_app::mist
