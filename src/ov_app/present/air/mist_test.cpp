/*
 * Checks mist from the placing of its spots to the sprites and banks the renderer receives, on
 * small hand-made terrain. The flat, pond and bowl builders make one chunk each, and `block_of`
 * sets it among flat neighbours for the pure placement functions. `MistWorld` runs `update_mist`
 * in a schedule but holds its jobs back, so a test can look at the state or swap a chunk's content
 * between a job's start and its end. `SyncMistWorld` takes the last stretch, running `sync_mist`
 * and the renderer's prepare step as one frame. Several counts and one hash are pinned, so a
 * deliberate change to placement needs new numbers here.
 */
#include "ov_app/present/air/mist.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/testing/held_world.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/face/weather.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace ov_app::mist {
namespace {

// A step of the air's presenters over the weather passes' hand-over, then the renderer's prepare step, as the
// frame sync runs them.
template <class Step>
void in_weather(ov_render::Renderer& renderer, Step&& step) {
  // The hand-over is copied by value: what the step sets in it reaches the renderer only through
  // the prepare call below, so the order of the three lines matters.
  ov_render::weather::HandOver handed = *ov_render::weather_hand_over(renderer);
  step(handed);
  ov_render::prepare_weather(renderer, handed);
}

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

// Vertices per side: a 64 m chunk with one vertex per metre has 65, both edges included.
constexpr std::size_t kMistGrid = 65;
// NaN marks a vertex without water or cave. It compares unequal even to itself, so `== kDry` can
// never find one.
constexpr float kDry = std::numeric_limits<float>::quiet_NaN();

// A chunk of flat ground at `height`, dry, with ground byte 0.
ChunkData flat_chunk(ChunkCoord c, float height = 10.0f) {
  // All three grids get the full 65 × 65 = 4225 entries. Placement gives nothing for a chunk whose
  // height list is short, so a builder that forgot to fill it would make tests of empty results
  // pass for the wrong reason.
  ChunkData d;
  d.coord = c;
  d.heights.assign(kMistGrid * kMistGrid, height);
  d.water.assign(kMistGrid * kMistGrid, kDry);
  d.ground_a.assign(kMistGrid * kMistGrid, 0);
  return d;
}

// Row by row along z: vertex (33, 33) is entry 33 × 65 + 33 = 2178.
std::size_t vertex(std::size_t x, std::size_t z) { return z * kMistGrid + x; }

// The 3 × 3 block around (0, 0) of flat chunks, the centre replaced by `centre`.
Around block_of(const ChunkData& centre) {
  Around around;
  for (std::int32_t dz = -1; dz <= 1; ++dz) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      // The centre lands in entry (0 + 1) + 3 × (0 + 1) = 4, which other tests here rely on when
      // they fill or spare that entry by number.
      around[static_cast<std::size_t>((dx + 1) + 3 * (dz + 1))] =
          std::make_shared<const ChunkData>(dx == 0 && dz == 0 ? centre : flat_chunk({dx, dz}));
    }
  }
  return around;
}

// A pond: water 0.5 m deep over the disc of radius `r` around local (cx, cz).
ChunkData pond_chunk(double cx, double cz, double r, std::uint8_t byte) {
  // The bed sinks to 9.5 and the water stands at 10, level with the dry ground around it, so the
  // shore has no step. `byte` goes into the ground grid of the wet vertices only: with 0 the tests
  // expect plain water spots, with 2 wide ones.
  ChunkData d = flat_chunk({0, 0});
  for (std::size_t z = 0; z < kMistGrid; ++z) {
    for (std::size_t x = 0; x < kMistGrid; ++x) {
      if (std::hypot(static_cast<double>(x) - cx, static_cast<double>(z) - cz) > r) continue;
      d.heights[vertex(x, z)] = 9.5f;
      d.water[vertex(x, z)] = 10.0f;
      d.ground_a[vertex(x, z)] = byte;
    }
  }
  return d;
}

// A bowl: the ground sinks by `depth` × (1 − (d / 30)²) within 30 m of the chunk's middle.
ChunkData bowl_chunk(float depth) {
  ChunkData d = flat_chunk({0, 0});
  for (std::size_t z = 0; z < kMistGrid; ++z) {
    for (std::size_t x = 0; x < kMistGrid; ++x) {
      // Distance as a share of 30 m. With depth 4, a vertex 15 m out has r = 0.5 and sinks 4 × (1
      // − 0.25) = 3 m, to height 7; at 30 m the sink reaches 0, so the rim meets the flat ground
      // without a step.
      const double r = std::hypot(static_cast<double>(x) - 32.0, static_cast<double>(z) - 32.0) / 30.0;
      if (r < 1.0) d.heights[vertex(x, z)] = 10.0f - depth * static_cast<float>(1.0 - r * r);
    }
  }
  return d;
}

// Hashes the list byte by byte in the FNV-1a manner (xor, then multiply), so order counts as well
// as values.
std::uint64_t mist_digest(const std::vector<MistSpot>& spots) {
  std::uint64_t h = 1469598103934665603ull;
  const auto eat = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  };
  // Each field is fed in alone because the struct ends in padding, whose bytes have no set value
  // and could differ between equal spots. A new field of `MistSpot` is not covered until it is
  // added here.
  for (const MistSpot& s : spots) {
    eat(&s.x, 8);
    eat(&s.z, 8);
    eat(&s.height, 8);
    eat(&s.radius, 4);
    eat(&s.on_water, 1);
    eat(&s.wide, 1);
  }
  return h;
}

