#include "ov_sim/view/people_views.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/chunk_coord.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::view {

namespace {

namespace path = systems::people::path;
using net::replica::PersonRecord;

// Acts during which a person at its spot shows what it is busy with.
constexpr std::uint8_t kCarryAct = 14;
constexpr std::uint8_t kServeAct = 16;
// The act of a fiddler playing: an alternate actor always shows its other animation then.
constexpr std::uint8_t kFiddleAct = 7;

// An angle of the wire, 1/65536 of a turn in the low 16 bits, in radians in (−π, π].
double wire_angle_of_view(std::int64_t value) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
  double a = static_cast<double>(u) * (1.0 / 65536.0) * (2.0 * std::numbers::pi);
  if (a > std::numbers::pi) a -= 2.0 * std::numbers::pi;
  return a;
}

// A wire value that must fit a u32, 0 when it does not.
std::uint32_t wire_u32_or_zero(std::int64_t value) {
  if (value < 0 || value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return 0;
  return static_cast<std::uint32_t>(value);
}

std::uint8_t view_flag(bool set) { return set ? 1 : 0; }

// The revision of a people record: the low 32 bits of FNV-1a 64 over its eleven fields, each as 8 bytes low
// byte first, so that any change a viewer could show changes it.
std::uint32_t record_revision(const PersonRecord& record) {
  PersonRecord fields = record;
  std::uint64_t h = 0xCBF29CE484222325u;
  for (unsigned k = 1; k <= 11; ++k) {
    const auto word = static_cast<std::uint64_t>(net::replica::person_field(fields, k));
    for (unsigned b = 0; b < 8; ++b) {
      h ^= (word >> (8 * b)) & 0xFF;
      h *= 0x100000001B3u;
    }
  }
  return static_cast<std::uint32_t>(h);
}

PersonView local_person_view(const systems::people::Person& person, const ov_realm::Realm& realm,
                             const ground::WorldAccess& ground, std::uint64_t tick) {
  PersonView v;
  v.x = person.x;
  v.z = person.z;
  v.y = person.ground_y ? *person.ground_y : ground.floor_height(person.x, person.z, std::nullopt);
  v.heading = person.heading;
  v.busy_with = person_busy_with(person);
  if (person.path) {
    v.walk = person.backwards != 0 ? -person.path->speed : person.path->speed;
    const std::span<const double> heights = path::heights_of(person.path->path);
    if (!heights.empty()) {
      const std::span<const path::Point> points = person.path->path.points;
      const double walked = (static_cast<double>(tick) - person.path->start_tick) / kTicksPerSecond * person.path->speed;
      v.step = step_rise(points, heights, path::length_from(points, heights, walked));
    }
  }
  v.realm_index = person.realm_index;
  v.look_at = person.look_at;
  v.talk_with = person.talk_until > static_cast<std::int64_t>(tick) ? person.talk_with : 0;
  v.revision = person.revision;
  v.alt_act = person_alt_act(person, realm);
  v.has_height = view_flag(person.ground_y.has_value());
  // At the spot of what it is doing: arrived there (no path left) and not put beside it (a crowd's free place,
  // or a spot that another holds). `at_spot` says something else: that it idles at its own idle spot.
  v.settled = view_flag(!person.path && person.off_spot == 0);
  v.act = person.act;
  return v;
}

// Places a walking replica person along its route at the tick. `points` and `heights` are the person's run
// (heights empty when its route carries none).
void walk_route(PersonView& v, const PersonRecord& record, std::span<const path::Point> points,
                std::span<const double> heights, const ground::WorldAccess& ground, std::uint64_t tick) {
  const bool backwards = (record.flags & kPersonBackwards) != 0;
  const double speed = static_cast<double>(record.speed) / 1000.0;
  const double start = static_cast<double>(record.route_start) / 1000.0;
  const double walked = (static_cast<double>(tick) - start) / kTicksPerSecond * speed;
  const double distance = path::length_from(points, heights, walked);
  const path::PathPosition at = path::point_at(points, distance);
  v.x = at.at.x;
  v.z = at.at.z;
  const double dx = at.direction.x;
  const double dz = at.direction.z;
  if (dx == 0.0 && dz == 0.0) {
    v.heading = 0.0;
  } else {
    v.heading = backwards ? ov_base::atan2(dx, dz) : ov_base::atan2(-dx, -dz);
  }
  v.walk = at.at_end ? 0.0 : (backwards ? -speed : speed);
  if (heights.empty()) {
    v.y = ground.floor_height(v.x, v.z, std::nullopt);
    return;
  }
  const std::size_t i = at.segment;
  const double h0 = i < heights.size() ? heights[i] : std::numeric_limits<double>::quiet_NaN();
  const double h1 = i + 1 < heights.size() ? heights[i + 1] : h0;
  const double h = h0 + (h1 - h0) * at.fraction;
  v.has_height = view_flag(!std::isnan(h));
  v.y = std::isnan(h) ? ground.floor_height(v.x, v.z, std::nullopt) : h;
  v.step = step_rise(points, heights, distance);
}

// Whether a height (metres; NaN: none sent) is none or within the chunk coordinates' reach.
bool height_within_reach(double metres) { return std::isnan(metres) || std::fabs(metres) < ov_world::kChunkReach; }

// Whether every point of a person's run, and every height sent with it, lies within the chunk coordinates' reach.
bool run_within_reach(std::span<const path::Point> run, std::span<const double> run_heights) {
  return std::ranges::all_of(run, [](const path::Point& p) { return ov_world::within_chunk_reach(p.x, p.z); }) &&
         std::ranges::all_of(run_heights, height_within_reach);
}

// The view of a replica person, or none for one a host placed beyond every chunk (its place, its height or a
// point of its route past the chunk coordinates' reach: there is no ground, wall or water to draw it on) or
// whose walk leaves it nowhere finite.
std::optional<PersonView> replica_person_view(const PersonRecord& record, std::span<const path::Point> points,
                                              std::span<const double> heights, const ground::WorldAccess& ground,
                                              std::uint64_t tick) {
  PersonView v;
  if (record.value_7 >= 1 && record.value_7 <= std::int64_t{1} << 32) {
    v.busy_with = static_cast<std::uint32_t>(record.value_7 - 1);
  }
  v.x = static_cast<double>(record.x) / 100.0;
  v.z = static_cast<double>(record.z) / 100.0;
  v.heading = wire_angle_of_view(record.heading);
  v.has_height = view_flag((record.flags & kPersonOwnHeight) != 0);
  if (!ov_world::within_chunk_reach(v.x, v.z)) return std::nullopt;
  const auto run = points.subspan(record.first_point, record.point_count);
  if (!run_within_reach(run, heights.subspan(record.first_point, record.point_count))) return std::nullopt;
  const bool walking = (record.flags & net::replica::kPersonMoves) != 0 && record.point_count > 0;
  if (walking) {
    const bool with_heights = (record.flags & net::replica::kPersonRouteHeights) != 0;
    const auto run_heights =
        with_heights ? heights.subspan(record.first_point, record.point_count) : std::span<const double>();
    walk_route(v, record, run, run_heights, ground, tick);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nullopt;
  } else if ((record.flags & net::replica::kPersonHasHeight) != 0) {
    v.y = static_cast<double>(record.height) / 100.0;
    if (!height_within_reach(v.y)) return std::nullopt;
  } else {
    v.y = ground.floor_height(v.x, v.z, std::nullopt);
  }
  v.realm_index = record.id;
  v.look_at = wire_u32_or_zero(record.value_10);
  v.talk_with = wire_u32_or_zero(record.value_11);
  v.revision = record_revision(record);
  v.alt_act = view_flag((record.flags & kPersonAltAct) != 0);
  v.act = record.value_8 >= 0 && record.value_8 < kActCount ? static_cast<std::uint8_t>(record.value_8) : 0;
  // The record carries no spot flag: a replica person that stands is taken to stand at its spot.
  v.settled = view_flag(!walking);
  return v;
}

}  // namespace

