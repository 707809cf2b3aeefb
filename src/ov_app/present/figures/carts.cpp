/*
 * Keeps a record of drawn cart teams in step with the simulation's teams. Each frame `sync_carts`
 * takes the record out of the play world, shifts the stored transforms if the render origin moved,
 * advances the frame number and clock, and hands the teams to `step_carts`. That chooses the
 * teams, finds or makes their entries, stamps them, poses beast, body and wheels, and drops
 * entries with an old stamp. The shift must precede the step because the beasts carry render-space
 * state between frames, and the frame number must advance first or stale entries would still match
 * it.
 */
#include "ov_app/present/figures/carts.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/beast.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/random.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace ov_app::carts {

namespace {

using ov_anim::Vec3;
using ov_sim::systems::people::team::Team;
using ov_sim::systems::people::team::Xz;

// The same number goes to `harness_motion`, `farm_kind` and `fit_for`, so motion, speeds and
// skeleton all belong to one kind.
constexpr std::uint8_t kOxKind = 4;
constexpr std::array<std::string_view, 4> kCartModels{"horse/horse", "farm/ox", "cart/farmcart", "cart/wheel"};

// The current pose comes first: with 4 now, 2 before and alpha 0.25 the result is 2.5.
Xz blend(const Xz& now, const Xz& before, double alpha) {
  return {now.x * alpha + before.x * (1.0 - alpha), now.z * alpha + before.z * (1.0 - alpha)};
}

// A blended direction made unit; the current pose's raw one when it has no length.
Xz direction(const Xz& now, const Xz& before, double alpha) {
  const Xz d = blend(now, before, alpha);
  // Opposite directions cancel at alpha 0.5; dividing by that zero length would put NaN into the
  // yaw and every matrix built from it.
  const double l = std::hypot(d.x, d.z);
  return l > 0.0 ? Xz{d.x / l, d.z / l} : now;
}

const std::vector<std::string>& rig_names() {
  static const std::vector<std::string>& names = *new std::vector<std::string>(
      ov_anim::beast::BONE_NAMES.begin(), ov_anim::beast::BONE_NAMES.end());
  return names;
}

// Fills exactly one of `ox` and `horse`, and the step branches on which is set. Seed and variant
// come from the key alone, so a team that was dropped and returns gets the same variant.
CartEntry new_entry(const Team& team, const Carts& carts) {
  CartEntry entry;
  entry.id = team.key;
  entry.variant = cart_variant(team.key);
  const std::uint32_t seed = cart_seed(team.key);
  if (team.ox != 0) {
    entry.ox = std::make_unique<OxState>();
    ov_anim::farm::harness_motion(entry.ox->beast, kOxKind, team.key, 0, seed, carts.clock, true);
    entry.ox->tint = animals::tint_word(entry.ox->beast.looks);
    entry.ox->coat = ov_anim::coat_colours_linear(entry.ox->beast.looks.coat, entry.ox->beast.looks.second);
  } else {
    entry.horse = std::make_unique<ov_anim::horse_rig::HorseAnim>(static_cast<float>(seed % 1000) / 1000.0f);
  }
  return entry;
}

// The rightmost turn applies first: roll and pitch tilt the cart about its own axes, then yaw
// swings the tilted cart about the vertical.
ov_anim::Quat yaw_pitch_roll(float yaw, float pitch, float roll) {
  return ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) *
         ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, pitch) *
         ov_anim::quat_from_axis_angle({0.0f, 0.0f, 1.0f}, roll);
}

}  // namespace

std::uint32_t cart_seed(std::uint32_t id) { return ov_base::fmix32((id * 0x9e3779b1u) ^ 0x68e31da4u); }
std::uint32_t cart_variant(std::uint32_t id) { return ov_base::fmix32((id * 0x9e3779b1u) ^ 0x5bd1e995u) & 3u; }

CartTilt cart_tilt(double g1, double g2, double g_hitch, float hitch) {
  // On level ground at height 10 with a horse hitch of 1.02, the mean is 10, the pitch atan2(0.04,
  // 2.95), about 0.014 rad, the roll 0 and the axle height 10.64.
  const double mean = (g1 + g2) / 2.0;
  return {static_cast<float>(std::atan2(hitch + g_hitch - (mean + kAxleRise), static_cast<double>(kShaftLength))),
          static_cast<float>(std::atan2(g2 - g1, static_cast<double>(kTrack))),
          static_cast<float>(mean + kWheelRadius)};
}