// Distance on the ground plane; height plays no part in spacing.
double apart(const MistSpot& a, const MistSpot& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(PlaceSpots, KeepsEachKindApartAndRepeatsItsList) {
  struct Case {
    const char* name;
    ChunkData centre;
    float radius;
    std::uint8_t on_water, wide;
  };
  // The order is fixed: the pinned counts below pick cases by index, and the pinned hash joins the
  // lists in this order.
  const Case cases[] = {
      {"bowl", bowl_chunk(4.0f), 11.0f, 0, 0},
      {"pond", pond_chunk(32.0, 32.0, 20.0, 0), 9.0f, 1, 0},
      {"wide pond", pond_chunk(32.0, 32.0, 20.0, 2), 16.0f, 1, 1},
  };
  for (const Case& c : cases) {
    // With the chunk at (0, 0), local and world coordinates are the same, which lets the lattice
    // check below use world positions directly.
    const MistJob job{{0, 0}, block_of(c.centre)};
    const std::vector<MistSpot> spots = place_spots(job);
    ASSERT_FALSE(spots.empty()) << c.name;
    for (std::size_t a = 0; a < spots.size(); ++a) {
      EXPECT_EQ(spots[a].radius, c.radius) << c.name;
      EXPECT_EQ(spots[a].on_water, c.on_water) << c.name;
      EXPECT_EQ(spots[a].wide, c.wide) << c.name;
      // Compares each spot with those before it, so every pair is met once. All spots of a case
      // are of one kind, hence it doesn't matter whose spacing is asked.
      for (std::size_t b = 0; b < a; ++b) EXPECT_GE(apart(spots[a], spots[b]), spot_spacing(spots[a])) << c.name;
      // Candidates stand at 3, 9, 15 and so on: 33 gives (33 − 3) mod 6 = 0. The exact comparison
      // holds because whole numbers this small have no rounding in a double.
      EXPECT_EQ(std::fmod(spots[a].x - 3.0, 6.0), 0.0) << "on the 6 m lattice";
      if (c.on_water != 0) {
        EXPECT_EQ(spots[a].height, 10.0) << "the water surface";
      }
    }
    // Row order: z never falls, and x rises within a row.
    for (std::size_t a = 1; a < spots.size(); ++a) {
      EXPECT_TRUE(spots[a].z > spots[a - 1].z || (spots[a].z == spots[a - 1].z && spots[a].x > spots[a - 1].x));
    }
    EXPECT_EQ(mist_digest(place_spots(job)), mist_digest(spots)) << c.name;
  }
  // The lists of the three sample chunks, pinned.
  EXPECT_EQ(place_spots({{0, 0}, block_of(cases[0].centre)}).size(), 4u);
  // The same pond gives 6 spots as plain water and 3 as wide water: only the ground byte differs,
  // and the spacing grows from 14 m to 24 m.
  EXPECT_EQ(place_spots({{0, 0}, block_of(cases[1].centre)}).size(), 6u);
  EXPECT_EQ(place_spots({{0, 0}, block_of(cases[2].centre)}).size(), 3u);
  std::vector<MistSpot> all;
  for (const Case& c : cases) {
    const std::vector<MistSpot> spots = place_spots({{0, 0}, block_of(c.centre)});
    all.insert(all.end(), spots.begin(), spots.end());
  }
  // Any changed bit of a position, height or radius, or another order, gives another number, even
  // when the counts above still hold.
  EXPECT_EQ(mist_digest(all), 10489281021736051692ull) << "the three lists, in order";
}

TEST(PlaceSpots, FlatGroundAnIsolatedWetPointOrNoHeightsGiveNone) {
  EXPECT_TRUE(place_spots({{0, 0}, block_of(flat_chunk({0, 0}))}).empty());
  ChunkData puddle = flat_chunk({0, 0});
  // 33 = 3 + 5 × 6, so a candidate stands right on the wet point and still gives no spot.
  puddle.heights[vertex(33, 33)] = 9.0f;  // water only within 1 m of (33, 33): no near sample is wet
  puddle.water[vertex(33, 33)] = 9.5f;
  EXPECT_TRUE(place_spots({{0, 0}, block_of(puddle)}).empty());
  // The whole bowl gives 4 spots, so the empty result comes from the one missing height and not
  // from the terrain.
  ChunkData bare = bowl_chunk(4.0f);
  bare.heights.pop_back();
  EXPECT_TRUE(place_spots({{0, 0}, block_of(bare)}).empty());
  // All nine entries are null, the centre too: the answer is an empty list.
  EXPECT_TRUE(place_spots({{0, 0}, Around{}}).empty());
}

TEST(PlaceSpots, AHollowNeedsMoreThanOnePointTwoMetres) {
  // One sunken vertex at a candidate: its far samples all read the flat 0 around it.
  const auto pit = [](float depth) {
    // The sunken vertex (33, 33) is itself a candidate position, so the depth given here is
    // exactly the depth that is judged.
    ChunkData d = flat_chunk({0, 0}, 0.0f);
    d.heights[vertex(33, 33)] = -depth;
    Around around = block_of(d);
    // `block_of` sets the neighbours at 10 m, which would make the pit look deeper to any sample
    // that leaves the chunk. They are replaced by ground at 0; entry 4, the centre with the pit,
    // is spared.
    for (std::size_t k = 0; k < 9; ++k) {
      if (k != 4) around[k] = std::make_shared<const ChunkData>(flat_chunk({0, 0}, 0.0f));
    }
    return place_spots({{0, 0}, around});
  };
  // `nextafter` gives the largest float below 1.2f, so this tests the limit from as close beneath
  // as a float can come.
  EXPECT_TRUE(pit(std::nextafter(1.2f, 0.0f)).empty()) << "1.1999999 m: none";
  const std::vector<MistSpot> spots = pit(1.21f);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0].x, 33.0);
  EXPECT_EQ(spots[0].z, 33.0);
  // The height is a float widened to a double. −1.21 written as a double is a slightly different
  // number, so the expected value has to go through float as well.
  EXPECT_EQ(spots[0].height, static_cast<double>(-1.21f));
}

