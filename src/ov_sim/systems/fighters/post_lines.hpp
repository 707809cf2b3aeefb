// This file defines `hold_post_lines`, the system by which fighters standing at their posts (a city gate, a
// watch house) form a line that players cannot walk or ride through. Every tick it builds one line for each
// building at which posted fighters stand, and keeps each player, and each horse a player rides, that comes
// close to a line on the side from which it came: the body is moved back to the line's edge and loses the
// part of its velocity that points through. The side is remembered in `Fights::sides` until the body has
// moved well away from the line.
//
// `build_post_lines` and `hold_against_line` are the geometry alone, so that it can be run without a world.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ov_realm {
struct Realm;
}

namespace ov_sim::systems::fighters {

// One fighter of a line, as gathered this tick.
struct LineMember {
  std::uint32_t key = 0;  // (post place << 11) + post building, wrapping
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double heading = 0.0;  // the post's heading, radians
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
};

// One line as built this tick: its key, centre, the sine and cosine of its first member's post heading, and
// its half-length along the line.
struct PostLine {
  std::uint32_t key = 0;
  double mx = 0.0;
  double mz = 0.0;
  double s = 0.0;
  double c = 1.0;
  double half = 0.0;
};

// The key of the line that fighters posted at building `building` of place `place` form.
std::uint32_t line_key(std::uint32_t place, std::uint32_t building);

// Sorts `members` by line key (stably: members of a line keep the order gathered) and appends one line per
// key to `lines`, in ascending key order. A member whose post place is past the realm's places, or whose place
// names buildings past the realm's list, is a broken invariant and stops the program.
void build_post_lines(const ov_realm::Realm& realm, std::vector<LineMember>& members, std::vector<PostLine>& lines);

// Keeps the body with id `id` on its side of `line`; records a first contact in `sides` and forgets the side
// once the body is beyond the outer band. Returns whether the body was moved.
bool hold_against_line(const PostLine& line, std::uint32_t id, components::Body& body,
                       std::map<std::pair<std::uint32_t, std::uint32_t>, double>& sides);

// What the system keeps from tick to tick so that a steady tick allocates nothing.
struct PostLinesScratch {
  std::vector<LineMember> members{};
  std::vector<PostLine> lines{};
};

// The system (set `Separate`, after collision).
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
    ov_ecs::Local<PostLinesScratch> scratch);

}  // namespace ov_sim::systems::fighters