std::optional<StepRise> step_rise(std::span<const path::Point> points, std::span<const double> heights,
                                  double distance) {
  if (points.size() < 2) return std::nullopt;
  const path::PathPosition at = path::point_at(points, distance);
  if (at.at_end) return std::nullopt;
  const std::size_t i = at.segment;
  if (i + 1 >= heights.size()) return std::nullopt;
  const double h0 = heights[i];
  const double h1 = heights[i + 1];
  const double dx = points[i + 1].x - points[i].x;
  const double dz = points[i + 1].z - points[i].z;
  const double run = std::sqrt(dx * dx + dz * dz);
  const double rise = std::abs(h1 - h0);
  // A NaN height compares false here: no step.
  if (!(rise > kSteepStep * run)) return std::nullopt;
  StepRise step;
  step.low = std::isnan(h1) ? h0 : ov_base::min_num(h0, h1);
  step.rise = rise;
  step.steepness = rise / ov_base::max_num(run, kLeastStepRun);
  step.down = view_flag(h0 > h1);
  return step;
}

std::optional<std::uint32_t> person_busy_with(const systems::people::Person& person) {
  if (person.act != kCarryAct && person.act != kServeAct) return std::nullopt;
  const systems::people::PlanEntry* entry = person.current_entry();
  if (entry == nullptr) return std::nullopt;
  return entry->place.word;
}