TEST(PlaceSpots, MissingNeighboursCountAsTheCentreAndDry) {
  // The bowl alone: far samples outside it take the candidate's own height, so the bowl's middle still
  // lies below its mean, and the spots are those of the full block.
  Around alone{};
  // Only the centre is present; the other eight entries stay null.
  alone[4] = std::make_shared<const ChunkData>(bowl_chunk(4.0f));
  const std::vector<MistSpot> spots = place_spots({{0, 0}, alone});
  ASSERT_FALSE(spots.empty());
  // Radius 11 belongs to hollows alone (water has 9 or 16), so the absent neighbours were not
  // taken for water.
  EXPECT_EQ(spots.front().radius, 11.0f);
}

TEST(NearCaveMouth, FindsOpenVerticesWithinTheDiscOnly) {
  ChunkData cave = flat_chunk({0, 0});
  ov_world::chunk_data::CaveLayer layer;
  layer.floor.assign(kMistGrid * kMistGrid, kDry);
  layer.roof.assign(kMistGrid * kMistGrid, kDry);
  // The ground is at 10: a roof at 10 reaches it and opens the cave, a roof at 9 leaves 1 m of
  // cover. The floor is the same 8 for both, so the roof alone decides.
  layer.floor[vertex(30, 30)] = 8.0f;  // open: the roof reaches the ground
  layer.roof[vertex(30, 30)] = 10.0f;
  layer.floor[vertex(50, 10)] = 8.0f;  // covered: the roof stays below the ground
  layer.roof[vertex(50, 10)] = 9.0f;
  cave.cave = layer;
  const Around around = block_of(cave);
  // Samples step by 2 from −r. With r = 17 the offsets are odd, and (45 − 15, 31 − 1) hits (30,
  // 30) at 15.03 m. With r = 16 they are even: x goes 29, 31 and misses 30, though the mouth is
  // within reach.
  EXPECT_TRUE(near_cave_mouth(around, {0, 0}, 45.0, 31.0, 17.0)) << "offsets (−15, −1) reach vertex 30";
  EXPECT_FALSE(near_cave_mouth(around, {0, 0}, 45.0, 31.0, 16.0)) << "even offsets step over it";
  // Offset 0 is among the even ones, so the sample falls exactly on the covered vertex and still
  // finds no mouth.
  EXPECT_FALSE(near_cave_mouth(around, {0, 0}, 50.0, 10.0, 8.0)) << "a covered vertex is no mouth";
  // A negative radius is an empty disc, even right on the mouth, while radius 0 still samples the
  // centre itself.
  EXPECT_FALSE(near_cave_mouth(around, {0, 0}, 30.0, 30.0, -1.0));
  EXPECT_TRUE(near_cave_mouth(around, {0, 0}, 30.0, 30.0, 0.0));
  // Seen from a chunk two away, the cave's chunk lies outside the block.
  EXPECT_FALSE(near_cave_mouth(around, {2, 0}, 30.0, 30.0, 4.0));
  // A bowl candidate next to the mouth is dropped.
  ChunkData bowl = bowl_chunk(4.0f);
  // The spots without a cave, taken first as the measure for the list with one.
  const std::vector<MistSpot> open = place_spots({{0, 0}, block_of(bowl)});
  const float ground = bowl.heights[vertex(30, 30)];
  // The layer is used again, so its open vertex must follow the bowl's ground, about 6.04 m here;
  // the roof is put 1 m above that. The other vertex, (50, 10), stays covered, since the bowl's
  // ground there is about 9.59 m and its roof 9 m.
  layer.floor[vertex(30, 30)] = ground - 2.0f;
  layer.roof[vertex(30, 30)] = ground + 1.0f;
  bowl.cave = layer;
  const std::vector<MistSpot> near = place_spots({{0, 0}, block_of(bowl)});
  EXPECT_LT(near.size(), open.size());
  // Placement keeps more than 18 m from a mouth, so whatever is left must lie outside that circle.
  for (const MistSpot& s : near) EXPECT_GT(std::hypot(s.x - 30.0, s.z - 30.0), 18.0);
}