float roll_wheel(float angle, double d) {
  // Written as a negated test so that a NaN distance leaves the angle alone too.
  if (!(std::fabs(d) < kJump)) return angle;
  const double two_pi = 2.0 * std::numbers::pi;
  // Rolling forward lowers the angle: from 0, a step of 0.64 m gives -1 rad, which wraps to about
  // 5.28.
  double a = std::fmod(static_cast<double>(angle) - d / kWheelRadius, two_pi);
  if (a < 0.0) a += two_pi;
  return static_cast<float>(a);
}

// `hubs` is not shifted because it holds world points; shifting it would make the next step read
// the origin's move as wheel travel.
void shift_origin(Carts& carts, Vec3 offset) {
  for (CartEntry& entry : carts.entries) {
    if (entry.horse) {
      entry.horse->position = entry.horse->position + offset;
      for (ov_anim::horse_motion::Footfall& f : entry.horse->motion.footfalls) {
        f.x += offset.x;
        f.y += offset.y;
        f.z += offset.z;
      }
    }
    if (entry.ox) {
      ov_anim::beast::Beast::shift_origin(entry.ox->beast.beast.feet, offset);
      // A frame that skips the ox's solve poses it from these stored bones around a fresh beast
      // point, so both must be relative to the same origin.
      for (ov_anim::Mat4& bone : entry.ox->beast.beast.bones) {
        bone[12] += offset.x;
        bone[13] += offset.y;
        bone[14] += offset.z;
      }
    }
    // A step rebuilds these matrices, but when `sync_carts` finds no teams the entries stay as
    // they are and only this shift keeps them in place.
    for (ov_anim::Mat4* m : {&entry.beast, &entry.body, &entry.wheels[0], &entry.wheels[1]}) {
      (*m)[12] += offset.x;
      (*m)[13] += offset.y;
      (*m)[14] += offset.z;
    }
  }
}

void choose_carts(std::vector<std::pair<double, std::size_t>>& near, const CartInput& in) {
  near.clear();
  for (std::size_t i = 0; i < in.teams.size(); ++i) {
    const Xz& hitch = in.teams[i].pose.hitch;
    const double d = std::hypot(hitch.x - in.view[0], hitch.z - in.view[1]);
    if (!(d <= kCartReach)) continue;
    if (in.access != nullptr && !in.access->area_loaded(hitch.x, hitch.z, hitch.x, hitch.z)) continue;
    near.emplace_back(d, i);
  }
  if (near.size() > kMostCarts) {
    // Only membership matters, so a partition does instead of a full sort: of 30 candidates the 6
    // farthest fall behind the cut. The size test above guarantees that the cut points at a real
    // element.
    std::nth_element(near.begin(), near.begin() + kMostCarts, near.end());
    near.resize(kMostCarts);
  }
}

