#include "ov_app/present/water/wakes_sync.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_anim/rowing.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/wild_events.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/wind_gusts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ov_app::wakes {
namespace {

using Vec3 = std::array<double, 3>;

constexpr double kStroke = 2.6;
constexpr double kPi = 3.14159265358979323846;

// The boat's rotation Ry(heading + π) · Rx(−pitch) · Rz(roll) applied to p.
Vec3 boat_turn(const ov_sim::view::BoatView& boat, Vec3 p) {
  const double cr = std::cos(boat.roll), sr = std::sin(boat.roll);
  p = {p[0] * cr - p[1] * sr, p[0] * sr + p[1] * cr, p[2]};
  const double cp = std::cos(-boat.pitch), sp = std::sin(-boat.pitch);
  p = {p[0], p[1] * cp - p[2] * sp, p[1] * sp + p[2] * cp};
  const double yaw = boat.heading + kPi;
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  return {p[0] * cy + p[2] * sy, p[1], -p[0] * sy + p[2] * cy};
}

// The blade point of the oar on side `s` in the boat's frame for the stroke angles.
Vec3 blade_point(double s, const ov_anim::rowing::Oars& a) {
  const double a0 = a.sweep, a1 = a.dip;
  return {s * (0.6472 + 1.33 * std::cos(a1) * std::cos(a0)), 0.4298 - 1.33 * std::sin(a1),
          -0.22 + 1.33 * std::cos(a1) * std::sin(a0)};
}

std::int32_t chunk_of(double v) {
  const double c = std::floor(v / 64.0);
  return ov_base::saturating_cast<std::int32_t>(c);
}

// The content of the indexed chunk (i, j): none when the chunk is not indexed, null while it is indexed with its
// content still to come.
std::optional<const ov_world::chunk_data::ChunkContent*> indexed_content(const ov_world::streaming::ChunkIndex& index,
                                                                         const ov_ecs::World& world, std::int32_t i,
                                                                         std::int32_t j) {
  const auto found = index.chunks.find(ov_world::ChunkCoord{i, j});
  if (found == index.chunks.end()) return std::nullopt;
  return world.get<ov_world::chunk_data::ChunkContent>(found->second);
}

// The data a content holds, or null; valid while the content component holds it (the frame).
const ov_world::chunk_data::ChunkData* data_of(const ov_world::chunk_data::ChunkContent* content) {
  return content != nullptr && content->attachment ? content->get() : nullptr;
}

// The data of the loaded chunk (i, j), or null.
const ov_world::chunk_data::ChunkData* loaded_data(const ov_world::streaming::ChunkIndex& index,
                                                   const ov_ecs::World& world, std::int32_t i, std::int32_t j) {
  return data_of(indexed_content(index, world, i, j).value_or(nullptr));
}

}  // namespace

BoatWakeInput boat_input(const ov_sim::view::BoatView& boat) {
  BoatWakeInput in;
  in.position = boat.pos;
  in.velocity = {boat.vx, boat.vy, boat.vz};
  const Vec3 axis = boat_turn(boat, {0.0, 0.0, 1.0});
  const double length = std::hypot(axis[0], axis[2]);
  in.forward = length > 0.0 ? std::array<double, 2>{axis[0] / length, axis[2] / length}
                            : std::array<double, 2>{0.0, 1.0};
  double t = std::fmod(boat.phase, kStroke);
  if (t < 0.0) t += kStroke;
  if (!(t >= 0.0 && t < kStroke)) t = 0.0;
  if (boat.seats[0] == 0 || boat.oars_idle != 0 || !(t <= 0.85)) return in;
  const ov_anim::rowing::Oars now = ov_anim::rowing::update(static_cast<float>(t));
  const ov_anim::rowing::Oars later = ov_anim::rowing::update(static_cast<float>(t + 0.05));
  for (std::size_t k = 0; k < 2; ++k) {
    const double s = k == 0 ? 1.0 : -1.0;
    const Vec3 p0 = blade_point(s, now), p1 = blade_point(s, later);
    const Vec3 at = boat_turn(boat, p0);
    const Vec3 moved = boat_turn(boat, {(p1[0] - p0[0]) / 0.05, (p1[1] - p0[1]) / 0.05, (p1[2] - p0[2]) / 0.05});
    Oar& oar = in.oars[k];
    oar.present = 1;
    oar.position = {boat.pos[0] + at[0], boat.pos[1] + at[1], boat.pos[2] + at[2]};
    oar.velocity = {moved[0] + boat.vx, moved[1] + boat.vy, moved[2] + boat.vz};
  }
  return in;
}