std::uint8_t person_alt_act(const systems::people::Person& person, const ov_realm::Realm& realm) {
  if (person.realm_index >= realm.persons.size()) {
    ov_base::fatal("a person's realm index {} is past the realm's {} persons", person.realm_index,
                   realm.persons.size());
  }
  if (!realm.persons[person.realm_index].fiddler) return 0;
  if (person.act == kFiddleAct) return 1;
  const systems::people::PlanEntry* entry = person.current_entry();
  return entry == nullptr ? 0 : entry->fiddler_stay;
}

void fill_people(const systems::people::People& people, const ground::WorldAccess& ground, std::uint64_t tick,
                 std::vector<PersonView>& out) {
  out.clear();
  if (!people.views_realm) return;
  const ov_realm::Realm& realm = *people.views_realm;
  for (const systems::people::Person& person : people.persons) {
    if (person.at_spot != 0 || person.gone != 0 || person.held != 0) continue;
    out.push_back(local_person_view(person, realm, ground, tick));
  }
}

void fill_wildlife(const Wildlife& wildlife, std::vector<WildView>& out) {
  out.clear();
  for (const auto& [id, a] : wildlife.animals) {
    WildView v;
    v.pos = {a.x, a.y, a.z};
    v.heading = a.heading;
    v.phase = a.state_time;
    v.speed = std::sqrt(a.vel_x * a.vel_x + a.vel_z * a.vel_z);
    v.id = id;
    v.species = static_cast<std::uint8_t>(a.kind);
    v.state = static_cast<std::uint8_t>(a.state);
    v.flag_a = view_flag(a.bleed_left > 0.0);
    v.flag_b = view_flag(a.limp_left > 0.0);
    out.push_back(v);
  }
}

void fill_beasts(const Beasts& beasts, std::vector<BeastView>& out) {
  out.clear();
  for (const auto& [id, b] : beasts.beasts) {
    BeastView v;
    v.pos_a = {b.from_x, b.from_z};
    v.pos_b = {b.target_x, b.target_z};
    v.value = static_cast<std::uint64_t>(b.phase_start);
    v.reach = b.speed;
    v.heading = b.heading;
    v.count = static_cast<std::int32_t>(b.seed);
    v.id = id;
    v.byte = b.looks;
    v.species = b.kind;
    v.state = static_cast<std::uint8_t>(b.state);
    out.push_back(v);
  }
}

void replica_person_views(std::span<const PersonRecord> records, std::span<const path::Point> points,
                          std::span<const double> heights, const ground::WorldAccess& ground, std::uint64_t tick,
                          std::vector<PersonView>& out) {
  out.clear();
  // The replica publishes one height per point; a shorter list would leave the heights of some run unknown.
  const std::size_t usable = std::min(points.size(), heights.size());
  for (const PersonRecord& record : records) {
    if (std::uint64_t{record.first_point} + record.point_count > usable) continue;
    if (const std::optional<PersonView> view = replica_person_view(record, points, heights, ground, tick)) {
      out.push_back(*view);
    }
  }
}

const net::replica::SnapshotState* newest_state(const net::replica::Replica& replica) {
  if (replica.last_tick == 0) return nullptr;
  const net::replica::SnapshotState& state = replica.ring[replica.last_tick % net::replica::kRingSize];
  return state.tick == replica.last_tick ? &state : nullptr;
}

