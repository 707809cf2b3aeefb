/*
 * Carries the animals kept in a `WildMap` from one frame to the next. `step_wild` applies hits and
 * kills to the animals it already holds, creates entries for newly listed ones, then takes each
 * through following its view, fading, posing, placing and tinting. Places are kept as floats
 * relative to the render origin, so `shift_wild` has to run with the old origin minus the new
 * before a step that uses the new one. The pose shown, the last state and the last view position
 * stay in the entry, because the next frame's cross-fade, swimming test and climbing speed read
 * them.
 */
#include "ov_app/present/figures/wild_animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/animals.hpp"
#include "ov_base/angle.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::animals {

using ov_anim::animal_kinds::deer_part;
using ov_anim::animal_kinds::kWildKinds;
using ov_anim::animal_kinds::wild_species;

namespace {

using ov_anim::Vec3;
namespace combat = ov_sim::systems::combat;

constexpr double kWildPi = std::numbers::pi;

// A binary search, so the list must ascend by id. The pointer points into the list and lasts as
// long as its storage does.
const ov_sim::view::WildView* find_view(std::span<const ov_sim::view::WildView> list, std::uint32_t id) {
  const auto it = std::lower_bound(list.begin(), list.end(), id,
                                   [](const ov_sim::view::WildView& v, std::uint32_t key) { return v.id < key; });
  // The search stops at the first id not below the key, which may be a larger one: looking for 5
  // among 3 and 8 stops at 8, so the id is compared again before it counts as found.
  return it != list.end() && it->id == id ? &*it : nullptr;
}

const ov_sim::view::EntityView* find_entity(std::span<const ov_sim::view::EntityView> list, std::uint32_t id) {
  const auto it = std::lower_bound(list.begin(), list.end(), id,
                                   [](const ov_sim::view::EntityView& v, std::uint32_t key) { return v.id < key; });
  return it != list.end() && it->id == id ? &*it : nullptr;
}

float wrap_angle(float a) { return static_cast<float>(ov_base::wrap_angle(static_cast<double>(a))); }

// The horizontal direction from the hit's source to the animal, normalised by the full distance; zero without
// a source or at no distance.
std::array<float, 2> away_from(const WildAnimal& animal, std::span<const ov_sim::view::EntityView> entities,
                               std::uint32_t source, const std::array<double, 3>& origin) {
  const ov_sim::view::EntityView* from = source != 0 ? find_entity(entities, source) : nullptr;
  if (from == nullptr) return {0.0f, 0.0f};
  // The animal's place is relative to the origin and the source's is in world coordinates, so the
  // origin is added back first. This is last frame's place, since events are read before the views
  // are followed.
  const double dx = animal.position.x + origin[0] - from->pos[0];
  const double dy = animal.position.y + origin[1] - from->pos[1];
  const double dz = animal.position.z + origin[2] - from->pos[2];
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negated comparison so that a NaN length also gives the zero direction; the second
  // test catches an infinite one.
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 0.0f};
  return {static_cast<float>(dx / length), static_cast<float>(dz / length)};
}

// Events reach just the animals already in the map; those for other ids are dropped. A hit sets
// flinch and knock instead of adding to them, so of two hits in one frame the later one decides
// the direction.
void read_events(WildMap& wild, const WildInput& in) {
  for (const ov_sim::events::Event& event : in.events) {
    if (const auto* hit = event.get<combat::AnimalHit>()) {
      const auto found = wild.find(hit->animal);
      if (found == wild.end()) continue;
      WildAnimal& animal = found->second;
      const std::array<float, 2> d = away_from(animal, in.entities, hit->attacker, in.origin);
      animal.flinch = 1.0f;
      animal.knock = {kKnock * d[0], kKnock * d[1]};
    } else if (const auto* killed = event.get<combat::WildKilled>()) {
      const auto found = wild.find(killed->life_id);
      // A second kill is passed over, so the fall side chosen by the first one stays while the
      // animal is lying down.
      if (found == wild.end() || found->second.dead) continue;
      WildAnimal& animal = found->second;
      animal.dead = true;
      const std::array<float, 2> d = away_from(animal, in.entities, killed->killer, in.origin);
      // (cos h, −sin h) is the animal's right, so `side` is positive when the push goes to its
      // right. With heading 0 and a killer to the west, d is (1, 0), `side` is 1 and the fall side
      // is −1; a zero direction gives −1 too.
      const float side = d[0] * std::cos(animal.heading) - d[1] * std::sin(animal.heading);
      animal.fall_side = side < 0.0f ? 1.0f : -1.0f;
    }
  }
}