TEST(MergeSpots, TheLaterChunkYieldsWithinItsSpotsSpacing) {
  const auto merged = [](MistSpot low, MistSpot high) {
    MistState state;
    // (5, 4) is the (i, j − 1) neighbour of (5, 5), so `high` is tested against `low` and never
    // the other way round.
    state.done[{5, 4}] = {{low}, nullptr};
    state.done[{5, 5}] = {{high}, nullptr};
    merge_spots(state);
    return state.spots.size();
  };
  // z = 318 lies 2 m inside chunk (5, 4), which ends at 5 × 64 = 320, and x = 330 is 10 m into
  // column 5. Moving the spot 14 m along z gives 332, inside chunk (5, 5).
  const MistSpot water{330.0, 318.0, 10.0, 9.0f, 1, 0};
  const MistSpot wide{330.0, 318.0, 10.0, 16.0f, 1, 1};
  const MistSpot hollow{0.0, 0.0, 10.0, 11.0f, 0, 0};
  // Sets both coordinates, so the zeros given to `hollow` above never reach the merge.
  const auto at = [](MistSpot s, double dz) {
    s.x = 330.0;
    s.z = 318.0 + dz;
    return s;
  };
  EXPECT_EQ(merged(water, at(water, 14.0)), 2u) << "exactly 14 m: kept";
  // The spacing asked is that of the later chunk's spot: 14 m is enough for water but under the 24
  // m of wide water, so the wide spot goes and the plain one stays.
  EXPECT_EQ(merged(water, at(wide, 14.0)), 1u) << "a wide spot needs 24 m";
  EXPECT_EQ(merged(water, at(water, 10.0)), 1u);
  EXPECT_EQ(merged(water, at(hollow, 17.0)), 2u);
  EXPECT_EQ(merged(water, at(hollow, 15.0)), 1u);
  EXPECT_EQ(merged(at(water, 40.0), water), 2u) << "only the lower chunks' spots count, whatever their place";
}

TEST(MergeSpots, ComparesWithTheNeighboursOwnLists) {
  // (0, 0)'s spot yields to (−1, −1)'s; (1, 1)'s would have yielded to it, and still does.
  MistState state;
  state.done[{-1, -1}] = {{MistSpot{0.0, 0.0, 0.0, 9.0f, 1, 0}}, nullptr};
  // 10 m from the spot of (−1, −1), under the 14 m of water, so this one is dropped.
  state.done[{0, 0}] = {{MistSpot{10.0, 0.0, 0.0, 9.0f, 1, 0}}, nullptr};
  state.done[{1, 1}] = {{MistSpot{64.0 + 3.0, 0.0, 0.0, 9.0f, 1, 0}}, nullptr};
  state.generation = 3;
  merge_spots(state);
  EXPECT_EQ(state.spots.size(), 2u);
  // `built` is empty in a new state, so the 3 can only have come from the merge copying
  // `generation`.
  EXPECT_EQ(state.built, std::optional<std::uint64_t>{3});
}

// A play world with the mist presenter; jobs are held until `run_jobs`.
struct MistWorld : ov_app::testing::HeldWorld {
  // With the default of 4 processors up to 4 jobs are in flight at once.
  explicit MistWorld(unsigned processors = 4) : HeldWorld("mist") {
    world.init_resource<ov_world::streaming::ChunkIndex>();
    MistState state;
    // Jobs are kept in `held` instead of going to threads, so pending work stays visible and the
    // tests run the same way each time.
    state.start_job = hold_jobs();
    state.processors = [processors] { return processors; };
    world.insert_resource(std::move(state));
    schedule.add_systems(ov_ecs::system<update_mist>());
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed start is recorded this way.
    if (!initialize()) ADD_FAILURE();
  }
  void settle() {
    // Each turn runs the system once and then the held jobs. It ends when a run reports no work
    // left and no job is held; the limit of 200 turns stops a world that would never settle.
    for (int k = 0; k < 200 && (run() > 0 || !held.empty()); ++k) run_jobs();
  }
  // Spawns the chunk and enters it in the index. For a coordinate already indexed the new entity
  // takes over the entry, while the older one stays in the world without one.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, ChunkData data) {
    data.coord = {i, j};
    const ov_ecs::Entity e =
        world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = {i, j}}, ChunkContent::make(std::move(data)));
    auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
    index.chunks[{i, j}] = e;
    // The system's key holds the index generation, so a change to the chunks has to raise it to be
    // noticed.
    index.generation += 1;
    return e;
  }
  void square(std::int32_t n) {
    // Makes (2n + 1)² chunks: 9 for n = 1, 121 for n = 5.
    for (std::int32_t j = -n; j <= n; ++j) {
      for (std::int32_t i = -n; i <= n; ++i) chunk(i, j, flat_chunk({i, j}));
    }
  }
  std::set<ChunkCoord> tracked() {
    // A started job moves its chunk from `wanted` to `pending`, so both lists together give the
    // chunks still to be placed.
    std::set<ChunkCoord> out(state().wanted.begin(), state().wanted.end());
    for (const PendingMist& p : state().pending) out.insert(p.coord);
    return out;
  }
  MistState& state() { return world.resource_mut<MistState>(); }
};

TEST(UpdateMist, WantsTheChunksWithinReachNearestFirstAndSettles) {
  MistWorld w(4);  // 2 workers: 4 jobs at once
  // Reaching out to 5 gives even chunk (4, 0) all its neighbours, so its absence below is due to
  // the reach and not to an unloaded block.
  w.square(5);
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 45u) << "7 × 7 without the corners";
  const std::set<ChunkCoord> tracked = w.tracked();
  EXPECT_TRUE(tracked.contains({3, 2}));
  EXPECT_TRUE(tracked.contains({-3, -2}));
  EXPECT_FALSE(tracked.contains({3, 3}));
  EXPECT_FALSE(tracked.contains({4, 0}));
  ASSERT_EQ(w.state().pending.size(), 4u);
  EXPECT_EQ(w.state().pending[0].coord, (ChunkCoord{0, 0})) << "nearest first";
  EXPECT_EQ(w.state().in_flight, 4u);
  w.settle();
  EXPECT_EQ(w.run(), 0u);
  EXPECT_EQ(w.state().done.size(), 45u);
  EXPECT_EQ(w.state().in_flight, 0u);
  EXPECT_TRUE(w.state().spots.empty()) << "flat dry ground";
}

