// The wakes, effects and ice presenters fed by a scripted run of the simulation, as the game step and the frame
// sync feed them: a knight walks off the shore into a lake and swims, a pushed-off boat drifts across it, a
// full-charge ice shard freezes a skeleton on the bank, an arrow shatters it and a second arrow drops into the
// lake. Every frame runs one tick through the host, the presenters' game-step halves, then their frame-sync
// halves onto an offscreen renderer; the tests read what reached the renderer: the wake splats, the particle
// bursts and the crystal instance groups.
#include "ov_app/frame/time.hpp"
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/particles.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/particles/system.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/lake_chunk.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace ov_app {
namespace {

namespace combat = ov_sim::systems::combat;
namespace pt = ov_render::particles;
namespace rw = ov_render::wakes;
using ov_sim::fighting::ProjectileKind;

constexpr double kDt = 1.0 / 30.0;
constexpr int kFrames = 150;
// The lake: water 2 m deep from x = 30 to x = 50 over chunk (0, 0), its surface at 0; dry ground west of it.
constexpr double kShore = 30.0;
// The script's times, in frames.
constexpr int kWalkUntil = 60;     // the knight walks east from (26, 0, 10) until then
constexpr int kShardAt = 20;       // the ice shard is loosed at the skeleton
constexpr int kArrowAt = 45;       // the arrow that shatters it
constexpr int kDropAt = 90;        // the arrow dropped into the lake
constexpr std::array<double, 3> kSkeleton{20.0, 0.0, 40.0};
constexpr std::array<double, 3> kFocus{32.0, 0.0, 24.0};

// What reached the renderer in one frame, with the host's views and events it came from.
struct Seen {
  std::vector<rw::Splat> splats;
  std::array<std::int64_t, 2> window{};
  std::vector<pt::Burst> bursts;
  std::size_t shards = 0, ice_bursts = 0, body_ice = 0;  // the ice presenter's lists
  std::array<std::size_t, 3> groups{};  // instances of the shard, burst and body groups in the renderer
  ov_sim::view::EntityView knight, skeleton;
  std::optional<ov_sim::view::BoatView> boat;
  std::optional<ov_sim::systems::collision::Splashed> splashed;
  std::optional<combat::FoeFrozen> frozen;
  std::optional<combat::FoeShattered> shattered;
  std::optional<combat::ProjectileHit> into_water;  // a hit of code 4
};

// One renderer and one run for the suite: the script is played once and every frame kept.
class PresentersFeed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer = ov_render::testing::offscreen_renderer(32, 32).release();
    frames = new std::vector<Seen>(play_script(*renderer));
  }
  static void TearDownTestSuite() {
    delete frames;
    delete renderer;
    frames = nullptr;
    renderer = nullptr;
  }

  static std::vector<Seen> play_script(ov_render::Renderer& r);

  // The first frame whose `field` is set.
  template <class Field>
  static std::optional<int> first(Field field) {
    for (int f = 0; f < kFrames; ++f) {
      if (((*frames)[static_cast<std::size_t>(f)].*field).has_value()) return f;
    }
    return std::nullopt;
  }
  // The splats of frame `f` whose centre lies within `reach` of world (x, z).
  static std::vector<rw::Splat> splats_at(int f, double x, double z, double reach) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    std::vector<rw::Splat> out;
    for (const rw::Splat& splat : s.splats) {
      const double wx = static_cast<double>(splat.pos[0]) + static_cast<double>(s.window[0]);
      const double wz = static_cast<double>(splat.pos[1]) + static_cast<double>(s.window[1]);
      if (std::hypot(wx - x, wz - z) <= reach) out.push_back(splat);
    }
    return out;
  }
  // The kinds of frame `f`'s bursts starting within `reach` of `at`, in hand-over order.
  static std::vector<std::uint32_t> kinds_at(int f, const std::array<double, 3>& at, double reach) {
    std::vector<std::uint32_t> out;
    for (const pt::Burst& b : (*frames)[static_cast<std::size_t>(f)].bursts) {
      const double d = std::hypot(b.at[0] - at[0], b.at[1] - at[1], b.at[2] - at[2]);
      if (d <= reach) out.push_back(b.ids[0]);
    }
    return out;
  }

  static inline ov_render::Renderer* renderer = nullptr;
  static inline std::vector<Seen>* frames = nullptr;
};

