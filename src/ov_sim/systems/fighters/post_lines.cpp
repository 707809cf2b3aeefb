/*
 * Turns the fighters holding their posts into lines and pushes bodies back to the side from which
 * they first touched one. `hold_post_lines` gathers the members, `build_post_lines` groups them by
 * key into a centre, a facing and a half-length, and `hold_against_line` then tests each eligible
 * body against each line. Lines are rebuilt on every run, while the sides live on in
 * `Fights::sides` under line key and body id, so a line must keep its key for a body to keep its
 * side.
 */
#include "ov_sim/systems/fighters/post_lines.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/realm.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::fighters {

namespace post_line_rules {

constexpr double kMargin = 0.35;      // beyond a member's radius, metres
constexpr double kGateHalf = 2.8;     // a city gate's line is at least this long each way
constexpr double kDepth = 3.0;        // the holding band reaches this far in front of and behind the line
constexpr double kOuterEnds = 3.0;    // the outer band reaches this much beyond the line's ends
constexpr double kOuterDepth = 6.0;   // and this far in front of and behind it
constexpr std::uint8_t kHoldPost = 3;  // the fight mode of a fighter holding its post
constexpr std::uint8_t kDowned = 12;   // a player in this combat state passes through

// Whether building `within` of place `place` is a city gate. The law names a gate by the building's use word,
// the line rules by its kind word; either marks it.
bool is_city_gate(const ov_realm::Realm& realm, const ov_realm::RealmPlace& place, std::uint32_t within) {
  if (within >= place.building_count) return false;
  const std::uint32_t gate = realm.words().city_gate;
  // Without this test, a building whose kind or trade also held `kNoWord` would pass for a gate in
  // a realm that lacks the word.
  if (gate == ov_realm::RealmWords::kNoWord) return false;
  // The index is in range only because `build_post_lines` has checked the place's whole building
  // span before calling.
  const ov_realm::RealmBuilding& b = realm.buildings[std::size_t{place.first_building} + within];
  return b.kind == gate || b.trade == gate;
}

}  // namespace post_line_rules

// The low 11 bits leave room for buildings 0 to 2047. A larger number spills into the place:
// building 2048 of place 1 has the same key as building 0 of place 2.
std::uint32_t line_key(std::uint32_t place, std::uint32_t building) { return (place << 11) + building; }

void build_post_lines(const ov_realm::Realm& realm, std::vector<LineMember>& members, std::vector<PostLine>& lines) {
  using namespace post_line_rules;
  // The first member of each run gives the line its heading, place and building, so an unstable
  // sort could turn a line whose members' headings differ.
  std::stable_sort(members.begin(), members.end(),
                   [](const LineMember& a, const LineMember& b) { return a.key < b.key; });
  for (std::size_t first = 0; first < members.size();) {
    std::size_t end = first + 1;
    while (end < members.size() && members[end].key == members[first].key) ++end;
    const LineMember& lead = members[first];
    PostLine line;
    line.key = lead.key;
    line.s = ov_base::sin(lead.heading);
    line.c = ov_base::cos(lead.heading);
    double sx = 0.0;
    double sz = 0.0;
    for (std::size_t i = first; i < end; ++i) {
      sx += members[i].x;
      sz += members[i].z;
    }
    const double count = static_cast<double>(end - first);
    line.mx = sx / count;
    line.mz = sz / count;
    for (std::size_t i = first; i < end; ++i) {
      // Only the distance along the line counts, not the depth. Members at x = -3, 0 and 3 with
      // heading 0 and radius 0.4 give 3 + 0.4 + 0.35 = 3.75.
      const double reach =
          std::fabs((members[i].x - line.mx) * line.c - (members[i].z - line.mz) * line.s) + members[i].radius + kMargin;
      line.half = ov_base::max_num(line.half, reach);
    }
    if (lead.place >= realm.places.size()) {
      ov_base::fatal("a post names place {} but the realm has {} places", lead.place, realm.places.size());
    }
    const ov_realm::RealmPlace& place = realm.places[lead.place];
    // The sum is taken in 64 bits, as a 32-bit one could wrap round and pass the test.
    if (std::uint64_t{place.first_building} + place.building_count > realm.buildings.size()) {
      ov_base::fatal("place {} names buildings {}..{} but the realm has {}", lead.place, place.first_building,
                     std::uint64_t{place.first_building} + place.building_count, realm.buildings.size());
    }
    if (is_city_gate(realm, place, lead.building)) line.half = std::max(line.half, kGateHalf);
    lines.push_back(line);
    first = end;
  }
}