TEST(UpdateMist, AChunkWaitsForItsNeighboursAndNeedsOneFocus) {
  MistWorld w;
  w.chunk(0, 0, pond_chunk(32.0, 32.0, 20.0, 0));
  EXPECT_EQ(w.run(), 0u) << "no focus";
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 0u) << "the neighbours are missing";
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i) {
      // The centre is left out, since a flat chunk there would replace the pond in the index.
      if (i != 0 || j != 0) w.chunk(i, j, flat_chunk({i, j}));
    }
  }
  // Only the centre has all nine chunks of its block; each of the other eight lacks some
  // neighbours and is not counted.
  EXPECT_EQ(w.run(), 1u);
  w.settle();
  EXPECT_EQ(w.state().spots.size(), 6u) << "the pond's spots";
  w.world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  EXPECT_EQ(w.run(), 0u) << "two foci: nothing";
}

TEST(UpdateMist, AChunkDecodedAgainIsPlacedAnew) {
  MistWorld w;
  w.square(1);
  // Takes the place of the flat chunk that `square` indexed at (0, 0).
  const ov_ecs::Entity home = w.chunk(0, 0, pond_chunk(32.0, 32.0, 20.0, 0));
  w.world.spawn(ov_world::WorldPos{32.0, 0.0, 32.0}, ov_world::streaming::StreamFocus{});
  w.run();
  ASSERT_EQ(w.state().pending.size(), 1u);
  // Decoded again while its job runs: the result is dropped and the chunk wanted again.
  w.world.insert(home, ChunkContent::make(pond_chunk(32.0, 32.0, 20.0, 2)));
  // The job began with the old content and finishes only after the new one is in. The next run
  // must compare the content identities and throw the result away.
  w.run_jobs();
  w.run();
  EXPECT_TRUE(w.state().done.empty());
  ASSERT_EQ(w.state().pending.size(), 1u) << "started again for the new content";
  w.settle();
  ASSERT_EQ(w.state().spots.size(), 3u);
  EXPECT_EQ(w.state().spots[0].wide, 1) << "the new content's wide water";
  // Decoded again once placed: the old spots go on the next rebuild, the new ones follow.
  w.world.insert(home, ChunkContent::make(flat_chunk({0, 0})));
  w.settle();
  EXPECT_TRUE(w.state().spots.empty());
  // Unloaded: its entry goes.
  w.world.resource_mut<ov_world::streaming::ChunkIndex>().chunks.erase({0, 0});
  // The entity is still in the world; losing its index entry, with the generation raised, is what
  // counts as unloading.
  w.world.resource_mut<ov_world::streaming::ChunkIndex>().generation += 1;
  w.run();
  EXPECT_FALSE(w.state().done.contains({0, 0}));
}

TEST(FillBanks, TakesTheNearestCountingSpotsWithTheirFade) {
  ov_render::mist::MistState out;
  std::vector<BankCandidate> scratch;
  const std::array<double, 3> origin{64.0, 2.0, -64.0};
  std::vector<MistSpot> spots;
  // The spots stand at z = 5, and their edges run from −4 m (k = 0) to about 136 m (k = 29). Those
  // up to k = 25 are nearer than 120 m, so with the wide spot 27 compete for 24 places.
  for (int k = 0; k < 30; ++k) spots.push_back({static_cast<double>(k) * 5.0, 5.0, 5.0, 9.0f, 1, 0});
  spots.push_back({-129.5, 0.0, 5.0, 9.0f, 0, 0});   // edge 120.5 m away: out
  // 118 − 16 = 102 m to the edge, halfway between 84 and 120, where the smooth fade is 0.5. That
  // puts it after k = 22 (101.1 m) and before k = 23 (106.1 m), in the last place.
  spots.push_back({-118.0, 0.0, 6.0, 16.0f, 1, 1});  // wide, edge 102 m: faded to one half
  fill_banks(out, spots, scratch, 0.0, 0.0, origin, {.plain = 0.5f, .wide = 0.8f});
  EXPECT_EQ(out.banks, 24u);
  // World (0, 5, 5) less the origin (64, 2, −64) is (−64, 3, 69), followed by the radius. A
  // `MistSpot` lists x, z, height, but a bank holds x, height, z.
  EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{-64.0f, 3.0f, 69.0f, 9.0f})) << "relative to the origin";
  EXPECT_FLOAT_EQ(out.block.alpha[0][0], 0.85f * 0.5f);
  // Only spots within reach: 23 water spots (k = 0 … 22) then the wide one at 102 m.
  EXPECT_FLOAT_EQ(out.block.banks[23][3], 16.0f);
  // Opacities are packed four to a vector, so bank 23 is component 3 of vector 5.
  EXPECT_FLOAT_EQ(out.block.alpha[5][3], static_cast<float>(0.85 * 0.8 * 0.5));

  fill_banks(out, spots, scratch, 0.0, 0.0, origin, {.plain = 0.0f, .wide = 0.8f});
  EXPECT_EQ(out.banks, 1u) << "without the plain amount only wide water counts";
  // `out` still held 24 banks from the call before; the entries past the new count must be
  // cleared, not just left uncounted.
  EXPECT_EQ(out.block.alpha[0][1], 0.0f);

  fill_banks(out, spots, scratch, 0.0, 0.0, origin, {.plain = 0.5f, .wide = 0.001f});
  // 0.001 is not above the limit, and that stops the plain banks too, though their own amount is
  // 0.5.
  EXPECT_EQ(out.banks, 0u) << "no wide amount: no banks at all";
  EXPECT_EQ(out.block.banks[0], (ov_render::Vec4{}));
  EXPECT_FALSE(ov_render::mist::has_mist(out));
}