std::uint32_t add_skeleton(ov_sim::Simulation& sim) {
  namespace c = ov_sim::components;
  const std::uint32_t id = ov_sim::ids::next_id(sim.world.resource_mut<ov_sim::ids::Ids>());
  ov_sim::fighting::Foe foe{.state = 2};
  foe.engaged = 1;
  foe.stored_health = 400.0;
  const ov_ecs::Entity e =
      sim.world.spawn(c::Id{id}, c::Kind{2},
                      c::Body{.x = kSkeleton[0], .y = kSkeleton[1], .z = kSkeleton[2], .radius = 0.4, .on_ground = 1},
                      c::Health{.current = 400.0, .maximum = 400.0}, std::move(foe));
  sim.world.resource_mut<ov_sim::ids::Ids>().map[id] = e;
  return id;
}

void loose(play::sim_host::SimHost& host, ProjectileKind kind, std::array<double, 3> at, std::array<double, 3> v,
           double power) {
  const std::uint32_t id = ov_sim::ids::next_id(host.sim.world.resource_mut<ov_sim::ids::Ids>());
  host.sim.world.resource_mut<ov_sim::fighting::Projectiles>().list.push_back(
      {.x = at[0], .y = at[1], .z = at[2], .vx = v[0], .vy = v[1], .vz = v[2], .power = power, .lifetime = 4.0,
       .id = id, .owner = host.player, .shot = id, .kind = kind});
}

// The crystal model as its loader leaves it: the four variants as parts "v0" to "v3", uploaded.
void load_crystal(ov_ecs::World& world) {
  auto& registry = world.resource_mut<models::ModelRegistry>();
  const std::uint32_t slot = models::find_entry(registry, ice::kCrystalModel)->slot;
  models::ModelContents contents;
  contents.part_names = {"v0", "v1", "v2", "v3"};
  contents.part_bounds.resize(4);
  contents.variant_count = 4;
  ASSERT_TRUE(models::install_model(registry, ice::kCrystalModel, slot, contents));
  ASSERT_TRUE(models::mark_loaded(registry, ice::kCrystalModel, slot));
}