// `fade` stays 0 so the animal grows in, and `last_state` stays empty so its first pose is shown
// without a cross-fade. Starting the gait at `rand2` keeps animals that appear together from
// stepping in unison.
WildAnimal new_animal(const ov_sim::view::WildView& view, const WildLerp& at) {
  WildAnimal animal;
  animal.id = view.id;
  animal.kind = view.species;
  animal.rand1 = wild_random(static_cast<double>(view.id));
  animal.rand2 = wild_random(static_cast<double>(view.id) + 7.0);
  animal.phase = animal.rand2;
  animal.heading = at.heading;
  animal.position = at.position;
  animal.last_position = at.position;
  animal.last_heading = at.heading;
  animal.parts.fill(ov_anim::kIdentityMatrix);
  return animal;
}

// An owl (4) clings in any state but 4, a squirrel (7) just in the climbing states 8 and 10.
bool clings(std::uint8_t kind, std::uint8_t state) {
  return (kind == 4 && state != 4) || (kind == 7 && (state == 8 || state == 10));
}

// The animal placed beside its trunk at its height along it, facing away from the trunk (an owl toward it).
void cling(WildAnimal& animal, const Trunk& trunk) {
  if (trunk.centre.empty()) return;
  const float base = trunk.centre.front().y;
  const float top = trunk.centre.back().y;
  // Holds the height between the lowest and highest centre points, which also keeps the index
  // below from going negative.
  const float y = std::clamp(animal.position.y, base, top);
  // Centre points lie 0.25 m apart. With the lowest at 0.3 and the animal at 1.5, `along` is 4.8:
  // the centre is taken 0.8 of the way from point 4 to point 5.
  const float along = trunk.centre.size() > 1 ? (y - base) / 0.25f : 0.0f;
  const auto below = static_cast<std::size_t>(std::clamp(std::floor(along), 0.0f, static_cast<float>(trunk.centre.size() - 1)));
  const std::size_t above = std::min(below + 1, trunk.centre.size() - 1);
  const Vec3 centre = ov_anim::lerp(trunk.centre[below], trunk.centre[above], std::clamp(along - static_cast<float>(below), 0.0f, 1.0f));
  float dx = animal.position.x - centre.x, dz = animal.position.z - centre.z;
  const float d = std::hypot(dx, dz);
  // On the trunk's axis there is no side to prefer and dividing by the distance would blow up, so
  // +z is taken.
  if (d > 1e-6f) {
    dx /= d;
    dz /= d;
  } else {
    dx = 0.0f;
    dz = 1.0f;
  }
  const float gap = animal.kind == 4 ? 0.35f : 0.15f;
  animal.position = {centre.x + dx * (trunk.radius + gap), y, centre.z + dz * (trunk.radius + gap)};
  // Heading h faces (−sin h, −cos h): facing away from the trunk is facing (dx, dz).
  const float away = std::atan2(-dx, -dz);
  // With the animal to the west, (dx, dz) is (−1, 0) and `away` is π/2, which faces −x. The owl's
  // half turn can leave the usual range, hence the wrap.
  animal.heading = animal.kind == 4 ? wrap_angle(away + static_cast<float>(kWildPi)) : away;
}

// The deer's skin map from its model's joints: none when a joint is not one of its parts.
std::optional<std::vector<std::uint8_t>> deer_skin(const std::vector<std::string>& joints) {
  std::vector<std::uint8_t> map;
  for (const std::string& name : joints) {
    const std::optional<std::uint8_t> part = deer_part(name);
    if (!part) return std::nullopt;  // "the deer has no part {name}": not drawn, tried again later
    // Entry j belongs to joint j, so the palette built from this map keeps the joint order of the
    // model.
    map.push_back(*part);
  }
  return map;
}

}  // namespace