namespace {

float fresh_gust_intensity(std::uint32_t seed, double now, double fx, double fz, double storm,
                           std::array<float, 2>& wind) {
  const ov_world::wind::Gusts g = ov_world::wind::gusts_at(seed, now, fx, fz, storm);
  wind = g.direction;
  const double q = static_cast<double>(g.time) -
                   (static_cast<double>(g.direction[0]) * fx + static_cast<double>(g.direction[1]) * fz) / 12.0;
  float top = 0.0f;
  for (const ov_world::wind::GustBand& band : g.bands) {
    const auto u = static_cast<float>((q - static_cast<double>(band.start)) / static_cast<double>(band.duration));
    if (std::abs(u) < 1.0f) top = std::max(top, (1.0f - u * u) * (1.0f - u * u) * band.strength);
  }
  return std::min(1.0f, std::max(top + g.steady, 0.0f));
}

}  // namespace

float gust_intensity(std::uint32_t seed, double now, double fx, double fz, double storm, std::array<float, 2>* wind) {
  // Asked once a frame with the frame's clock and focus, which stand still while the game is paused or loading:
  // the last answer is kept on each thread and given again for the same bits.
  struct Asked {
    std::array<std::uint64_t, 4> bits{};
    std::uint32_t seed = 0;
    bool held = false;
    float answer = 0.0f;
    std::array<float, 2> wind{};
  };
  thread_local Asked last;
  const std::array<std::uint64_t, 4> bits{std::bit_cast<std::uint64_t>(now), std::bit_cast<std::uint64_t>(fx),
                                          std::bit_cast<std::uint64_t>(fz), std::bit_cast<std::uint64_t>(storm)};
  if (!last.held || last.bits != bits || last.seed != seed) {
    last.answer = fresh_gust_intensity(seed, now, fx, fz, storm, last.wind);
    last.bits = bits;
    last.seed = seed;
    last.held = true;
  }
  if (wind != nullptr) *wind = last.wind;
  return last.answer;
}

namespace {

// The grids of a chunk's data, when it has both. The content component holds the data for the frame; the
// spans stay valid while it does.
std::optional<ChunkGrids> grids_in(const ov_world::chunk_data::ChunkData* data) {
  if (data == nullptr || data->heights.size() != 4225 || data->water.size() != 4225) return std::nullopt;
  return ChunkGrids{data->heights, data->water};
}

}  // namespace

std::optional<ChunkGrids> chunk_grids(const ov_world::streaming::ChunkIndex& index, const ov_ecs::World& world,
                                      std::int32_t i, std::int32_t j) {
  return grids_in(loaded_data(index, world, i, j));
}