std::vector<Seen> PresentersFeed::play_script(ov_render::Renderer& r) {
  ov_sim::Simulation sim = ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = 0x5EED, .options = {}});
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  ov_sim::add_chunk(sim.world, ov_sim::testing::lake_chunk(0, 30, 50));
  ov_sim::add_chunk(sim.world, ov_sim::testing::lake_chunk(-1, 65));
  // Forward is (−sin h, −cos h): the knight faces east, the boat north (+z).
  const double east = -std::numbers::pi / 2.0;
  const std::uint32_t knight = ov_sim::spawn_player(sim.world, 26.0, 0.0, 10.0, east);
  const std::uint32_t skeleton = add_skeleton(sim);
  sim.world.resource_mut<ov_sim::boating::Boats>().list.push_back(
      {.x = 40.0, .z = 20.0, .heading = std::numbers::pi, .vz = 3.5, .mooring_x = 40.0, .mooring_z = 20.0});

  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(ov_world::MenusOnly{});
  world.insert_resource(ov_world::streaming::ChunkIndex{});
  world.insert_resource(game::Clock{});
  world.insert_resource(models::new_registry(std::nullopt));
  world.insert_resource(lights::LightSet{});
  world.insert_resource(smoke::Chimneys{});
  world.insert_resource(wakes::WakeInputs{});
  world.spawn(ov_world::WorldPos{kFocus[0], kFocus[1], kFocus[2]}, ov_world::streaming::StreamFocus{});
  effects::init(world);
  ice::init(world);
  world.insert_resource(play::sim_host::host_around(std::move(sim), knight));
  ov_render::renderer_models(r);

  std::vector<Seen> seen;
  for (int f = 0; f < kFrames; ++f) {
    auto& host = world.resource_mut<play::sim_host::SimHost>();
    if (f == kShardAt) loose(host, ProjectileKind::IceShard, {20.0, 1.0, 46.0}, {0.0, 0.0, -20.0}, 2.0);
    if (f == kArrowAt) loose(host, ProjectileKind::Arrow, {20.0, 1.0, 46.0}, {0.0, 0.0, -30.0}, 1.0);
    if (f == kDropAt) loose(host, ProjectileKind::Arrow, {36.0, 3.0, 14.0}, {0.0, -12.0, 0.0}, 1.0);
    // The game step: one tick, then the presenters' halves of it.
    const std::uint32_t count = play::sim_host::start_ticks(host, kDt, false);
    play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) {
      ov_sim::resources::PlayerInput in{.player = knight, .yaw = east};
      if (f < kWalkUntil) in.move_y = 1.0;
      return in;
    });
    play::sim_host::finish_ticks(host);
    world.resource_mut<game::Clock>().seconds += kDt;
    effects::sync_effects(world, kDt, true);
    ice::sync_ice(world, kDt);
    if (f == 0) load_crystal(world);
    // The frame sync's halves.
    ov_render::wakes::HandOver wakes = ov_render::wakes_hand_over(r);
    wakes::sync_wakes(world, wakes);
    ov_render::prepare_wakes(r, wakes);
    ov_render::particles::HandOver particles = ov_render::particles_hand_over(r);
    effects::effects_handover(world, particles);
    ov_render::prepare_particles(r, particles);
    ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(r);
    ice::ice_handover(world, moving);
    ov_render::prepare_moving(r, moving);

    Seen s;
    const auto& after = world.resource<play::sim_host::SimHost>();
    // The views as the presenters read them: blended between the snapshots by the host's alpha.
    for (const ov_sim::view::EntityView& v : after.views) {
      if (v.id == knight) s.knight = v;
      if (v.id == skeleton) s.skeleton = v;
    }
    std::vector<ov_sim::view::BoatView> boats;
    ov_sim::view::interpolate_boat_views(after.previous.boats, after.current.boats, after.alpha, boats);
    if (!boats.empty()) s.boat = boats.front();
    for (const ov_sim::events::Event& e : after.events) {
      if (const auto* w = e.get<ov_sim::systems::collision::Splashed>()) s.splashed = *w;
      if (const auto* z = e.get<combat::FoeFrozen>()) s.frozen = *z;
      if (const auto* z = e.get<combat::FoeShattered>()) s.shattered = *z;
      if (const auto* h = e.get<combat::ProjectileHit>(); h != nullptr && h->code == 4) s.into_water = *h;
    }
    s.splats = r.wake.splats;
    s.window = r.wake.pending ? r.wake.pending->origin : *r.wake.origin;
    for (const auto& bytes : r.particle_frame.state.bursts) {
      pt::Burst b;
      std::memcpy(&b, bytes.data(), sizeof b);
      s.bursts.push_back(b);
    }
    // What the frame's particle recording does with them.
    r.particle_frame.state.bursts.clear();
    r.particle_frame.state.emit_count = 0;
    const ice::Ice& ice_state = world.resource<ice::Ice>();
    s.shards = ice_state.shards.size();
    s.ice_bursts = ice_state.bursts_out.size();
    s.body_ice = ice_state.bodies_out.size();
    const auto& groups = r.models->state.groups.map;
    const std::array<std::uint64_t, 3> keys{ice::kShardGroup, ice::kBurstGroup, ice::kBodyGroup};
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto found = groups.find(keys[k]);
      s.groups[k] = found != groups.end() ? found->second.instances.size() : 0;
    }
    seen.push_back(std::move(s));
  }
  return seen;
}

