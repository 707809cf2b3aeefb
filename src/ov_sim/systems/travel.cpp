/*
 * Takes players from one found waystone to another by a timed journey. `waystone_travel` judges
 * the requests in the inputs, gives an accepted player a `Journey` and blanks the input of those
 * who travel or sleep. `journeys_system` then advances each journey until it fails or the ground
 * at its destination is loaded and the player is set down. `break_journeys` ends the journeys of
 * players who were hurt. The `Journey` component is the state these systems share, and the
 * outcomes go out as events.
 */
#include "ov_sim/systems/travel.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ov_sim::systems::travel {

namespace {

// A journey waits at least this long, and for the destination's ground at most `kCloudedAfter`.
constexpr double kShortestJourney = 0.8;
constexpr double kCloudedAfter = 20.0;
// Half the side of the square of ground that must be loaded around a destination, metres.
constexpr double kLoadedAround = 24.0;
// The player lands this far from the waystone towards +z, metres.
constexpr double kLandingOffset = 3.0;
// A player's own horse within this distance of where the journey began comes along, metres.
constexpr double kHorseComesAlong = 30.0;

// Squared distance on the ground plane, compared with squared limits to save the root. Height is
// left out, so a foe or waystone straight above counts as near.
double squared(double dx, double dz) { return dx * dx + dz * dz; }

// Horse id 0 means no horse, and a player without a `Rider` counts as on foot.
bool on_horse(const riding::Rider* rider) { return rider != nullptr && rider->horse != 0; }

// Whether a foe with this mind keeps a player from travelling: a foe without a camp is hostile on sight, a camp
// foe only once a blow has set it hunting.
bool hostile_on_sight(const fighting::Mind& mind) { return !mind.home || mind.alert == 1; }

// The foes whose presence refuses travel: living skeletons, wolves and bears, hostile to the player, with
// loaded ground around them.
bool enemy_near(const TravelFoes& foes, const ground::WorldAccess& ground, double x, double z) {
  for (auto [kind, foe, mind, body] : foes) {
    const bool fighting_kind = kind.code == components::kKindSkeleton || kind.code == components::kKindWolf ||
                               kind.code == components::kKindBear;
    if (!fighting_kind || foe.state == fighting::kFoeKilled) continue;
    // A foe at exactly `kEnemiesNear` still counts as near.
    if (squared(body.x - x, body.z - z) > kEnemiesNear * kEnemiesNear) continue;
    if (!ground.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) continue;
    if (hostile_on_sight(mind)) return true;
  }
  return false;
}

// The list holds indices into the realm's `discovery_sites` and is searched from end to end, so it
// needs no order.
bool is_found(const world_data::Found& found, std::uint32_t waystone) {
  return std::find(found.found.begin(), found.found.end(), waystone) != found.found.end();
}

// The found waystone within 8 m that the player stands at; of equally near ones the later index.
std::optional<std::uint32_t> current_waystone(const ov_realm::Realm& realm, const world_data::Found& found,
                                              double x, double z) {
  std::optional<std::uint32_t> best;
  double best_distance = kAtWaystone * kAtWaystone;
  for (std::uint32_t k = 0; k < realm.discovery_sites.size(); ++k) {
    const ov_realm::Point3& at = realm.discovery_sites[k].position;
    const double d = squared(at.x - x, at.z - z);
    // The limit shrinks with each hit, and `<=` hands a tie to the later index. Waystones not yet
    // found do not shrink it: with one of those at 2 m and a found one at 5 m, the one at 5 m is
    // returned.
    if (d <= best_distance && is_found(found, k)) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

// The outcome of a request, in the order of the rules: the first that applies decides.
std::optional<TravelReason> judge(const world_data::Realm& realm, const world_data::Found& found,
                                  const ground::WorldAccess& ground, const TravelFoes& foes, std::uint32_t target,
                                  const components::Body& body, const fighting::Combat& combat,
                                  const riding::Rider* rider) {
  // The first two checks must stay in front: the later ones read the realm through its pointer,
  // and an accepted target is used as an index by the caller.
  if (!realm || realm->discovery_sites.empty()) return TravelReason::NoWaystones;
  if (target >= realm->discovery_sites.size()) return TravelReason::NoSuchWaystone;
  // A range test, so it depends on the numeric order of the combat states: every state from
  // `kCombatDown` to `kCombatFallen` refuses travel.
  if (combat.state >= fighting::kCombatDown && combat.state <= fighting::kCombatFallen) {
    return TravelReason::CannotTravelNow;
  }
  if (on_horse(rider)) return TravelReason::Mounted;
  const std::optional<std::uint32_t> here = current_waystone(*realm.realm, found, body.x, body.z);
  if (!here) return TravelReason::NotAtWaystone;
  if (!is_found(found, target)) return TravelReason::NotFound;
  if (*here == target) return TravelReason::AlreadyThere;
  // The walk over the foes comes last, so it is made just for requests that pass all the other
  // rules.
  if (enemy_near(foes, ground, body.x, body.z)) return TravelReason::EnemiesNear;
  return std::nullopt;
}

// Finds a player's input by binary search, which needs the list sorted by ascending player id.
// `lower_bound` gives the first id not below the wanted one, so the id is compared again, and null
// is returned when the player has no input. The pointer leads into the list and holds while the
// list is not resized.
resources::PlayerInput* input_of(resources::Inputs& inputs, std::uint32_t player) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return it != inputs.list.end() && it->player == player ? &*it : nullptr;
}

// Ends a journey without moving the player. Removing the component and sending the reason belong
// together: a `Journey` left in place would be handled again on the next tick.
void fail(events::Events& events, ov_ecs::Commands& commands, ov_ecs::Entity entity, std::uint32_t player,
          TravelReason reason) {
  commands.entity(entity).remove<Journey>();
  events::send(events, TravelFailed{.player = player, .reason = reason});
}

bool was_hurt(const events::Events& events, std::uint32_t player) {
  for (const combat::PlayerHurt& hurt : events::read<combat::PlayerHurt>(events)) {
    if (hurt.player == player) return true;
  }
  return false;
}

// Sets the traveller down beside waystone (wx, wz) and brings the horses that come along.
void arrive(const ground::WorldAccess& ground, events::Events& events, ov_ecs::Commands& commands,
            TravelHorses& horses, JourneyScratch& scratch, ov_ecs::Entity entity, std::uint32_t player,
            components::Body& body, collision::Footing& footing, climb::Climber* climber, std::uint32_t waystone,
            double wx, double wz) {
  // The starting place is kept because the body is overwritten below, while the horses are chosen
  // by their distance from where the journey began.
  const double ox = body.x;
  const double oz = body.z;
  // The search can move the landing by up to 12 m. When it finds nothing, the player lands on the
  // wanted point even though it is not clear.
  const auto [sx, sz] = find_clear_spot(ground, wx, wz + kLandingOffset, body.radius, std::nullopt, scratch.solids)
                            .value_or(std::pair{wx, wz + kLandingOffset});
  body.x = sx;
  body.y = ground.floor_height(sx, sz, std::nullopt);
  body.z = sz;
  body.vx = body.vy = body.vz = 0.0;
  body.on_ground = 1;
  // The player faces away from the waystone; on the usual spot straight towards +z that is heading
  // 0. When the spot falls on the waystone itself there is no direction, and the old heading
  // stays.
  if (squared(sx - wx, sz - wz) > 1e-9) body.heading = ov_base::atan2(sx - wx, sz - wz);
  // Falling, swimming and climbing belong to the place left behind; kept, they would carry on at
  // the landing.
  footing.fall.reset();
  footing.swimming = false;
  if (climber != nullptr) climber->climb.reset();
  commands.entity(entity).remove<Journey>();
  // The query's own order, as the journey rule has it: each horse is placed by the same rule, so two horses
  // may share a spot.
  for (auto [horse_body, horse, horse_footing] : horses) {
    // A horse that carries anyone, as rider or passenger, stays behind even when it is the
    // traveller's own.
    if (horse.owner != player || horse.rider != 0 || horse.passenger != 0) continue;
    if (squared(horse_body.x - ox, horse_body.z - oz) > kHorseComesAlong * kHorseComesAlong) continue;
    // The player's new place is kept free by hand, since the search itself looks at ground and
    // solids. With a player radius of 0.4 and a horse radius of 0.8, the centres end up at least
    // 0.4 + 0.3 + 0.8 = 1.5 m apart.
    const KeepClear beside{.x = sx, .z = sz, .radius = body.radius + 0.3};
    const auto [hx, hz] = find_clear_spot(ground, sx - 2.0, sz + 2.0, horse_body.radius, beside, scratch.solids)
                              .value_or(std::pair{sx - 3.0, sz + 3.0});
    horse_body.x = hx;
    horse_body.y = ground.floor_height(hx, hz, std::nullopt);
    horse_body.z = hz;
    horse_body.vx = horse_body.vy = horse_body.vz = 0.0;
    horse_body.on_ground = 1;
    horse.speed = 0.0;
    horse.shown_gait = 0;
    // Anchor and target move along with the horse; left alone they would still name the place it
    // came from.
    horse.anchor_x = horse.target_x = hx;
    horse.anchor_z = horse.target_z = hz;
    if (horse_footing != nullptr) horse_footing->swimming = false;
  }
  // The event carries the spot where the player landed, not the position of the waystone.
  events::send(events, JourneyArrived{.x = sx, .z = sz, .waystone = waystone, .player = player});
}

}  // namespace

// Where a player is about to appear, by the first source that applies: waking, then death, then
// the destination of a journey. Any of the pointers may be null. A waystone index outside the
// realm's list gives no position, as does having none of the three.
std::optional<ov_realm::Point> coming_position(const save::Wake* wake, const belongings::Mortal* mortal,
                                               const Journey* journey, const ov_realm::Realm* realm) {
  if (wake != nullptr) return ov_realm::Point{wake->x, wake->z};
  if (mortal != nullptr && mortal->death) return ov_realm::Point{mortal->death->x, mortal->death->z};
  if (journey == nullptr || realm == nullptr || journey->waystone >= realm->discovery_sites.size()) {
    return std::nullopt;
  }
  const ov_realm::Point3& at = realm->discovery_sites[journey->waystone].position;
  return ov_realm::Point{at.x, at.z};
}

// Starts from a default input and keeps just the player id and the view angles. The id has to
// survive because the input list is searched by it. A `travel_to` request is dropped too, so it is
// not judged again once the journey is over.
void empty_input(resources::PlayerInput& input) {
  resources::PlayerInput emptied;
  emptied.player = input.player;
  emptied.yaw = input.yaw;
  emptied.pitch = input.pitch;
  input = emptied;
}

// Works in two passes: the first reads the inputs, judges requests and notes whose input to blank,
// the second does the blanking. The input list must be sorted by player id for the search here and
// in `input_of`.
void waystone_travel(ov_ecs::ResMut<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                     ov_ecs::Res<world_data::Found> found, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                     TravelPlayers players, TravelFoes foes, ov_ecs::Local<TravelScratch> scratch) {
  std::vector<std::uint32_t>& emptied = scratch->emptied;
  emptied.clear();
  // Read through `read()` so that a tick without travellers leaves the inputs unmarked.
  const resources::Inputs& seen = inputs.read();
  for (const auto& [id, entity] : ids->map) {
    // An id whose entity is not in the player query is passed over.
    auto row = players.get(entity);
    if (!row) continue;
    auto [player_id, body, combat, rider, travelling, asleep] = *row;
    const auto request = std::lower_bound(
        seen.list.begin(), seen.list.end(), id,
        [](const resources::PlayerInput& in, std::uint32_t key) { return in.player < key; });
    // A request made during a journey is not judged at all, so it neither changes the destination
    // nor sends a failure.
    if (!travelling && request != seen.list.end() && request->player == id && request->travel_to) {
      const std::uint32_t target = *request->travel_to;
      const std::optional<TravelReason> refused =
          judge(*realm, *found, **ground, foes, target, body, combat, rider);
      if (refused) {
        events::send(*events, TravelFailed{.player = id, .reason = *refused});
      } else {
        commands.entity(entity).insert(Journey{.elapsed = 0.0, .waystone = target});
        // Only the horizontal speed is cleared here; the vertical one is left as it is.
        body.vx = 0.0;
        body.vz = 0.0;
        const ov_realm::Point3& at = realm->realm->discovery_sites[target].position;
        events::send(*events, JourneyStarted{.x = at.x, .z = at.z, .waystone = target, .player = id});
        // `travelling` was read before the component was inserted, so the new traveller is noted
        // here; otherwise the input of this tick would still act.
        emptied.push_back(id);
        continue;
      }
    }
    // A refused player who is awake is not noted and keeps the rest of the input, so a refusal
    // does not interrupt walking.
    if (travelling || asleep) emptied.push_back(id);
  }
  // Leaving here avoids the mutable access below, which would mark the inputs as changed.
  if (emptied.empty()) return;
  for (const std::uint32_t id : emptied) {
    if (resources::PlayerInput* input = input_of(*inputs, id)) empty_input(*input);
  }
}

// Advances each journey by one tick. The reasons to fail are tested before the waiting time, so a
// journey can break from its first tick on, and a journey that fails cannot also arrive in the
// same tick.
void journeys_system(ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                     Travellers travellers, TravelHorses horses, ov_ecs::Local<JourneyScratch> scratch) {
  auto& list = scratch->list;
  list.clear();
  for (const auto& [id, entity] : ids->map) {
    if (travellers.get(entity)) list.emplace_back(id, entity);
  }
  for (const auto& [id, entity] : list) {
    auto row = travellers.get(entity);
    // The entity was in the query when the list was made and nothing in between takes it out, so a
    // missing row means a broken invariant rather than a case to pass over.
    if (!row) ov_base::fatal("a traveller");
    auto [player_id, body, combat, rider, journey, footing, climber] = *row;
    journey.elapsed += kTickSeconds;
    // Repeated on each tick, so that speed given to the body from elsewhere does not build up
    // during the journey.
    body.vx = 0.0;
    body.vz = 0.0;
    // Also a test by numeric order: states up to and including `kCombatKnockedDown` let the
    // journey go on.
    if (combat.state > fighting::kCombatKnockedDown || on_horse(rider)) {
      fail(*events, commands, entity, id, TravelReason::CannotTravelNow);
      continue;
    }
    if (was_hurt(*events, id)) {
      fail(*events, commands, entity, id, TravelReason::JourneyBroken);
      continue;
    }
    // Tested on each tick because the index was checked when the journey began, and the position
    // is read from the realm below.
    if (!*realm || journey.waystone >= realm->realm->discovery_sites.size()) {
      fail(*events, commands, entity, id, TravelReason::NoSuchWaystone);
      continue;
    }
    // Loaded ground does not shorten the wait: a destination that is ready at once is still
    // reached no sooner than 0.8 s.
    if (journey.elapsed < kShortestJourney) continue;
    const ov_realm::Point3& at = realm->realm->discovery_sites[journey.waystone].position;
    // Loaded ground is asked for before the time limit. A journey at 21 s therefore still arrives
    // if the ground is there, and fails as clouded if it is not.
    if ((*ground)->area_loaded(at.x - kLoadedAround, at.z - kLoadedAround, at.x + kLoadedAround,
                               at.z + kLoadedAround)) {
      arrive(**ground, *events, commands, horses, *scratch, entity, id, body, footing, climber, journey.waystone,
             at.x, at.z);
    } else if (journey.elapsed > kCloudedAfter) {
      fail(*events, commands, entity, id, TravelReason::WayClouded);
    }
  }
}

// Starts from the hurt events instead of the travellers, so a tick without blows costs almost
// nothing. The journeys are first listed and then failed, which keeps new events from being sent
// while the hurt events are being walked.
void break_journeys(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                    ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<Journey>, ov_ecs::With<components::Player>> journeys,
                    ov_ecs::Local<JourneyScratch> scratch) {
  auto& list = scratch->list;
  list.clear();
  for (const combat::PlayerHurt& hurt : events::read<combat::PlayerHurt>(*events)) {
    const auto found = ids->map.find(hurt.player);
    // Blows on players who are not travelling, or whose id has no entity, are passed over.
    if (found == ids->map.end() || !journeys.get(found->second)) continue;
    // Two blows in one tick are two events for the same player; without this check the journey
    // would fail twice.
    const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& pair) { return pair.first == hurt.player; });
    if (!listed) list.emplace_back(hurt.player, found->second);
  }
  for (const auto& [id, entity] : list) fail(*events, commands, entity, id, TravelReason::JourneyBroken);
}