TEST(MistWind, EachTimeAndSeedGetsItsOwnWindAndDriftWhateverWasAskedBefore) {
  // Worked out on a thread that asked nothing before, each question followed by another; then asked here one
  // after another, twice in a row and back again. −0 and 0 are other bits of the clock, and the seed counts.
  struct Question {
    double t;
    std::uint32_t seed;
  };
  // −0.0 equals 0.0 under `==` but has other bits. Question 3 returns as question 5 with another
  // time and seed in between, so an answer kept from the wrong question would show.
  const std::array<Question, 6> questions{{{0.0, 42}, {-0.0, 42}, {0.0, 43}, {299.5, 42}, {12345.6, 7}, {299.5, 42}}};
  std::vector<std::array<float, 2>> winds, drifts, drifts_along_another;
  // A new thread starts with fresh thread-local storage, so nothing asked earlier on this thread
  // can colour the expected answers. The join comes before the vectors are read.
  std::thread([&] {
    for (const Question& q : questions) {
      winds.push_back(mist_wind(q.t, q.seed));
      static_cast<void>(mist_wind(q.t + 1.0, q.seed + 1));  // forgotten before the next question
      drifts.push_back(mist_drift(q.t, q.seed));
      static_cast<void>(mist_drift(q.t + 1.0, q.seed + 1));
      // Same time and seed but another wind: this drift must not be confused with the one along
      // the mist's own wind just asked for.
      drifts_along_another.push_back(mist_drift(q.t, q.seed, {0.0f, 1.0f}));
      static_cast<void>(mist_drift(q.t + 1.0, q.seed + 1, {1.0f, 0.0f}));
    }
  }).join();
  // Compared as integers, so that 0 and −0 count as different and the match is exact to the bit.
  const auto bits = [](const std::array<float, 2>& v) {
    return std::array{std::bit_cast<std::uint32_t>(v[0]), std::bit_cast<std::uint32_t>(v[1])};
  };
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < questions.size(); ++n) {
      const Question& q = questions[n];
      // The second ask repeats the first at once; the outer rounds bring each question back after
      // the others.
      for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(bits(mist_wind(q.t, q.seed)), bits(winds[n])) << "round " << round << ", question " << n;
        EXPECT_EQ(bits(mist_drift(q.t, q.seed)), bits(drifts[n])) << "round " << round << ", question " << n;
        EXPECT_EQ(bits(mist_drift(q.t, q.seed, {0.0f, 1.0f})), bits(drifts_along_another[n]))
            << "round " << round << ", question " << n;
      }
    }
  }
  EXPECT_NE(bits(winds[0]), bits(winds[2])) << "another seed, another wind";
}

TEST(MistWind, TurnsSlowlyAndRepeats) {
  for (const double t : {0.0, 299.0, 600.0, 12345.6}) {
    const std::array<float, 2> w = mist_wind(t, 42);
    // The wind is a direction only, of length 1; the speed comes in with the drift.
    EXPECT_NEAR(std::hypot(w[0], w[1]), 1.0, 1e-6);
    EXPECT_EQ(mist_wind(t, 42), w);
  }
  const std::array<float, 2> a = mist_wind(1000.0, 7);
  const std::array<float, 2> b = mist_wind(1001.0, 7);
  // One second is 1/600 of an epoch, so the direction may barely move.
  EXPECT_NEAR(a[0], b[0], 0.05f);
  EXPECT_NEAR(a[1], b[1], 0.05f);
}

TEST(FillBanks, ABankAt110MetresFadesBySmoothTenOf36) {
  ov_render::mist::MistState out;
  std::vector<BankCandidate> scratch;
  // The edge is 150 − 40 = 110 m away, 10 m short of the end of the 36 m fade. With x = 10 / 36,
  // x² × (3 − 2x) = 0.0772 × 2.444 = 0.1886; a hollow and an amount of 1 leave it as it is.
  const std::vector<MistSpot> spots{{150.0, 0.0, 0.0, 40.0f, 0, 0}};
  fill_banks(out, spots, scratch, 0.0, 0.0, {0.0, 0.0, 0.0}, {.plain = 1.0f, .wide = 1.0f});
  EXPECT_NEAR(out.block.alpha[0][0], 0.18861, 1e-5);
}

// The 3 × 3 chunks around chunk (0, 0) of flat ground at 10 m, the focus chunk with water at 11 m when `wet`.
struct MistGround {
  std::array<ChunkData, 9> chunks;
  neighbours::ChunkNeighbours around{0, 0, {}};
  explicit MistGround(bool wet) {
    for (std::size_t k = 0; k < 9; ++k) {
      // k runs along x first: k = 2 is chunk (1, −1) and k = 4 the centre (0, 0).
      chunks[k] = flat_chunk({static_cast<std::int32_t>(k % 3) - 1, static_cast<std::int32_t>(k / 3) - 1});
      // All nine chunks get the water, so sprites that fall beyond the centre chunk find the same
      // surface.
      if (wet) chunks[k].water.assign(kMistGrid * kMistGrid, 11.0f);
      // The pointers lead into this object's own array: it must outlive every use of `around`, and
      // a copy of it would still point at the chunks of the first.
      around.contents[k] = &chunks[k];
    }
  }
};

// The morning layer stays off by default, so the sprites made from this come from the low layer
// alone.
MistLayers low_layer(float amount) {
  MistLayers layers;
  layers.layer1_amount = amount;
  layers.layer1_colour = {0.8f, 0.85f, 0.9f};
  layers.layer1_height = 2.0f;
  return layers;
}