// The knight's wake: none on the bank, one source while he wades; his entry's splash, fading to nothing by half a second; then, swimming,
// one source about his middle whose press bobs between 0.045 × 0.75 and 0.045 × 1.25.
TEST_F(PresentersFeed, TheKnightsSplashFadesWithinHalfASecondAndTheSwimmerPressesAsHeBobs) {
  const std::optional<int> entry = first(&Seen::splashed);
  ASSERT_TRUE(entry) << "the knight goes into the lake with a splash";
  const Seen& at_entry = (*frames)[static_cast<std::size_t>(*entry)];
  EXPECT_GE(at_entry.splashed->x, kShore - 0.4) << "where his body meets the water";
  EXPECT_EQ(at_entry.splashed->y, 0.0) << "on the water's surface";
  // On the bank nothing; wading down the last metre of the shore one source about his middle, pressing
  // (0.25 … 1) × 0.04 × the depth ÷ 0.6.
  std::size_t dry = 0, wading = 0;
  for (int f = 0; f < *entry; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    const std::vector<rw::Splat> his = splats_at(f, s.knight.pos[0], s.knight.pos[2], 2.0);
    const double depth = s.knight.footing_value;
    if (!(depth >= 0.03)) {
      EXPECT_TRUE(his.empty()) << "on dry land, frame " << f;
      ++dry;
      continue;
    }
    ++wading;
    ASSERT_EQ(his.size(), 1u) << "frame " << f;
    const float d = static_cast<float>(std::min(depth / 0.6, 1.0));
    EXPECT_NEAR(his[0].radius, static_cast<float>(std::max(s.knight.radius, 0.3)), 1e-6f);
    EXPECT_GE(his[0].press, 0.25f * 0.04f * d - 1e-6f) << "frame " << f;
    EXPECT_LE(his[0].press, 0.04f * d + 1e-6f) << "frame " << f;
  }
  EXPECT_GT(dry, 5u);
  EXPECT_GT(wading, 0u);
  // The splash: press 0.4 s (1 − 2 age), radius 0.4 s + 0.3, until it is half a second old.
  const float strength = static_cast<float>(at_entry.splashed->strength);
  std::size_t shown = 0;
  for (int f = *entry; f < *entry + 20 && f < kFrames; ++f) {
    const double age = (f - *entry) * kDt;
    bool found = false;
    for (const rw::Splat& splat : splats_at(f, at_entry.splashed->x, at_entry.splashed->z, 0.01)) {
      if (splat.drag != 0.0f) continue;  // the swimmer's own
      found = true;
      EXPECT_NEAR(splat.press, 0.4f * strength * static_cast<float>(1.0 - 2.0 * age), 1e-5f) << "frame " << f;
      EXPECT_NEAR(splat.radius, 0.4f * strength + 0.3f, 1e-6f);
    }
    if (age < 0.49) {
      EXPECT_TRUE(found) << "the splash at " << age << " s";
    } else if (age > 0.51) {
      EXPECT_FALSE(found) << "the splash at " << age << " s";
    }
    shown += found ? 1 : 0;
  }
  EXPECT_GE(shown, 15u);
  // Swimming: exactly one source of his, 1.6 × his radius wide, pressing 0.045 × (0.75 … 1.25).
  std::size_t swimming = 0;
  for (int f = *entry + 20; f < kFrames; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    if (s.knight.footing_b2 == 0) continue;
    ++swimming;
    const std::vector<rw::Splat> his = splats_at(f, s.knight.pos[0], s.knight.pos[2], 0.5);
    ASSERT_EQ(his.size(), 1u) << "frame " << f;
    EXPECT_NEAR(his[0].radius, 1.6f * static_cast<float>(std::max(s.knight.radius, 0.3)), 1e-5f);
    EXPECT_GE(his[0].press, 0.045f * 0.75f - 1e-6f);
    EXPECT_LE(his[0].press, 0.045f * 1.25f + 1e-6f);
    EXPECT_EQ(his[0].drag, 3.0f);
  }
  EXPECT_GT(swimming, 60u);
}