void step_carts(Carts& carts, const CartInput& in) {
  const auto dt = static_cast<float>(in.dt);
  // Checked before any team is looked at, since the horse branch dereferences the rig without a
  // test of its own.
  if (!carts.horse_rig) ov_base::fatal("carts without their horse rig: make them with new_carts");
  choose_carts(carts.near, in);
  const double ox = in.origin[0], oy = in.origin[1], oz = in.origin[2];
  for (const auto& [distance, index] : carts.near) {
    const Team& team = in.teams[index];
    auto found = std::find_if(carts.entries.begin(), carts.entries.end(),
                              [&](const CartEntry& e) { return e.id == team.key; });
    if (found == carts.entries.end()) {
      carts.entries.push_back(new_entry(team, carts));
      // `push_back` may move the entries to new storage, so the iterator is taken afresh.
      found = carts.entries.end() - 1;
    }
    CartEntry& entry = *found;
    entry.stamp = carts.frame;
    const double a = in.alpha;
    // The reference height: the leader's, else the ground's at the walker; heights are asked under it.
    const Xz walker = blend(team.pose.walker, team.last_pose.walker, a);
    std::optional<double> leader;
    for (const ov_sim::view::PersonView& p : in.people) {
      if (p.realm_index == team.key) {
        leader = p.y;
        break;
      }
    }
    const double base = leader ? *leader : in.access != nullptr ? in.access->height_at(walker.x, walker.z) : 0.0;
    const double reference = base + 0.6;
    const auto ground = [&](double x, double z) {
      if (in.access == nullptr) return 0.0;
      // An unloaded point falls back to `base`, the height of the leader or of the ground at the
      // walker, so a hub over unloaded ground stays near the team's level.
      if (!in.access->area_loaded(x, z, x, z)) return reference - 0.6;
      return animals::ground_height(*in.access, x, z, reference);
    };
    const Xz beast_dir = direction(team.pose.beast_dir, team.last_pose.beast_dir, a);
    const Xz cart_dir = direction(team.pose.cart_dir, team.last_pose.cart_dir, a);
    // Yaw 0 faces -z: direction (0, -1) gives 0 and (-1, 0) gives a quarter turn.
    const auto beast_yaw = static_cast<float>(std::atan2(-beast_dir.x, -beast_dir.z));
    entry.yaw = static_cast<float>(std::atan2(-cart_dir.x, -cart_dir.z));
    const Xz beast_at = blend(team.pose.beast, team.last_pose.beast, a);
    const double g_beast = ground(beast_at.x, beast_at.z);
    const Vec3 beast_point{static_cast<float>(beast_at.x - ox), static_cast<float>(g_beast - oy),
                           static_cast<float>(beast_at.z - oz)};
    float hitch_height = kHorseHitch;
    if (entry.horse) {
      ov_anim::horse_rig::HorseFrame frame;
      frame.position = beast_point;
      frame.heading = beast_yaw;
      frame.speed = static_cast<float>(team.speed);
      ov_anim::horse_rig::HorseRig::animate(*entry.horse, carts.horse_rig->rig.bones, dt, frame, nullptr);
      entry.beast = ov_anim::rotation_scale_translation(
          ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, entry.horse->heading), 1.0f, entry.horse->position);
      entry.palette_ready = true;
    } else if (entry.ox) {
      hitch_height = kOxHitch;
      OxState& o = *entry.ox;
      ov_anim::beast::Beast& beast = o.beast.beast;
      // Time gathers here over skipped frames and is spent whole by the next solve, so a distant
      // ox keeps pace with its team.
      o.beast.pending += dt;
      const std::uint8_t mode = team.speed > 0.05 ? 3 : 0;
      o.mode_time = mode == o.mode ? o.mode_time + dt : 0.0f;
      o.mode = mode;
      // Beyond 90 m an ox solves every third frame, so at 60 frames a second each solve covers
      // 0.05 s. Adding `id_hash` spreads the oxen over different frames, and an ox never solved
      // yet does not wait its turn.
      const std::uint64_t every = distance > 90.0 ? 3 : distance > 45.0 ? 2 : 1;
      if ((carts.frame + o.beast.id_hash) % every != 0 && o.beast.solved != 0) {
        // Without a solve no foot has come down, so landings flagged by the last one must not be
        // seen again.
        for (ov_anim::beast::FootState& foot : beast.feet.feet) foot.landed = 0;
      } else {
        animals::GroundProbe probe;
        probe.access = in.access;
        probe.origin = in.origin;
        probe.reference = reference;
        const ov_anim::animal_kinds::FarmKind& kind = ov_anim::animal_kinds::farm_kind(kOxKind);
        ov_anim::beast::BeastInput input;
        input.ground = &probe;
        input.x = beast_point.x;
        input.y = 0.0f;
        input.z = beast_point.z;
        input.heading = beast_yaw;
        input.speed = static_cast<float>(team.speed);
        input.mode_time = o.mode_time;
        input.walk_speed = kind.walk;
        input.trot_speed = kind.trot;
        input.mode = mode;
        ov_anim::beast::Beast::solve(beast, o.beast.pending, input);
        o.beast.pending = 0.0f;
        o.beast.solved = 1;
      }
      entry.beast = ov_anim::translation(beast_point);
      // Tried again each frame until a fit is found; until then `palette_ready` stays false for an
      // ox.
      if (!o.binding) {
        auto bound = ov_anim::beast::fit_for(kOxKind, rig_names());
        if (bound) o.binding = std::move(*bound);
      }
      if (o.binding) {
        entry.palette.resize(o.binding->bindings.size(), ov_anim::kIdentityMatrix);
        ov_anim::beast::pose(*o.binding, beast.bones, beast_point, entry.palette, entry.palette.size());
        entry.palette_ready = true;
      }
    }

    // The cart between its hubs and the hitch.
    const Xz axle = blend(team.pose.cart, team.last_pose.cart, a);
    const Xz hitch = blend(team.pose.hitch, team.last_pose.hitch, a);
    // The cart's left on the ground: facing (0, -1) it is (-1, 0). Hub 0 lies on that side, and
    // the hubs are twice `kHubOffset` apart, which must equal the `kTrack` used for the roll.
    const Xz side{cart_dir.z, -cart_dir.x};
    const std::array<std::array<double, 2>, 2> hubs{{{axle.x + kHubOffset * side.x, axle.z + kHubOffset * side.z},
                                                     {axle.x - kHubOffset * side.x, axle.z - kHubOffset * side.z}}};
    const double g1 = ground(hubs[0][0], hubs[0][1]), g2 = ground(hubs[1][0], hubs[1][1]);
    const CartTilt tilt = cart_tilt(g1, g2, ground(hitch.x, hitch.z), hitch_height);
    entry.pitch = tilt.pitch;
    entry.roll = tilt.roll;
    const ov_anim::Quat turn = yaw_pitch_roll(entry.yaw, tilt.pitch, tilt.roll);
    const Vec3 up = ov_anim::rotate(turn, {0.0f, 1.0f, 0.0f});
    const Vec3 axle_at{static_cast<float>(axle.x - ox), static_cast<float>(tilt.axle - oy),
                       static_cast<float>(axle.z - oz)};
    // Lowered from the axle along the tilted up axis, so on level ground the body's origin rests
    // on the ground.
    entry.body = ov_anim::rotation_scale_translation(turn, 1.0f, axle_at - up * kWheelRadius);
    for (std::size_t w = 0; w < 2; ++w) {
      if (entry.hubs) {
        // Only the part of the hub's step along the cart's direction counts, so sideways slip
        // turns nothing and backing up turns the wheel the other way. Each hub is measured by
        // itself, so the outer wheel turns further in a bend. A new entry has no earlier hubs and
        // keeps its angle.
        const double d = cart_dir.x * (hubs[w][0] - (*entry.hubs)[w][0]) + cart_dir.z * (hubs[w][1] - (*entry.hubs)[w][1]);
        entry.wheel_angles[w] = roll_wheel(entry.wheel_angles[w], d);
      }
      const ov_anim::Quat spin = turn * ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, entry.wheel_angles[w]);
      entry.wheels[w] = ov_anim::rotation_scale_translation(
          spin, 1.0f,
          {static_cast<float>(hubs[w][0] - ox), static_cast<float>(tilt.axle - oy), static_cast<float>(hubs[w][1] - oz)});
    }
    entry.hubs = hubs;
  }
  std::erase_if(carts.entries, [&](const CartEntry& e) { return e.stamp != carts.frame; });
}

