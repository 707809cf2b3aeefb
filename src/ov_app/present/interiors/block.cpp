/*
 * Turns the list of shown interiors into fixed-size lighting rows and a growing list of shelter
 * boxes. A build zeroes the rows counted last time, sets the day light, then walks the near list
 * once, resolving each id to its building, interior and chunk. Rooms, openings and flames of all
 * lit buildings share flat arrays, and a building's index row says which stretch of each is its
 * own. World positions are worked out in doubles and narrowed to floats after the render origin is
 * taken off. The near list, the chunk index and the door openness are read as they stand, so they
 * must be current before the call.
 */
#include "ov_app/present/interiors/block.hpp"

#include "ov_app/present/interiors/indoors.hpp"
#include "ov_app/present/interiors/spots.hpp"
#include "ov_base/math.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ov_app::interiors {
namespace {

// Writes below are bounded by these four limits alone, so none may exceed the length of its row
// arrays in `Indoors`. Running out of buildings or rooms shuts later buildings out of the light,
// while running out of openings or flames only cuts those lists short.
constexpr std::size_t kBuildings = 8;
constexpr std::size_t kRooms = 48;
constexpr std::size_t kOpenings = 48;
constexpr std::size_t kFlames = 32;

float f32(double v) { return static_cast<float>(v); }

// A building's frame: a point (lx, lz) of it lies at (bx + lx·c + lz·s, bz − lx·s + lz·c).
struct Frame {
  double x = 0.0, y = 0.0, z = 0.0, c = 1.0, s = 0.0;
  // With c = 0 and s = 1 the local point (1, 0) lands at (x, z − 1). The door directions further
  // down repeat this turn by hand, without the translation, so the two must keep the same signs.
  std::array<double, 2> world(double lx, double lz) const { return {x + lx * c + lz * s, z - lx * s + lz * c}; }
};

// A room's rectangle after growth, still in the building's frame: it must go through
// `Frame::world` before it means anything in the world.
struct Grown {
  double x0, z0, x1, z1;
};
Grown grown(const ov_realm::Rect& a) {
  return {a.min_x - kRoomGrowth, a.min_z - kRoomGrowth, a.max_x + kRoomGrowth, a.max_z + kRoomGrowth};
}

// The windows of the inside the index holds for `id`, with its chunk's corner; none when the chunk is gone.
struct Windows {
  // Null when the chunk is there but its content, or this position in it, is not. The building is
  // then still lit, just without windows. The pointer reaches into the chunk's content, so it is
  // good only while that content stays unchanged.
  const std::vector<ov_world::chunk_data::InsideMark>* marks = nullptr;
  double corner_x = 0.0, corner_z = 0.0;
};
std::optional<Windows> windows_of(const Interiors& state, const ov_ecs::World& world, std::uint32_t id) {
  const auto at = state.by_building.find(id);
  if (at == state.by_building.end()) return std::nullopt;
  const auto [chunk, position] = at->second;
  if (!world.contains(chunk)) return std::nullopt;
  const auto* where = world.get<ov_world::streaming::Chunk>(chunk);
  if (where == nullptr) return std::nullopt;
  Windows out{nullptr, where->coord.origin_x(), where->coord.origin_z()};
  if (const auto* content = world.get<ov_world::chunk_data::ChunkContent>(chunk)) {
    const auto& insides = content->data()->insides;
    // The position comes from the index and the list from the chunk, so the bound is checked
    // before the index is trusted.
    if (position < insides.size()) out.marks = &insides[position].marks;
  }
  return out;
}

bool is_door(const ov_realm::Realm& realm, const ov_realm::InteriorOpening& opening) {
  return realm.text(opening.label) != "none";
}

// Empties the rows the last build counted, which leaves the block as `{}`: every row past the counts is zero
// already (the block starts so and each build writes only rows it counts). A steady frame then clears its few
// rows, not the whole 4.6 KB block.
void clear_counted(ov_render::Indoors& block) {
  // The value type is taken from the row array itself, so one lambda serves both float and integer
  // rows; the minimum keeps a count larger than the array from running past its end.
  const auto clear = [](auto& rows, std::uint32_t n) {
    std::fill_n(rows.begin(), std::min<std::size_t>(n, rows.size()), typename std::decay_t<decltype(rows)>::value_type{});
  };
  // Copied before anything is cleared, because the counts say how many rows to zero and are
  // themselves reset at the end.
  const ov_render::UVec4 count = block.count;
  clear(block.place, count[0]);
  clear(block.reach, count[0]);
  clear(block.span, count[0]);
  clear(block.index, count[0]);
  clear(block.room, count[1]);
  clear(block.room_y, count[1]);
  clear(block.open_at, count[2]);
  clear(block.open_dir, count[2]);
  clear(block.flame_at, count[3]);
  clear(block.flame_col, count[3]);
  block.count = {};
  block.day = {};
  block.dim = {};
}

// Whether the day light was found for these very inputs, bit for bit (a NaN among them matches itself, and a
// zero of the other sign does not match).
bool same_day_inputs(const IndoorDayAt& at, double time_of_day, const ov_world::sky::Weather& w) {
  // Wetness is not compared, so a change in it alone keeps the stored light.
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return std::bit_cast<std::uint64_t>(at.time_of_day) == std::bit_cast<std::uint64_t>(time_of_day) &&
         bits(at.weather.clouds) == bits(w.clouds) && bits(at.weather.rain) == bits(w.rain) &&
         bits(at.weather.storm) == bits(w.storm) && bits(at.weather.mist) == bits(w.mist);
}

}  // namespace