// The drifting boat: three sources on its bow axis at the bow, the middle and the stern, 0.35 of its length
// apart, pressing 0.06, each foaming 1.2 × smooth((speed − 0.8) / 2.2): the full 1.2 while it still makes
// 3 m/s, less as it slows.
TEST_F(PresentersFeed, TheDriftingBoatStirsBowMiddleAndSternWithHullFoamByItsSpeed) {
  std::size_t fast = 0, slower = 0;
  for (int f = 1; f < kFrames; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    ASSERT_TRUE(s.boat);
    const ov_sim::view::BoatView& b = *s.boat;
    const std::vector<rw::Splat> hull = splats_at(f, b.pos[0], b.pos[2], 0.36 * 3.9368);
    ASSERT_EQ(hull.size(), 3u) << "frame " << f;
    const float speed = static_cast<float>(std::hypot(b.vx, b.vz));
    const float u = std::clamp((speed - 0.8f) / 2.2f, 0.0f, 1.0f);
    std::vector<double> along;
    for (const rw::Splat& splat : hull) {
      EXPECT_EQ(splat.press, 0.06f);
      EXPECT_NEAR(splat.foam, 1.2f * u * u * (3.0f - 2.0f * u), 1e-4f) << "frame " << f;
      // Ahead is along (−sin h, −cos h).
      const double bx = static_cast<double>(splat.pos[0]) + static_cast<double>(s.window[0]) - b.pos[0];
      const double bz = static_cast<double>(splat.pos[1]) + static_cast<double>(s.window[1]) - b.pos[2];
      along.push_back(bx * -std::sin(b.heading) + bz * -std::cos(b.heading));
    }
    std::sort(along.begin(), along.end());
    EXPECT_NEAR(along[0], -0.35 * 3.9368, 0.05) << "frame " << f;
    EXPECT_NEAR(along[1], 0.0, 0.05) << "frame " << f;
    EXPECT_NEAR(along[2], 0.35 * 3.9368, 0.05) << "frame " << f;
    fast += speed >= 3.0f && std::fabs(hull[0].foam + hull[1].foam + hull[2].foam - 3.6f) < 1e-5f ? 1 : 0;
    slower += speed < 2.5f ? 1 : 0;
  }
  EXPECT_GT(fast, 0u) << "pushed off at 3.5 m/s";
  EXPECT_GT(slower, 0u) << "the water slows it";
}