bool hold_against_line(const PostLine& line, std::uint32_t id, components::Body& body,
                       std::map<std::pair<std::uint32_t, std::uint32_t>, double>& sides) {
  using namespace post_line_rules;
  const double dx = body.x - line.mx;
  const double dz = body.z - line.mz;
  // Moves the body into the line's own frame: `across` runs along the line from its centre, and
  // `along` is positive in front. With heading 0 these are dx and -dz.
  const double across = dx * line.c - dz * line.s;
  const double along = -(dx * line.s + dz * line.c);
  const std::pair<std::uint32_t, std::uint32_t> key{line.key, id};
  // The two bands keep a side from flickering. With a half-length of 2.8, a body at 4 across is no
  // longer held but keeps its side, and one past 5.8 loses it.
  if (std::fabs(across) > line.half || std::fabs(along) > kDepth) {
    if (std::fabs(across) > line.half + kOuterEnds || std::fabs(along) > kOuterDepth) sides.erase(key);
    return false;
  }
  // An existing side is left as it is, so a body that went round the end and came in from behind
  // is still pushed to the front. A first contact exactly on the line counts as the front.
  auto [it, first_contact] = sides.try_emplace(key, 0.0);
  if (first_contact) it->second = along >= 0.0 ? 1.0 : -1.0;
  const double side = it->second;
  const double target = (body.radius + kMargin) * side;
  // Multiplying by the side lets one test serve both. Behind the line with radius 0.3 the target
  // is -0.65; at -0.2 the product is 0.45 * -1, which is negative, so the body is moved.
  if ((along - target) * side >= 0.0) return false;
  // Turns the frame back into world coordinates with `across` unchanged, so the body slides along
  // the line freely.
  body.x = line.mx + across * line.c - target * line.s;
  body.z = line.mz - across * line.s - target * line.c;
  // The speed towards the body's own side; negative means into the line. With heading 0, side 1
  // and vz = 3 it is -3, and taking it out leaves vz = 0 and vx as it was.
  const double vn = -(body.vx * line.s + body.vz * line.c) * side;
  if (vn < 0.0) {
    body.vx = body.vx - vn * (-line.s) * side;
    body.vz = body.vz - vn * (-line.c) * side;
  }
  return true;
}

void hold_post_lines(
    ov_ecs::ResMut<Fights> fights, ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ids::Ids> ids,
    ov_ecs::Query<const components::Body&, const PersonFight&, ov_ecs::With<components::Stationary>,
                  ov_ecs::Without<components::Player>, ov_ecs::Without<riding::Horse>>
        members,
    ov_ecs::Query<const components::Id&, ov_ecs::Mut<components::Body>, ov_ecs::Option<const riding::Rider&>,
                  ov_ecs::Option<const riding::Horse&>, ov_ecs::Option<const fighting::Combat&>,
                  ov_ecs::Without<PersonFight>>
        bodies,
    ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<components::Player>> players,
    ov_ecs::Local<PostLinesScratch> scratch) {
  using namespace post_line_rules;
  if (!*realm || fights.read().fighters.empty()) return;
  PostLinesScratch& own = *scratch;
  own.members.clear();
  own.lines.clear();
  for (const auto& [person, fighter] : fights.read().fighters) {
    const auto found = ids->map.find(fighter);
    if (found == ids->map.end()) continue;
    const auto member = members.get(found->second);
    if (!member) continue;
    const auto& [body, fight] = *member;
    if (!fight.post || fight.mode != kHoldPost) continue;
    own.members.push_back({.key = line_key(fight.post->place, fight.post->building),
                           .x = body.x,
                           .z = body.z,
                           .radius = body.radius,
                           .heading = fight.post->heading,
                           .place = fight.post->place,
                           .building = fight.post->building});
  }
  if (own.members.empty()) return;
  build_post_lines(*realm->realm, own.members, own.lines);

  auto& sides = fights->sides;
  for (const PostLine& line : own.lines) {
    for (const auto& [id_value, entity] : ids->map) {
      auto item = bodies.get(entity);
      if (!item) continue;
      auto& [id, body, rider, horse, combat] = *item;
      bool eligible = false;
      // A rider is left out here because its horse is held in its place; holding both would move
      // them separately.
      if (combat != nullptr && combat->state != kDowned && (rider == nullptr || rider->horse == 0)) eligible = true;
      // A horse counts only while the id of its rider resolves to a player.
      if (horse != nullptr && horse->rider != 0) {
        const auto ridden_by = ids->map.find(horse->rider);
        if (ridden_by != ids->map.end() && players.get(ridden_by->second)) eligible = true;
      }
      if (!eligible) continue;
      // Works on a copy and writes back only after a move. The body is read anew for each line, so
      // a later line sees the correction made by an earlier one.
      components::Body moved = body.read();
      if (hold_against_line(line, id.value, moved, sides)) *body = moved;
    }
  }
}

}  // namespace ov_sim::systems::fighters