// Whether a body of `radius` can stand at a point: not under water, not under a roof, on fairly
// level ground and clear of solids. `solids` is a buffer lent by the caller so that repeated calls
// can reuse its memory.
bool spot_is_clear(const ground::WorldAccess& ground, double x, double z, double radius,
                   std::vector<ground::Solid>& solids) {
  const double h = ground.height_at(x, z);
  // Water level with the ground or below it does not refuse the spot.
  if (const std::optional<double> water = ground.water_level_at(x, z); water && *water > h) return false;
  if (ground.under_roof(x, z, h)) return false;
  // The height difference over one metre along each axis. The larger one decides, so a rise of 0.3
  // along x and 0.6 along z refuses the spot.
  const double dx = std::abs(ground.height_at(x + 0.5, z) - ground.height_at(x - 0.5, z));
  const double dz = std::abs(ground.height_at(x, z + 0.5) - ground.height_at(x, z - 0.5));
  if (ov_base::max_num(dx, dz) > 0.5) return false;
  ground.solids_near(x, z, radius + 0.3, solids);
  for (const ground::Solid& solid : solids) {
    // Leaves a gap of 0.2 m: a solid of radius 0.5 and a body of radius 0.4 need 1.1 m between
    // centres, so 1.0 m refuses and 1.2 m passes.
    const double reach = solid.radius + radius + 0.2;
    if (reach * reach > squared(solid.x - x, solid.z - z)) return false;
  }
  return true;
}