// Depends on n alone, so an id gives the same numbers whenever its animal is created. Subtracting
// the floor keeps negative values in range as well: −2.25 gives 0.75.
double wild_random(double n) {
  const double v = std::sin(n * 12.9898) * 43758.5453;
  return v - std::floor(v);
}

std::optional<WildLerp> lerp_wild_view(std::span<const ov_sim::view::WildView> current,
                                       std::span<const ov_sim::view::WildView> previous, double alpha,
                                       std::uint32_t id, const std::array<double, 3>& origin) {
  const ov_sim::view::WildView* now = find_view(current, id);
  if (now == nullptr) return std::nullopt;
  const ov_sim::view::WildView* before = find_view(previous, id);
  std::array<double, 3> p = now->pos;
  if (before != nullptr) {
    // With alpha 0.25, a current x of 10 and a previous one of 8 give 2.5 + 6 = 8.5.
    for (std::size_t k = 0; k < 3; ++k) p[k] = now->pos[k] * alpha + before->pos[k] * (1.0 - alpha);
  }
  WildLerp out;
  // The origin is subtracted in double before narrowing to float, so places far out in the world
  // keep their fine detail.
  out.position = {static_cast<float>(p[0] - origin[0]), static_cast<float>(p[1] - origin[1]),
                  static_cast<float>(p[2] - origin[2])};
  out.heading = static_cast<float>(now->heading);
  out.speed = static_cast<float>(now->speed);
  out.clock = static_cast<float>(now->phase);
  out.state = now->state;
  out.kind = now->species;
  out.look = now->flag_a;
  out.flag = now->flag_b;
  return out;
}

// `last_position` has to move along with the rest, or the next step would take the shift for a
// climb or for a deer standing above its ground. The skin palette is left alone because it is
// relative to `placed`.
void shift_wild(WildMap& wild, Vec3 offset) {
  for (auto& [id, animal] : wild) {
    animal.position = animal.position + offset;
    animal.last_position = animal.last_position + offset;
    animal.placed = animal.placed + offset;
    if (animal.perch) {
      for (Vec3& c : animal.perch->centre) c = c + offset;
    }
    for (ov_anim::Mat4& m : animal.parts) {
      // Elements 12 to 14 hold a matrix's translation; the rotation and scale do not depend on the
      // origin.
      m[12] += offset.x;
      m[13] += offset.y;
      m[14] += offset.z;
    }
  }
}