// The bursts: the knight's splash (drops 4 and spray 6 on the water), the freeze's ice burst (37, 35, 38, 36,
// 39) and the shatter's (37, 43, 44, 38, 39) a metre over the skeleton's feet, and an arrow into the lake
// splashing at strength 0.12.
TEST_F(PresentersFeed, EventsOfTheRunGiveTheirBurstsWhereTheyHappen) {
  const std::optional<int> entry = first(&Seen::splashed);
  ASSERT_TRUE(entry);
  const Seen& e = (*frames)[static_cast<std::size_t>(*entry)];
  const std::array<double, 3> splash{e.splashed->x, e.splashed->y, e.splashed->z};
  EXPECT_EQ(kinds_at(*entry, splash, 0.05), (std::vector<std::uint32_t>{4, 6}));
  const auto strength_of = [&](int f, std::uint32_t kind) {
    for (const pt::Burst& b : (*frames)[static_cast<std::size_t>(f)].bursts) {
      if (b.ids[0] == kind) return b.at[3];
    }
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(strength_of(*entry, 4), static_cast<float>(e.splashed->strength));

  const std::optional<int> frozen = first(&Seen::frozen);
  ASSERT_TRUE(frozen) << "the full-charge shard freezes the skeleton";
  EXPECT_GT(*frozen, kShardAt);
  // The freeze's ice burst a metre over the feet; about it the shard's strike, the chips of bone (2) and
  // sparks (0) of its blow and a second ice burst where it struck.
  const std::array<double, 3> over{kSkeleton[0], kSkeleton[1] + 1.0, kSkeleton[2]};
  EXPECT_EQ(kinds_at(*frozen, over, 0.01), (std::vector<std::uint32_t>{37, 35, 38, 36, 39}));
  EXPECT_EQ(kinds_at(*frozen, over, 0.6), (std::vector<std::uint32_t>{37, 35, 38, 36, 39, 2, 0, 37, 35, 38, 36, 39}));

  const std::optional<int> shattered = first(&Seen::shattered);
  ASSERT_TRUE(shattered) << "the arrow shatters the frozen skeleton";
  EXPECT_GT(*shattered, kArrowAt);
  EXPECT_FALSE((*frames)[static_cast<std::size_t>(*shattered)].shattered->fire);
  EXPECT_EQ(kinds_at(*shattered, over, 0.01), (std::vector<std::uint32_t>{37, 43, 44, 38, 39}));

  const std::optional<int> dropped = first(&Seen::into_water);
  ASSERT_TRUE(dropped) << "the second arrow strikes the lake";
  const combat::ProjectileHit& h = *(*frames)[static_cast<std::size_t>(*dropped)].into_water;
  EXPECT_EQ(kinds_at(*dropped, {h.x, h.y, h.z}, 0.05), (std::vector<std::uint32_t>{4, 6}));
  EXPECT_FLOAT_EQ(strength_of(*dropped, 4), 0.12f);
  // An arrow in the water raises no wake splash: only bodies and animals splash the wake.
  EXPECT_TRUE(splats_at(*dropped, h.x, h.z, 0.05).empty());
}

// The crystals: none before the shard flies; five about the shard in flight; the frozen skeleton's block,
// growing with the freeze; the shatter's burst and the scatter on the ground a metre below, the block gone;
// each list handed to the renderer as its own group, and a list that empties leaves the renderer.
TEST_F(PresentersFeed, TheShardTheFrozenBlockAndTheShatterReachTheRenderersGroups) {
  for (int f = 0; f < kShardAt; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    EXPECT_EQ(s.shards + s.ice_bursts + s.body_ice, 0u) << "frame " << f;
    EXPECT_EQ(s.groups, (std::array<std::size_t, 3>{})) << "frame " << f;
  }
  const std::optional<int> frozen = first(&Seen::frozen);
  const std::optional<int> shattered = first(&Seen::shattered);
  ASSERT_TRUE(frozen && shattered);
  std::size_t flying = 0;
  for (int f = kShardAt; f < *frozen; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    EXPECT_EQ(s.shards, 5u) << "frame " << f;
    EXPECT_EQ(s.groups[0], s.shards);
    flying += 1;
  }
  EXPECT_GT(flying, 0u);
  // The freeze and the shard's strike burst crystals too (11 to 15 each), and the block grows on the skeleton
  // until it shatters.
  const Seen& at_freeze = (*frames)[static_cast<std::size_t>(*frozen)];
  EXPECT_GE(at_freeze.ice_bursts, 22u);
  EXPECT_EQ(at_freeze.groups[1], at_freeze.ice_bursts);
  std::size_t block = 0;
  for (int f = *frozen + 1; f < *shattered; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    EXPECT_EQ(s.skeleton.foe_flags[2], 1) << "frame " << f;
    EXPECT_GE(s.body_ice, 9u) << "frame " << f;
    block = s.body_ice;
    EXPECT_EQ(s.groups[2], s.body_ice);
  }
  EXPECT_GE(block, 20u) << "nine crystals about the feet and eleven climbing the body";
  // The shatter: a burst of 11 to 15 crystals and a ground scatter of 30 growing in; the block cleared, the
  // chill's five frost crystals left while the skeleton stays chilled.
  std::size_t most = 0;
  for (int f = *shattered; f < *shattered + 15; ++f) {
    const Seen& s = (*frames)[static_cast<std::size_t>(f)];
    EXPECT_EQ(s.skeleton.foe_flags[2], 0) << "frame " << f;
    // The clearing frame leaves nothing; the chill shows again from the next.
    const bool frost = f > *shattered && s.skeleton.foe_flags[1] != 0;
    EXPECT_EQ(s.body_ice, frost ? 5u : 0u) << "frame " << f;
    EXPECT_EQ(s.groups[2], s.body_ice);
    EXPECT_EQ(s.groups[1], s.ice_bursts);
    most = std::max(most, s.ice_bursts);
  }
  // Three bursts (the strike's, the freeze's, the shatter's) and the three scatters under them, the bursts
  // of the freeze still growing out when the shatter comes.
  EXPECT_GE(most, 11u + 30u + 30u);
  EXPECT_LE(most, 3u * 15u + 3u * 30u);
  // The last frame: the bursts have gone, the scatter melts on.
  const Seen& last = (*frames)[kFrames - 1];
  EXPECT_EQ(last.shards, 0u);
  EXPECT_EQ(last.groups[0], 0u);
  EXPECT_EQ(last.ice_bursts, 30u);
}


// The same script on a second renderer hands over the same splats, bursts and crystals, frame by frame and
// byte for byte: nothing of the run depends on more than its inputs.
TEST_F(PresentersFeed, TheScriptPlayedAgainHandsOverTheSameBytes) {
  const std::unique_ptr<ov_render::Renderer> other = ov_render::testing::offscreen_renderer(32, 32);
  const std::vector<Seen> again = play_script(*other);
  ASSERT_EQ(again.size(), frames->size());
  for (std::size_t f = 0; f < again.size(); ++f) {
    const Seen& a = (*frames)[f];
    const Seen& b = again[f];
    ASSERT_EQ(a.splats, b.splats) << "frame " << f;
    ASSERT_EQ(a.window, b.window) << "frame " << f;
    ASSERT_EQ(a.bursts.size(), b.bursts.size()) << "frame " << f;
    for (std::size_t k = 0; k < a.bursts.size(); ++k) {
      ASSERT_EQ(std::memcmp(&a.bursts[k], &b.bursts[k], sizeof(pt::Burst)), 0) << "frame " << f << " burst " << k;
    }
    ASSERT_EQ(a.shards, b.shards) << "frame " << f;
    ASSERT_EQ(a.ice_bursts, b.ice_bursts) << "frame " << f;
    ASSERT_EQ(a.body_ice, b.body_ice) << "frame " << f;
    ASSERT_EQ(a.groups, b.groups) << "frame " << f;
  }
  const auto& groups = renderer->models->state.groups.map;
  const auto& other_groups = other->models->state.groups.map;
  for (const std::uint64_t key : {ice::kBurstGroup, ice::kBodyGroup}) {
    ASSERT_EQ(groups.count(key), other_groups.count(key));
    if (groups.count(key) == 0) continue;
    const auto& x = groups.at(key).instances;
    const auto& y = other_groups.at(key).instances;
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
      EXPECT_EQ(x[k].transform, y[k].transform) << k;
      EXPECT_EQ(x[k].random, y[k].random) << k;
      EXPECT_EQ(x[k].tint, y[k].tint) << k;
      EXPECT_EQ(x[k].part, y[k].part) << k;
    }
  }
}

}  // namespace
}  // namespace ov_app