void build_indoor_block(Interiors& state, const BlockInputs& in) {
  ov_render::Indoors& block = state.indoor_block;
  clear_counted(block);
  // The time of day and the weather move once a game tick: the frames between ticks (most of them, at the
  // usual frame rates) take the day light found for the same inputs.
  if (!state.indoor_day_at || !same_day_inputs(*state.indoor_day_at, in.time_of_day, in.weather)) {
    const IndoorDay light = indoor_day(in.time_of_day, in.weather);
    state.indoor_day_at = IndoorDayAt{in.time_of_day, in.weather, light.day, light.dim};
  }
  block.day = state.indoor_day_at->day;
  block.dim = state.indoor_day_at->dim;
  // Day light is set and old shelters are dropped before the early return, so a call without a
  // realm still leaves a valid day and no shelter from the previous frame.
  state.shelters.clear();
  if (in.realm == nullptr || in.world == nullptr || in.lights == nullptr) return;
  const ov_realm::Realm& realm = *in.realm;
  const double ox = in.origin[0], oy = in.origin[1], oz = in.origin[2];
  std::size_t buildings = 0, rooms = 0, openings = 0, flames = 0;

  for (const std::uint32_t id : state.near) {
    const ov_realm::RealmBuilding* building = building_of(realm, id);
    if (building == nullptr || !building->interior || *building->interior >= realm.interiors.size()) continue;
    const ov_realm::RealmInterior& interior = realm.interiors[*building->interior];
    const std::optional<Windows> windows = windows_of(state, *in.world, id);
    if (!windows) continue;
    const Frame frame{building->origin.x, building->base_height, building->origin.z, building->rot_cos,
                      building->rot_sin};
    // Found once per building, from the spots at its origin, and shared by all its flames.
    const IndoorStrengths strengths = indoor_strengths(spots_along(*in.lights, frame.x, frame.z), in.lights->block);

    for (const ov_realm::InteriorRoom& room : interior.rooms) {
      const Grown g = grown(room.area);
      const auto centre = frame.world((g.x0 + g.x1) / 2.0, (g.z0 + g.z1) / 2.0);
      // A box is its centre and turn, then its half sizes with bottom and top. For a room from
      // floor 0 to top 2.5 on a base at 3, with the render origin at height 0, it spans 2.7 to
      // 5.55; the lit room below reaches a little higher, to 5.75.
      state.shelters.push_back(
          {{{f32(centre[0] - ox), f32(centre[1] - oz), f32(frame.c), f32(frame.s)},
            {f32(std::fabs(g.x1 - g.x0) / 2.0), f32(std::fabs(g.z1 - g.z0) / 2.0),
             f32(room.floor - 0.3 + frame.y - oy), f32(room.top + 0.05 + frame.y - oy)}}});
    }
    // Placed after the shelters on purpose: a building beyond the lighting limits still keeps the
    // rain out. Nothing has been written to the block for it yet, so skipping leaves no uncounted
    // row behind.
    if (buildings >= kBuildings || interior.rooms.empty() || rooms >= kRooms) continue;

    const std::size_t first_room = rooms;
    // Largest squared distance from the building's origin to a grown room corner. Turning does not
    // change distances, so local coordinates serve. A room of ±2.12 by ±1.62 gives 4.4944 + 2.6244
    // = 7.1188, stored as 7.6188 with the 0.5 margin added below.
    double r2 = 0.0;
    double lowest = 0.0, highest = 0.0;
    for (const ov_realm::InteriorRoom& room : interior.rooms) {
      if (rooms >= kRooms) break;
      const Grown g = grown(room.area);
      const double bottom = room.floor - 0.3 + frame.y - oy;
      const double top = room.top + 0.25 + frame.y - oy;
      block.room[rooms] = {f32(g.x0), f32(g.z0), f32(g.x1), f32(g.z1)};
      block.room_y[rooms] = {f32(bottom), f32(top), 0.0f, 0.0f};
      for (const double x : {g.x0, g.x1}) {
        for (const double z : {g.z0, g.z1}) r2 = std::max(r2, x * x + z * z);
      }
      // The first room replaces the starting zeros; otherwise a building whose rooms lie wholly
      // above the render origin would report a span reaching down to 0.
      lowest = rooms == first_room ? bottom : std::min(lowest, bottom);
      highest = rooms == first_room ? top : std::max(highest, top);
      ++rooms;
    }

    const std::size_t first_opening = openings;
    if (windows->marks != nullptr) {
      for (const ov_world::chunk_data::InsideMark& window : *windows->marks) {
        if (openings >= kOpenings) break;
        const auto& p = window.point;
        const auto& v = window.values;
        // Window points are relative to the chunk's corner, not the building: corner 64 plus 20
        // less a render origin of 64 gives 20. The strength is the product of the last two values,
        // such as 1.5 · 2 = 3.
        block.open_at[openings] = {f32(windows->corner_x + static_cast<double>(p[0]) - ox),
                                   f32(static_cast<double>(p[1]) - oy),
                                   f32(windows->corner_z + static_cast<double>(p[2]) - oz), v[2] * v[3]};
        block.open_dir[openings] = {v[0], v[1], 0.0f, 0.0f};
        ++openings;
      }
    }
    for (const ov_realm::InteriorOpening& door : interior.openings) {
      if (openings >= kOpenings) break;
      if (!is_door(realm, door)) continue;
      // Door keys give each building 64 slots, so codes must stay below 64 to keep clear of the
      // next building's keys. A door without an entry counts as shut.
      const auto swing = state.door_openness.find(id * 64u + door.code);
      const std::optional<double> strength = door_opening(
          swing == state.door_openness.end() ? 0.0 : static_cast<double>(swing->second), door.width, door.height);
      if (!strength) continue;
      const double a = static_cast<double>(door.facing) * ov_base::kPi / 2.0;
      const auto at = frame.world(door.at.x, door.at.z);
      // The light sits at the door's middle: base 3, foot 0 and height 2 put it at 4 before the
      // render origin is taken off.
      block.open_at[openings] = {f32(at[0] - ox), f32(frame.y + door.at.y + door.height / 2.0 - oy),
                                 f32(at[1] - oz), f32(*strength)};
      const double sa = ov_base::sin(a), ca = ov_base::cos(a);
      // This is the local direction (−sin a, −cos a) turned by the building's frame. A facing of 1
      // in a building turned by 30° gives about (−0.866, 0.5).
      block.open_dir[openings] = {f32(-(frame.c * sa + frame.s * ca)), f32(-(frame.c * ca - frame.s * sa)), 0.0f,
                                  0.0f};
      ++openings;
    }

    const std::size_t first_flame = flames;
    for (const ov_realm::InteriorFire& fire : interior.fires) {
      if (flames >= kFlames) break;
      // A kind index beyond the realm's strings becomes no kind instead of an out-of-range read,
      // and such a light burns as a lamp.
      const std::optional<std::string_view> kind =
          fire.kind < realm.strings.size() ? std::optional(realm.text(fire.kind)) : std::nullopt;
      const std::array<double, 3> colour = flame_factors(kind);
      const double strength = fire_kind(kind) ? strengths.fire : strengths.lamp;
      const auto at = frame.world(fire.at.x, fire.at.z);
      const double y = frame.y + fire.at.y;
      // The phase uses the world position, not the one relative to the render origin, so flames do
      // not jump when the origin moves, and flames in different places flicker out of step.
      const double p = at[0] * 0.37 + in.clock + at[1] * 0.11;
      // The two waves add at most 0.14 either way, so the factor stays between 0.72 and 1.
      const double flicker = 0.86 + 0.09 * ov_base::sin(11.3 * p) + 0.05 * ov_base::sin(23.7 * p + 1.3);
      const double r = flicker * strength * fire.strength * 4.0;
      block.flame_at[flames] = {f32(at[0] - ox), f32(y - oy), f32(at[1] - oz), f32(fire.radius)};
      block.flame_col[flames] = {f32(r), f32(r * colour[1]), f32(r * colour[2]), 0.0f};
      ++flames;
    }

    const auto b = buildings;
    block.place[b] = {f32(frame.x - ox), f32(frame.z - oz), f32(frame.c), f32(frame.s)};
    block.reach[b] = {f32(frame.x - ox), f32(frame.z - oz), f32(r2 + 0.5), 0.0f};
    block.span[b] = {f32(lowest), f32(highest), 0.0f, 0.0f};
    // Openings and flames each pack their first row into the low 16 bits and their count into the
    // high ones: first flame 21 with 3 flames is 21 + 3 · 65536 = 196629. The limits above are far
    // below 65536, so the halves cannot mix.
    block.index[b] = {static_cast<std::uint32_t>(first_room), static_cast<std::uint32_t>(rooms - first_room),
                      static_cast<std::uint32_t>(first_opening + (openings - first_opening) * 65536),
                      static_cast<std::uint32_t>(first_flame + (flames - first_flame) * 65536)};
    ++buildings;
    // Updated as each building is finished. No path leaves the loop body between its first row and
    // this line, so the counts cover all written rows, which the next clearing depends on.
    block.count = {static_cast<std::uint32_t>(buildings), static_cast<std::uint32_t>(rooms),
                   static_cast<std::uint32_t>(openings), static_cast<std::uint32_t>(flames)};
  }
}

}  // namespace ov_app::interiors