void step_wild(WildMap& wild, const WildInput& in) {
  const auto dt = static_cast<float>(in.dt);
  // The shares for turning and smoothing are capped at 1 so a long frame lands on its target
  // instead of overshooting: 0.02 s turns 0.28 of the way, and anything above 1/14 s the whole
  // way. The exponential factors below stay between 0 and 1 by themselves.
  const float turn = std::min(14.0f * dt, 1.0f);
  const float smoothing = std::min(10.0f * dt, 1.0f);
  const float knock_decay = std::exp(-10.0f * dt);
  const float alert_step = 1.0f - std::exp(-6.0f * dt);
  const double tau = in.clock;
  // The product of the sines lies within ±1, so the flicker stays between 0.5 and 1.
  const float flicker = static_cast<float>(0.25 * std::sin(23.0 * tau) * std::sin(7.3 * tau) + 0.75);

  read_events(wild, in);
  for (const ov_sim::view::WildView& view : in.current) {
    // Dead animals get no entry, so one removed after lying its time is not created again while
    // still listed as dead. The species bound keeps unknown kinds away from the per-species
    // lookups.
    if (view.state == kWildDead || view.species >= kWildKinds || wild.contains(view.id)) continue;
    const std::optional<WildLerp> at = lerp_wild_view(in.current, in.previous, in.alpha, view.id, in.origin);
    if (!at) continue;  // cannot happen: the id comes from the list
    wild.emplace(view.id, new_animal(view, *at));
  }

  for (auto it = wild.begin(); it != wild.end();) {
    WildAnimal& animal = it->second;
    const std::optional<WildLerp> view = lerp_wild_view(in.current, in.previous, in.alpha, animal.id, in.origin);
    // An animal no longer listed goes on in its last state while it fades.
    std::uint8_t state = animal.last_state.value_or(0);
    const float before_y = animal.last_position.y;  // the view's height of the previous frame
    if (view) {
      state = view->state;
      Vec3 at = view->position;
      const double wx = at.x + in.origin[0], wz = at.z + in.origin[2];
      // The area asked about is the single point under the animal. Where it is not loaded, the
      // view's own height stands.
      if (in.access != nullptr && in.access->area_loaded(wx, wz, wx, wz)) {
        at.y = static_cast<float>(in.access->height_at(wx, wz) - in.origin[1]);
      }
      animal.position = at;
      animal.speed = view->speed;
      animal.view_clock = view->clock;
      float target = view->heading;
      if (clings(animal.kind, state)) {
        // A found trunk is kept until the animal stops clinging. After a failure at frame 1 the
        // next search comes at frame 31, and leaving the clinging state does not shorten that
        // wait.
        if (!animal.perch && in.trunk &&
            (!animal.perch_failed || in.frame - *animal.perch_failed >= kPerchRetry)) {
          animal.perch = in.trunk(at, animal.kind);
          animal.perch_failed = animal.perch ? std::nullopt : std::optional<std::uint64_t>(in.frame);
        }
        if (animal.perch) {
          cling(animal, *animal.perch);
          // `cling` has already set the heading, so the turn below has nothing left to do and a
          // perched animal faces its way at once.
          target = animal.heading;
        }
      } else {
        animal.perch.reset();
      }
      // The difference is wrapped so the turn takes the short way: from 3.1 to −3.1 is a step of
      // about +0.083, not −6.2.
      animal.heading = wrap_angle(animal.heading + turn * wrap_angle(target - animal.heading));
      animal.phase += static_cast<double>(view->speed) * in.dt / wild_species(animal.kind).stride;
      // A frame of zero length would divide by zero.
      if (dt > 0.0f) {
        const float rise = std::fabs(animal.position.y - animal.last_position.y) / dt;
        animal.vertical_speed += (rise - animal.vertical_speed) * smoothing;
      }
      // Stores the view's place before ground or trunk changed it; the swimming test needs that
      // height next frame.
      animal.last_position = view->position;
      animal.last_heading = view->heading;
      // The fade stops changing at death, and from then on `death.keep` does the dimming.
      if (!animal.dead) animal.fade = std::min(1.0f, animal.fade + dt / kFadeIn);
      animal.alert[0] += ((view->look != 0 ? 1.0f : 0.0f) - animal.alert[0]) * alert_step;
      animal.alert[1] += ((view->flag != 0 ? 1.0f : 0.0f) - animal.alert[1]) * alert_step;
      // Reached when the view reports the death and no kill event did, so there is no source to
      // choose a side by.
      if (state == kWildDead && !animal.dead) {
        animal.dead = true;
        animal.fall_side = -1.0f;
      }
    } else if (!animal.dead) {
      // Animals in these states go at once, without the fade-out. `erase` ends the life of
      // `animal`, so the loop must continue from the returned iterator.
      if (state == 4 || state == 8 || state == 10) {
        it = wild.erase(it);
        continue;
      }
      animal.fade -= dt / kFadeOut;
      if (animal.fade <= 0.0f) {
        it = wild.erase(it);
        continue;
      }
    }
    // Flinch falls linearly and is gone after 1/7 s. A hit read this frame is already reduced
    // here: 0.1 s leaves 0.3.
    animal.flinch = std::max(0.0f, animal.flinch - 7.0f * dt);
    animal.knock = {animal.knock[0] * knock_decay, animal.knock[1] * knock_decay};
    if (animal.dead) {
      animal.dead_time += dt;
      if (animal.dead_time > kDeadTime) {
        it = wild.erase(it);
        continue;
      }
      // Once dead, the animal keeps the dead state whatever its view says, and also when it is no
      // longer listed.
      state = kWildDead;
    }

    // Pose, cross-faded from the last shown one when the state changes.
    PoseInput pose_in;
    pose_in.rand1 = animal.rand1;
    pose_in.t = animal.view_clock;
    pose_in.tau = tau;
    pose_in.phase = animal.phase;
    pose_in.speed = animal.kind == 7 && (state == 8 || state == 10) ? animal.vertical_speed : animal.speed;
    pose_in.id = animal.id;
    pose_in.state = state;
    pose_in.kind = animal.kind;
    if (animal.kind == 1 && in.access != nullptr && !animal.dead) {
      const double wx = animal.position.x + in.origin[0], wz = animal.position.z + in.origin[2];
      if (in.access->area_loaded(wx, wz, wx, wz)) {
        // The ground height is made relative to the origin to match `before_y`. A view 1 m above
        // the ground swims, one 0.2 m above it does not.
        pose_in.swimming = in.access->height_at(wx, wz) - in.origin[1] + 0.25 < before_y;
      }
    }
    const WildPose target = wild_pose(pose_in);
    // The fade starts from the pose last shown, even one halfway through another fade, so a quick
    // second change of state does not jump.
    if (animal.last_state && *animal.last_state != state) {
      animal.from = animal.shown;
      animal.blend = 0.0f;
    }
    if (animal.blend < 1.0f) animal.blend = std::min(1.0f, animal.blend + dt / (state == 3 ? 0.16f : 0.32f));
    const float b = std::clamp(animal.blend, 0.0f, 1.0f);
    WildPose shown = b < 1.0f ? blend_poses(animal.from, target, b * b * (3.0f - 2.0f * b)) : target;
    animal.last_state = state;
    DeathLook death;
    // Laid over the blended pose, so the fall plays on top of the cross-fade into the dead state.
    if (animal.dead) death = death_pose(shown, animal.kind, animal.dead_time, animal.fall_side);
    animal.shown = shown;

    const float f = std::clamp(animal.fade, 0.0f, 1.0f);
    animal.visibility = f * f * (3.0f - 2.0f * f) * death.keep;
    animal.visible = animal.visibility > 0.001f;
    // Knock and sink go into `placed` and leave `position` alone; otherwise they would add up from
    // frame to frame.
    const Vec3 placed{animal.position.x + animal.knock[0], animal.position.y - death.sink,
                      animal.position.z + animal.knock[1]};
    animal.placed = placed;
    animal.parts = compose_parts(animal.kind, shown, placed, animal.heading, animal.visibility);

    // Tint: flinch, bleeding (flickering) and limping.
    const float phi = animal.flinch, a = animal.alert[0], c = animal.alert[1];
    const std::array<float, 3> tint{1.0f + 1.4f * phi + 0.9f * a * flicker - 0.3f * c,
                                    1.0f + 1.4f * phi + 0.25f * a * flicker - 0.12f * c,
                                    1.0f + 1.4f * phi - 0.3f * a + 0.45f * c};
    animal.extra_points.clear();
    if (tint != std::array<float, 3>{1.0f, 1.0f, 1.0f}) animal.extra_points.push_back(tint);

    // The deer's skin, once its model is loaded and its joints are all deer parts.
    if (animal.kind == 1 && in.deer_joints != nullptr) {
      // Tried each frame until the joints bind, then kept.
      if (!animal.skin_map) animal.skin_map = deer_skin(*in.deer_joints);
      if (animal.skin_map) {
        const std::array<ov_anim::Mat4, ov_anim::animals::kDeerParts>& rest = ov_anim::animals::rest_pose_once();
        const ov_anim::Mat4 back = ov_anim::translation(-placed);
        animal.palette.resize(animal.skin_map->size(), ov_anim::kIdentityMatrix);
        for (std::size_t j = 0; j < animal.skin_map->size(); ++j) {
          const std::uint8_t part = (*animal.skin_map)[j];
          // Read from the right: out of the rest place, into the posed place, then back by
          // `placed`, so the palette is relative to the point where the animal is drawn.
          animal.palette[j] = ov_anim::multiply(ov_anim::multiply(back, animal.parts[part]), rest[part]);
        }
      }
    }
    ++it;
  }
}

}  // namespace ov_app::animals