void fill_replica_people(const net::replica::Replica& replica, const ground::WorldAccess& ground,
                         std::uint64_t tick, std::vector<PersonView>& out) {
  out.clear();
  const net::replica::SnapshotState* state = newest_state(replica);
  if (state == nullptr) return;
  // The state's records and runs are read where they are held; a record's first point is 0 there, so its run
  // is the whole of the spans it is given.
  net::replica::RunReader runs(state->people_points);
  std::uint64_t first = 0;
  for (net::replica::PeopleCursor walk(state->people.pages()); const auto* person = walk.peek(); walk.take()) {
    const PersonRecord& record = person->record();
    const std::optional<net::replica::RunSpans> run = runs.take(first, record.point_count);
    first += record.point_count;
    if (!run) continue;
    if (const std::optional<PersonView> view = replica_person_view(record, run->xz, run->heights, ground, tick)) {
      out.push_back(*view);
    }
  }
}

std::optional<WildView> replica_wild_view(std::uint32_t id, std::span<const std::int64_t, kWildFields> f) {
  namespace rp = net::replica;
  const std::int64_t species = f[rp::kWildSpecies];
  const std::int64_t state = f[rp::kWildState];
  if (id == 0 || species < 0 || species >= 11 || state < 0 || state >= 8) return std::nullopt;
  WildView v;
  v.pos = {rp::millimetres(f[rp::kWildX]), rp::millimetres(f[rp::kWildY]), rp::millimetres(f[rp::kWildZ])};
  // An animal beyond every chunk has no ground, trees or water to be drawn on.
  if (!std::isfinite(v.pos[1]) || !ov_world::within_chunk_reach(v.pos[0], v.pos[2])) return std::nullopt;
  v.heading = wire_angle_of_view(f[rp::kWildHeading]);
  v.phase = static_cast<double>(f[rp::kWildPhase]) / 3000.0;
  v.speed = rp::hundredths(f[rp::kWildSpeed]);
  v.id = id;
  v.species = static_cast<std::uint8_t>(species);
  v.state = static_cast<std::uint8_t>(state);
  v.flag_a = view_flag(f[rp::kWildFlagA] != 0);
  v.flag_b = view_flag(f[rp::kWildFlagB] != 0);
  return v;
}

std::optional<BeastView> replica_beast_view(std::uint32_t id, std::span<const std::int64_t, kBeastFields> f) {
  namespace rp = net::replica;
  const std::int64_t species = f[rp::kBeastSpecies];
  const std::int64_t state = f[rp::kBeastState];
  if (id == 0 || species < 0 || species >= 15 || state < 0 || state >= 8) return std::nullopt;
  BeastView v;
  v.species = static_cast<std::uint8_t>(species);
  v.state = static_cast<std::uint8_t>(state);
  v.count = static_cast<std::int32_t>(rp::low_u32(f[rp::kBeastCount]));
  v.byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(f[rp::kBeastByte]));
  v.pos_a = {rp::millimetres(f[rp::kBeastAX]), rp::millimetres(f[rp::kBeastAZ])};
  v.pos_b = {rp::millimetres(f[rp::kBeastBX]), rp::millimetres(f[rp::kBeastBZ])};
  if (!ov_world::within_chunk_reach(v.pos_a[0], v.pos_a[1]) || !ov_world::within_chunk_reach(v.pos_b[0], v.pos_b[1])) {
    return std::nullopt;
  }
  v.value = static_cast<std::uint64_t>(f[rp::kBeastValue]);
  v.reach = rp::thousandths(f[rp::kBeastReach]);
  v.heading = wire_angle_of_view(f[rp::kBeastHeading]);
  v.id = id;
  return v;
}

namespace {

// One view per record of `section` in the replica's newest state that `view_of` accepts, in record order. No
// newest state, or a list of another width than `Fields` (a state that never held the section), gives none.
template <std::size_t Fields, class View, class ViewOf>
void fill_creature_views(const net::replica::Replica& replica, std::uint8_t section, ViewOf view_of,
                         std::vector<View>& out) {
  out.clear();
  const net::replica::SnapshotState* state = newest_state(replica);
  if (state == nullptr) return;
  const net::replica::KeyedList& list = state->lists[net::replica::list_index(section)];
  if (list.width != Fields) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto v = view_of(list.ids[i], list.record(i).template first<Fields>())) out.push_back(*v);
  }
}

}  // namespace

void fill_replica_wildlife(const net::replica::Replica& replica, std::vector<WildView>& out) {
  fill_creature_views<kWildFields>(replica, net::replica::kSectionWild, replica_wild_view, out);
}

void fill_replica_beasts(const net::replica::Replica& replica, std::vector<BeastView>& out) {
  fill_creature_views<kBeastFields>(replica, net::replica::kSectionBeasts, replica_beast_view, out);
}

}  // namespace ov_sim::view