TEST(MistParts, LayersAndTheirGround) {
  std::vector<MistParticle> scratch;
  const std::array<double, 3> origin{0.0, 4.0, 0.0};
  struct Case {
    const char* name;
    MistLayers layers;
    bool ground;
    bool wet;
    bool any;
    float top;  // above the base, for the low layer
  };
  MistLayers morning;
  morning.layer2_on = true;
  morning.layer2_alpha = 0.2f;
  const Case cases[] = {
      {"no chunks: every candidate dropped", low_layer(1.0f), false, false, false, 0.0f},
      {"layer 1 at 0.001 is off", low_layer(0.001f), true, false, false, 0.0f},
      {"dry ground: the low layer's top at 1.1 m", low_layer(1.0f), true, false, true, 1.1f},
      {"water: 0.6 of the height, top at 0.84 m", low_layer(1.0f), true, true, true, 0.7f * 1.2f},
      {"the morning layer alone", morning, true, false, true, 1.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MistGround ground(c.wet);
    const neighbours::ChunkNeighbours none{0, 0, {}};
    ov_render::mist::MistState out;
    // One scratch list serves all cases, so sprites left over from the case before would show up
    // as wrong counts or heights.
    fill_parts(out, c.layers, c.ground ? ground.around : none, 32.0, 32.0, origin, 500.0, 7, scratch);
    EXPECT_EQ(out.parts > 0, c.any);
    // The surface in render space: the water at 11 or the ground at 10, less the origin's height
    // of 4, gives 7 or 6.
    const float base = (c.wet ? 11.0f : 10.0f) - 4.0f;
    for (std::uint32_t k = 0; k < out.parts; ++k) {
      EXPECT_FLOAT_EQ(out.block.part_ground[k][0], base + c.top);
      EXPECT_EQ(out.block.part_ground[k][1], c.layers.layer2_on ? 0.0f : 1.0f);
      EXPECT_GT(out.block.part_color[k][3], 0.002f);
      // The opacity limit is the layer's own: its alpha of 0.2 for the morning layer, 0.14 for the
      // low layer at amount 1.
      EXPECT_LE(out.block.part_color[k][3], c.layers.layer2_on ? 0.2f : 0.14f);
      const float h1 = c.wet ? 1.2f : 2.0f;
      if (!c.layers.layer2_on) {
        // Centres sit at least 0.35 of the layer's height above the surface: 6 + 0.7 = 6.7 on dry
        // ground, 7 + 0.42 = 7.42 over water. The size tops out at (3 × 2 + 5) × 1.5 = 16.5 dry
        // and 12.9 wet; the 1e-4 allows for float rounding.
        EXPECT_GE(out.block.parts[k][1], base + h1 * 0.35f - 1e-4f);
        EXPECT_LE(out.block.parts[k][3], (3.0f * h1 + 5.0f) * 1.5f + 1e-4f);
      }
    }
  }
}

// A focus far out, where the 8 m mist cells saturate at the ends of their range: the walk over the cells
// around it ends, and with no chunk there no part is made.
TEST(MistParts, AFocusAtTheEndsOfTheCellRangeEndsWithNoParts) {
  std::vector<MistParticle> scratch;
  MistLayers both = low_layer(1.0f);
  both.layer2_on = true;
  both.layer2_alpha = 0.2f;
  const neighbours::ChunkNeighbours none{0, 0, {}};
  // 1e12 m divided by 8 is cell 1.25e11, far past the 2.1e9 of a 32-bit index. A walk that counts
  // up to and including the largest index could run forever, so a mistake here would show as a
  // hang and not as a failed count.
  for (const std::array<double, 2> focus : {std::array<double, 2>{1.0e12, 0.0}, std::array<double, 2>{-1.0e12, 1.0e12},
                                            std::array<double, 2>{0.0, -1.0e12}}) {
    ov_render::mist::MistState out;
    fill_parts(out, both, none, focus[0], focus[1], {0.0, 0.0, 0.0}, 500.0, 7, scratch);
    EXPECT_EQ(out.parts, 0u) << focus[0] << ", " << focus[1];
  }
}

TEST(MistParts, TheNearest256FarthestFirstAndTheSameEveryRun) {
  MistGround ground(false);
  std::vector<MistParticle> scratch;
  ov_render::mist::MistState out;
  // Both layers, the low one at double amount, give more sprites than fit, so the limit of 256 is
  // really reached.
  MistLayers both = low_layer(2.0f);
  both.layer2_on = true;
  both.layer2_alpha = 0.2f;
  fill_parts(out, both, ground.around, 20.0, 40.0, {0.0, 0.0, 0.0}, 1234.0, 99, scratch);
  // Fatal on failure, since the loop below reads all 256 entries.
  ASSERT_EQ(out.parts, 256u);
  const auto distance = [&](std::uint32_t k) {
    return std::hypot(out.block.parts[k][0] - 20.0, out.block.parts[k][2] - 40.0);
  };
  // Stored positions are floats while the sort used doubles, so neighbours at almost the same
  // distance may seem swapped by less than a millimetre.
  for (std::uint32_t k = 0; k + 1 < 256; ++k) EXPECT_GE(distance(k) + 1e-3, distance(k + 1));
  ov_render::mist::MistState again;
  fill_parts(again, both, ground.around, 20.0, 40.0, {0.0, 0.0, 0.0}, 1234.0, 99, scratch);
  // Compares the whole block, unused entries included, so these must come out the same as well.
  EXPECT_EQ(std::memcmp(&again.block, &out.block, sizeof(out.block)), 0);
  // The frame sync hands over the wind it made for the block: the same sprites.
  ov_render::mist::MistState handed;
  // The wind handed in must be that of the same time and seed, or the sprites would drift
  // elsewhere.
  fill_parts(handed, both, ground.around, 20.0, 40.0, {0.0, 0.0, 0.0}, 1234.0, 99, scratch, mist_wind(1234.0, 99));
  EXPECT_EQ(std::memcmp(&handed.block, &out.block, sizeof(out.block)), 0);
}

TEST(MistParts, AgeFadeAndDrift) {
  EXPECT_EQ(mist_age_fade(0.0), 0.0);
  EXPECT_EQ(mist_age_fade(1.0), 0.0);
  EXPECT_EQ(mist_age_fade(0.15), 1.0);
  EXPECT_EQ(mist_age_fade(0.7), 1.0);
  // Halfway through the fade-out from 0.7 to 1. The division leaves a rounding error, hence the
  // looser comparison.
  EXPECT_DOUBLE_EQ(mist_age_fade(0.85), 0.5);
  const std::array<float, 2> drift = mist_drift(900.0, 5);
  const std::array<float, 2> dir = mist_wind(900.0, 5);
  const float speed = std::hypot(drift[0], drift[1]);
  // 0.6 × 0.2 = 0.12 up to 0.6 × 0.5 = 0.30 metres per second.
  EXPECT_GE(speed, 0.6f * 0.2f - 1e-6f);
  EXPECT_LE(speed, 0.6f * 0.5f + 1e-6f);
  // The cross product of two parallel vectors is zero.
  EXPECT_NEAR(drift[0] * dir[1] - drift[1] * dir[0], 0.0f, 1e-6f) << "along the wind";
}

// The frame sync's step over a play world whose focus stands in a chunk that is indexed before its content
// comes in: the mist finds no ground until then, and the content reaches it though nothing else changed.
class SyncMistWorld : public testing::SyncSuite {
 protected:
  void SetUp() override {
    testing::SyncSuite::SetUp();
    world_.insert_resource(ov_render::sky::compute(ov_render::sky::default_input()));
    world_.insert_resource(game::Clock{100.0});
    ov_world::sky::Weather weather;
    // The low layer is as dense as the weather's mist, so 1 switches it on and a count of 0 can
    // only mean missing ground.
    weather.mist = 1.0f;
    world_.insert_resource(weather);
    // No spots are placed, so the test depends on sprites alone and not on banks.
    world_.insert_resource(MistState{});
    world_.insert_resource(ov_world::streaming::ChunkIndex{});
    world_.spawn(ov_world::WorldPos{32.0, 10.0, 32.0}, ov_world::streaming::StreamFocus{});
  }
  // Runs one frame of the mist and gives the number of sprites that reached the renderer's passes.
  std::uint32_t parts() {
    in_weather(*renderer_, [&](auto& w) { sync_mist(world_, w); });
    return renderer_->world.passes().weather.mist_state.parts;
  }
};

TEST_F(SyncMistWorld, AChunksContentComingInReachesTheMistsGround) {
  // Indexed as loaded but without a `ChunkContent`, which is how a chunk looks before its content
  // arrives.
  const ov_ecs::Entity home =
      world_.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, ChunkCoord{0, 0}});
  auto& index = world_.resource_mut<ov_world::streaming::ChunkIndex>();
  index.chunks[ChunkCoord{0, 0}] = home;
  ++index.generation;
  // After two frames with the same inputs the step lets its last result stand, so by the third it
  // is at rest and the content has to wake it.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(parts(), 0u) << "no ground yet, frame " << frame;
  }
  // The index generation is not raised this time: the changed content alone must make the step
  // run.
  world_.insert(home, ChunkContent::make(flat_chunk({0, 0})));
  EXPECT_GT(parts(), 0u) << "the content that came in is the mist's ground";
}