void sync_carts(ov_ecs::World& play_world, double dt, double view_x, double view_z) {
  // The record is out of the world until the insert at the end; a return added between the two
  // would lose it.
  std::optional<Carts> taken = play_world.remove_resource<Carts>();
  if (!taken) return;
  Carts& carts = *taken;
  auto* registry = play_world.get_resource_mut<models::ModelRegistry>();
  const auto* menus = play_world.get_resource<ov_world::MenusOnly>();
  // A missing `MenusOnly` counts as being outside the menus, and the request is retried each frame
  // until a registry exists.
  if (!carts.requested && registry != nullptr && (menus == nullptr || !menus->value)) {
    for (const std::string_view name : kCartModels) models::want_model(*registry, name);
    carts.requested = true;
  }
  const auto* origin_record = play_world.get_resource<ov_world::origin::RenderOrigin>();
  const std::array<double, 3> origin = origin_record != nullptr ? origin_record->origin : std::array<double, 3>{};
  if (carts.origin && *carts.origin != origin) {
    // Old minus new: if the origin goes from 1000 to 1024, the offset is -24 and a beast at render
    // 30 moves to 6, still at world 1030.
    shift_origin(carts, {static_cast<float>((*carts.origin)[0] - origin[0]),
                         static_cast<float>((*carts.origin)[1] - origin[1]),
                         static_cast<float>((*carts.origin)[2] - origin[2])});
  }
  carts.origin = origin;
  carts.frame += 1;
  carts.clock += dt;
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  const auto* teams =
      host != nullptr ? host->sim.world.get_resource<ov_sim::systems::people::team::Teams>() : nullptr;
  if (teams != nullptr) {
    const auto* ground = host->sim.world.get_resource<ov_sim::ground::Ground>();
    CartInput in;
    in.teams = teams->list;
    in.alpha = host->alpha;
    in.people = host->current.people;
    in.access = ground != nullptr ? ground->access.get() : nullptr;
    in.origin = origin;
    in.view = {view_x, view_z};
    in.dt = dt;
    step_carts(carts, in);
  }
  play_world.insert_resource(std::move(carts));
}

Carts new_carts() {
  Carts carts;
  carts.horse_rig = std::make_shared<const ov_anim::horse_rig::HorseRig>(ov_anim::horse_rig::HorseRig::make());
  return carts;
}

// `sync_carts` returns at once while the play world holds no `Carts`, so nothing is drawn or
// requested before this runs.
void insert_carts(ov_ecs::World& play_world) { play_world.insert_resource(new_carts()); }

}  // namespace ov_app::carts