namespace {

// The frame's people (`seen`) become the last positions: sorted by id, then by place in the frame's list,
// so that of one id the last listed stays. Kept out of line (its sort is long): a frame without people
// runs only the check before the call.
[[gnu::noinline]] void remember_people(WakeInputs& inputs) {
  std::sort(inputs.seen.begin(), inputs.seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  inputs.previous.clear();
  for (std::size_t n = 0; n < inputs.seen.size(); ++n) {
    const auto id = static_cast<std::uint32_t>(inputs.seen[n].first >> 32);
    if (n + 1 < inputs.seen.size() && static_cast<std::uint32_t>(inputs.seen[n + 1].first >> 32) == id) continue;
    inputs.previous.push_back({id, inputs.seen[n].second});
  }
}

// The window's ground handed to the renderer anew. Kept out of line: a steady frame runs only the key check.
[[gnu::noinline, gnu::cold]] void hand_ground(WakeInputs& inputs, const WakeFrame& frame,
                                              ov_render::wakes::WakeState& wake, std::array<std::int64_t, 2> origin,
                                              const GroundKey& key) {
  namespace rw = ov_render::wakes;
  const std::vector<GroundSample> samples = window_ground(origin[0], origin[1], wake.ground_side, frame.grids);
  std::vector<rw::GroundPair> grid(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) grid[k] = {samples[k].ground, samples[k].water};
  rw::set_ground(wake, std::move(grid), origin);
  inputs.ground_key = key;
}

}  // namespace

void step_wakes(WakeInputs& inputs, const WakeFrame& frame, ov_render::wakes::WakeState& wake) {
  namespace rw = ov_render::wakes;
  const double fx = frame.focus[0], fz = frame.focus[2];
  // The window and its ground.
  if (frame.lean && wake.size != kLeanWindow) rw::set_window(wake, kLeanWindow);
  const std::optional<std::array<std::int64_t, 2>> current =
      wake.pending ? std::optional(wake.pending->origin) : wake.origin;
  const std::array<std::int64_t, 2> origin = place_window(current, fx, fz, wake.size);
  const bool mask_held = frame.grids_stamp && inputs.mask_stamp == frame.grids_stamp && inputs.ground_key &&
                         inputs.ground_key->ox == origin[0] && inputs.ground_key->oz == origin[1] &&
                         inputs.mask_size == wake.size;
  const GroundKey key{origin[0], origin[1],
                      mask_held ? inputs.ground_key->mask : chunk_mask(origin[0], origin[1], wake.size, frame.grids)};
  inputs.mask_stamp = frame.grids_stamp;
  inputs.mask_size = wake.size;
  // A renderer that forgot its window (a new window size) is handed the ground again.
  if (!inputs.ground_key || *inputs.ground_key != key || !current) [[unlikely]] {
    hand_ground(inputs, frame, wake, origin, key);
  }

  // The sources.
  inputs.scratch.clear();
  const double dt = inputs.last_clock ? std::max(frame.now - *inputs.last_clock, 0.0) : 0.0;
  inputs.last_clock = frame.now;
  if (!inputs.splashes.empty()) age_splashes(inputs.splashes, dt);
  if (!frame.raised.empty()) inputs.splashes.insert(inputs.splashes.end(), frame.raised.begin(), frame.raised.end());
  for (const ov_sim::view::EntityView& body : frame.bodies) body_wake(body, frame.now, inputs.scratch);
  for (const BoatWakeInput& boat : frame.boats) boat_wake(boat, inputs.scratch);
  inputs.seen.clear();
  for (std::size_t n = 0; n < frame.people.size(); ++n) {
    const PersonAt& person = frame.people[n];
    std::array<double, 3> vel{};
    const auto old = std::lower_bound(inputs.previous.begin(), inputs.previous.end(), person.id,
                                      [](const PersonAt& at, std::uint32_t id) { return at.id < id; });
    if (dt > 0.0 && old != inputs.previous.end() && old->id == person.id) {
      for (std::size_t k = 0; k < 3; ++k) vel[k] = (person.pos[k] - old->pos[k]) / dt;
    }
    inputs.seen.emplace_back((std::uint64_t{person.id} << 32) | (n & 0xFFFFFFFFu), person.pos);
    const double dx = person.pos[0] - frame.focus[0], dy = person.pos[1] - frame.focus[1];
    const double dz = person.pos[2] - frame.focus[2];
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= static_cast<double>(wake.size))) continue;
    const std::optional<double> depth = frame.depth_at ? frame.depth_at(person.pos[0], person.pos[2]) : std::nullopt;
    if (!depth || !(*depth > 0.0)) continue;
    ov_sim::view::EntityView view;
    view.kind = 4;
    view.pos = person.pos;
    view.vel = vel;
    view.radius = 0.4;
    view.footing_value = *depth;
    body_wake(view, frame.now, inputs.scratch);
  }
  if (!inputs.seen.empty() || !inputs.previous.empty()) remember_people(inputs);
  for (const Splash& splash : inputs.splashes) {
    if (splash.age < kSplashLife) inputs.scratch.push_back(splash_source(splash));
  }

  // Steps, wind and lapping.
  const WakeSteps steps = wake_steps(wake.accumulator, dt);
  wake.steps = frame.lean ? std::min(steps.count, 1u) : steps.count;
  wake.accumulator = frame.lean && steps.count > 1 ? 0.0 : steps.accumulator;
  wake.wind = frame.wind;
  wake.lapping = frame.gust;

  // The nearest 64 splats in the window.
  wake.splats.clear();
  const std::optional<std::array<std::int64_t, 2>> placed =
      wake.pending ? std::optional(wake.pending->origin) : wake.origin;
  // No source, no splat: a frame with nothing in the water near the focus skips the choice.
  if (placed && !inputs.scratch.empty()) {
    const std::size_t n =
        nearest_splats(inputs.scratch, Window{(*placed)[0], (*placed)[1], wake.size}, {fx, fz}, inputs.chosen);
    wake.splats.assign(inputs.chosen.begin(), inputs.chosen.begin() + static_cast<std::ptrdiff_t>(n));
  }
  wake.active = wake.has_water;
}