// Tries the point itself, then rings 1 to 12 m out with 16 points each, 193 places at most, and
// returns the first clear one. That is a place on the innermost ring that has one, not necessarily
// the nearest clear ground. Nothing is returned when all fail, so callers need a fallback.
std::optional<std::pair<double, double>> find_clear_spot(const ground::WorldAccess& ground, double x, double z,
                                                         double radius, std::optional<KeepClear> keep_clear,
                                                         std::vector<ground::Solid>& solids) {
  constexpr int kRings = 12;
  constexpr int kPerRing = 16;
  for (int ring = 0; ring <= kRings; ++ring) {
    const int count = ring == 0 ? 1 : kPerRing;
    for (int j = 0; j < count; ++j) {
      // The angle runs from +z towards +x, so j = 0 lies towards +z and j = 4, a quarter turn,
      // towards +x.
      const double a = j * 2.0 * std::numbers::pi / kPerRing;
      const double cx = ring == 0 ? x : x + ov_base::sin(a) * ring;
      const double cz = ring == 0 ? z : z + ov_base::cos(a) * ring;
      if (keep_clear) {
        const double reach = keep_clear->radius + radius;
        // Places overlapping the circle to keep clear are dropped before the ground is asked,
        // which spares the dearer check.
        if (reach * reach > squared(cx - keep_clear->x, cz - keep_clear->z)) continue;
      }
      if (spot_is_clear(ground, cx, cz, radius, solids)) return std::pair{cx, cz};
    }
  }
  return std::nullopt;
}

}  // namespace ov_sim::systems::travel