// The step's key tells apart any one of the inputs it holds, so that a frame with one of them changed runs the
// step.
TEST(MistKey, EveryInputCounts) {
  MistKey base;
  base.time = 1;
  base.focused = true;
  base.focus = {2, 3, 4};
  base.passes_made = 5;
  neighbours::ChunkNeighbours around;
  // Marks the centre chunk's content with an id other than 0, so that the last case can change it
  // to 0.
  around.content_ids[4] = 6;
  base.ground.read(nullptr, around);
  const MistKey same = base;
  // Without this, a comparison that always said "different" would pass every case below.
  EXPECT_TRUE(base == same);
  struct Case {
    const char* name;
    void (*change)(MistKey&);
  };
  // `MistKey` compares its fields by hand, so a new field needs a line in that operator and a case
  // here; otherwise a change in it would go unseen and the step would keep its old result.
  const std::array<Case, 7> cases{{
      {"time", [](MistKey& k) { k.time = 9; }},
      {"focused", [](MistKey& k) { k.focused = false; }},
      {"focus x", [](MistKey& k) { k.focus[0] = 9; }},
      {"focus y", [](MistKey& k) { k.focus[1] = 9; }},
      {"focus z", [](MistKey& k) { k.focus[2] = 9; }},
      {"passes made", [](MistKey& k) { k.passes_made = 9; }},
      {"ground", [](MistKey& k) { k.ground.content_ids[4] = 0; }},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a new copy each time, so exactly one input differs.
    MistKey other = base;
    c.change(other);
    EXPECT_FALSE(base == other);
  }
}

}  // namespace
}  // namespace ov_app::mist