namespace {

// What the play world's grids and depth ask, set each frame before the step runs.
struct Lookups {
  const ov_world::streaming::ChunkIndex* index = nullptr;
  const ov_ecs::World* world = nullptr;
  bool* waiting = nullptr;
};

// One thread's frame of the step and the lists it points into, kept between frames. The frame's two
// functions are made once, over `lookups`: made and destroyed each frame they cost two calls of their managers
// and the bytes of their set-up on the step's every-frame path.
struct HeldFrame {
  std::vector<Splash> raised;
  std::vector<ov_sim::view::BoatView> own_blend;
  std::vector<BoatWakeInput> boats;
  std::vector<PersonAt> people;
  Lookups lookups;
  WakeFrame frame;
};

[[gnu::noinline, gnu::cold]] void bind_lookups(HeldFrame& held) {
  const Lookups* const asked = &held.lookups;
  held.frame.grids = [asked](std::int32_t i, std::int32_t j) -> std::optional<ChunkGrids> {
    const auto content = indexed_content(*asked->index, *asked->world, i, j);
    if (content && *content == nullptr) *asked->waiting = true;
    return grids_in(data_of(content.value_or(nullptr)));
  };
  held.frame.depth_at = [asked](double x, double z) -> std::optional<double> {
    const std::int32_t i = chunk_of(x), j = chunk_of(z);
    const auto* data = loaded_data(*asked->index, *asked->world, i, j);
    if (data == nullptr) return std::nullopt;
    const auto a = static_cast<float>(x - 64.0 * i), b = static_cast<float>(z - 64.0 * j);
    const std::optional<float> level = ov_world::chunk_data::water_at(*data, a, b);
    const std::optional<float> ground = ov_world::chunk_data::sample_grid(data->heights, a, b);
    if (!level || !ground) return std::nullopt;
    return static_cast<double>(*level) - static_cast<double>(*ground);
  };
}

// `blended`: the frame's boats blended, or none to blend them here.
void sync_wakes_held(ov_ecs::World& play_world, WakeInputs& inputs, ov_render::wakes::WakeState& wake, bool lean,
                     std::optional<std::span<const ov_sim::view::BoatView>> blended) {
  const auto& host = play_world.resource<play::sim_host::SimHost>();
  const double now = play_world.resource<game::Clock>().seconds;
  const auto& index = play_world.resource<ov_world::streaming::ChunkIndex>();
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  const std::array<double, 3> at =
      focus ? std::array<double, 3>{focus->x, focus->y, focus->z} : std::array<double, 3>{};

  static thread_local HeldFrame held;
  if (!held.frame.grids) [[unlikely]] {
    bind_lookups(held);
  }
  held.raised.clear();
  for (const ov_sim::events::Event& event : host.events) {
    if (const auto* s = event.get<ov_sim::systems::collision::Splashed>()) {
      held.raised.push_back({{s->x, s->y, s->z}, s->strength, 0.0});
    } else if (const auto* w = event.get<ov_sim::systems::life::WildSplash>()) {
      held.raised.push_back({{w->x, w->y, w->z}, 0.5, 0.0});
    }
  }
  if (!blended) {
    ov_sim::view::interpolate_boat_views(host.previous.boats, host.current.boats, host.alpha, held.own_blend);
    blended = held.own_blend;
  }
  held.boats.clear();
  for (const ov_sim::view::BoatView& boat : *blended) held.boats.push_back(boat_input(boat));
  held.people.clear();
  for (const ov_sim::view::PersonView& p : host.current.people) {
    held.people.push_back({p.realm_index, {p.x, p.y, p.z}});
  }
  // The window's chunks answer the same until a chunk is put into the index or taken out of it (the index's
  // generation counts both) or the content of one already indexed comes in (contents are never changed or
  // taken off): a steady frame in play asked the index for every chunk of the window, a hash lookup and a
  // shared count each.
  const std::optional<std::uint64_t> grids_stamp =
      inputs.grids_waiting ? std::nullopt : std::optional(index.generation);
  inputs.grids_waiting = false;
  held.lookups = {&index, &play_world, &inputs.grids_waiting};
  const ov_world::regions::RegionMap* regions = nullptr;
  if (const auto* set = play_world.get_resource<ov_world::regions::RegionMapSet>()) regions = set->map();
  const auto* weather = play_world.get_resource<ov_world::sky::Weather>();
  std::array<float, 2> wind{};
  const float gust = gust_intensity(regions != nullptr ? regions->seed : 0, now, at[0], at[2],
                                    weather != nullptr ? weather->storm : 0.0, &wind);
  WakeFrame& frame = held.frame;
  frame.now = now;
  frame.focus = at;
  frame.raised = held.raised;
  frame.bodies = host.views;
  frame.boats = held.boats;
  frame.people = held.people;
  frame.grids_stamp = grids_stamp;
  frame.wind = wind;
  frame.gust = gust;
  frame.lean = lean;
  step_wakes(inputs, frame, wake);
}

}  // namespace

namespace {

void sync_wakes_of(ov_ecs::World& play_world, ov_render::wakes::WakeState& wake, bool lean,
                   std::optional<std::span<const ov_sim::view::BoatView>> blended) {
  // Worked on in its place, not taken out of the world and put back (nothing of the step reads it from the
  // world): the box's two moves cost more than the step's look-ups.
  WakeInputs* inputs = play_world.get_resource_mut<WakeInputs>();
  if (inputs == nullptr) ov_base::fatal("wakes: no WakeInputs in the play world");
  sync_wakes_held(play_world, *inputs, wake, lean, blended);
}

}  // namespace

void sync_wakes(ov_ecs::World& play_world, ov_render::wakes::HandOver& wakes, bool lean) {
  sync_wakes_of(play_world, wakes.wake, lean, std::nullopt);
}

void sync_wakes(ov_ecs::World& play_world, ov_render::wakes::HandOver& wakes, bool lean,
                std::span<const ov_sim::view::BoatView> blended) {
  sync_wakes_of(play_world, wakes.wake, lean, blended);
}

}  // namespace ov_app::wakes
