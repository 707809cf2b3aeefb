/*
 * Advances the animated figures of knights and beasts from the simulation's entity views.
 * sync_figures takes the Figures resource out of the world, copies the host's views and events
 * into it, builds a FigureFrameInput, runs step_figures, sends the footfalls to sound and puts the
 * resource back. step_figures first moves stored positions to the current render origin, then
 * creates or updates figures from the views, drops those not seen, applies landed blows and last
 * steps the view model. init_figures has to run before the first sync, and the views have to be
 * sorted by id.
 */
#include "ov_app/present/figures/presenter.hpp"

#include "ov_anim/beast_fit.hpp"
#include "ov_anim/crowd.hpp"
#include "ov_anim/figure_rigs.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/skin.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_sim/components.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/origin.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ov_app::figures {

namespace {

using ov_anim::Vec3;
using ov_sim::view::EntityView;

// The acts during which a knight puts no feet down: resting, no stance, lying.
bool quiet_act(std::uint8_t act) { return act == 11 || act == 12 || act == 13; }

// Closes a fraction of the remaining gap: factor 0 leaves the value alone, 1 lands on the target.
float approach(float value, float target, float factor) { return value + (target - value) * factor; }

// The share of a gap to close in dt, made so that easing does not depend on the frame rate: two
// steps of dt/2 leave the same remainder as one of dt. At rate 8 and dt 0.1 it is 1 − e^−0.8,
// about 0.55.
float smoothing(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

Vec3 relative(const std::array<double, 3>& world, const std::array<double, 3>& origin) {
  // Subtract in double and narrow afterwards: far from the world's zero a float would lose the
  // fine part of a coordinate, while the small offset keeps it.
  return {static_cast<float>(world[0] - origin[0]), static_cast<float>(world[1] - origin[1]),
          static_cast<float>(world[2] - origin[2])};
}

std::array<double, 3> world_of(Vec3 p, const std::array<double, 3>& origin) {
  return {static_cast<double>(p.x) + origin[0], static_cast<double>(p.y) + origin[1],
          static_cast<double>(p.z) + origin[2]};
}

float distance(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The position kept from the figure's last update, in render space; step_figures compares it with
// the new view to find jumps.
Vec3 stored_position(const FigureEntry& entry) {
  if (const auto* k = std::get_if<std::unique_ptr<KnightFigure>>(&entry.figure)) return (*k)->position;
  return std::get<std::unique_ptr<BeastFigure>>(entry.figure)->position;
}

// A binary search, so the views must be in ascending id order; in an unsorted span an id that is
// present can be missed. The pointer refers into the span and is valid no longer than it.
const EntityView* view_of(std::span<const EntityView> views, std::uint32_t id) {
  const auto it = std::lower_bound(views.begin(), views.end(), id,
                                   [](const EntityView& v, std::uint32_t key) { return v.id < key; });
  return it != views.end() && it->id == id ? &*it : nullptr;
}

// --- Re-basing ---------------------------------------------------------------------------------------------

void shift_bones(ov_anim::beast::BeastBones& bones, Vec3 d) {
  for (ov_anim::Mat4& m : bones) {
    // Elements 12 to 14 are the translation of a column-major matrix, so the bones move without
    // turning.
    m[12] += d.x;
    m[13] += d.y;
    m[14] += d.z;
  }
}

// Moves render-space points that a figure carries from one frame to the next. A foot left at its
// old coordinates would seem to have jumped by the whole shift of the origin. The skeleton's bone
// rows are about its own feet and stay as they are.
void shift_figure(FigureEntry& entry, Vec3 d) {
  if (auto* k = std::get_if<std::unique_ptr<KnightFigure>>(&entry.figure)) {
    KnightFigure& knight = **k;
    knight.anim.legs.shift_origin(d);
    knight.anim.last_position = knight.anim.last_position + d;
    knight.position = knight.position + d;
    return;
  }
  BeastFigure& beast = *std::get<std::unique_ptr<BeastFigure>>(entry.figure);
  beast.position = beast.position + d;
  if (auto* s = std::get_if<SkeletonRig>(&beast.rig)) ov_anim::feet::shift_origin(s->feet, d);
  if (auto* f = std::get_if<FoeBeastRig>(&beast.rig)) {
    ov_anim::beast::Beast::shift_origin(f->foe.beast.feet, d);
    shift_bones(f->foe.beast.bones, d);
  }
  if (auto* h = std::get_if<HorseBeastRig>(&beast.rig)) {
    ov_anim::beast::Beast::shift_origin(h->anim.motion.feet, d);
    h->anim.position = h->anim.position + d;
  }
}

// A stored point p stands for the world point p + last, so keeping that world point under a new
// origin means adding last − origin. When the origin goes from x 0 to x 1000, a figure at 1003
// moves by −1000 to 3. The first call has no earlier origin and just records one.
void rebase(Figures& figures, const std::array<double, 3>& origin) {
  if (figures.last_origin && *figures.last_origin != origin) {
    const std::array<double, 3>& last = *figures.last_origin;
    const Vec3 d{static_cast<float>(last[0] - origin[0]), static_cast<float>(last[1] - origin[1]),
                 static_cast<float>(last[2] - origin[2])};
    for (auto& [id, entry] : figures.figures) shift_figure(entry, d);
    for (Vec3& anchor : figures.view_model.anchors) anchor = anchor + d;
  }
  figures.last_origin = origin;
}

// --- Knights -----------------------------------------------------------------------------------------------

BodyLooks body_looks(const std::array<std::uint8_t, 18>& looks) {
  // These first five looks decide the body key. A change in them rebuilds the knight; a change in
  // the others redresses the one that stands.
  return {looks[0], looks[1], looks[2], looks[3], looks[4]};
}

// Binds a part's model to the knight's rig once. Without a registry or the model's joint names, or
// after a failed bind, part.built stays empty and the next call tries again.
void build_part(KnightPart& part, const ov_anim::Rig& rig, const models::ModelRegistry* registry) {
  if (part.built || registry == nullptr) return;
  const std::vector<std::string>* names = models::model_joint_names(*registry, part.model);
  if (names == nullptr) return;
  std::expected<FigureBinding, std::string> bound = build_figure(rig, *names);
  if (bound) {
    // The skin is checked against the rig's bone count before it is kept; a failed check becomes
    // the same kind of error as a failed bind, so the branch below reports both.
    if (auto checked = ov_anim::palette::check_skin_model(bound->skin, rig.bones.size()); !checked) {
      bound = std::unexpected(std::move(checked.error()));
    }
  }
  if (!bound) {
    ov_base::log(ov_base::LogLevel::Warn, kPresenterLog, "{}: {}", part.model, bound.error());
    return;
  }
  // The joint points are optional: without them the part is still built, with the hand frames that
  // build_figure gave it.
  if (const auto* points = models::model_joint_points(*registry, part.model); points != nullptr) {
    std::vector<Vec3> at;
    at.reserve(points->size());
    for (const auto& p : *points) at.push_back({p[0], p[1], p[2]});
    ov_anim::palette::side_frames(bound->skin.hands, at);
  }
  part.built = std::move(*bound);
  // pose_knight_parts writes into these rows without resizing them, so they must match the skin's
  // joint count from here on.
  part.bones.assign(part.built->skin.joints.size(), ov_anim::kIdentityMatrix);
}

// True when the mount is nonzero and has a horse's figure at this moment. A rider whose horse has
// no figure yet is therefore animated on foot, at the place its own view gives.
bool rides_a_horse(const Figures& figures, std::uint32_t mount) {
  if (mount == 0) return false;
  const auto it = figures.figures.find(mount);
  if (it == figures.figures.end()) return false;
  const auto* beast = std::get_if<std::unique_ptr<BeastFigure>>(&it->second.figure);
  return beast != nullptr && (*beast)->kind == BeastRigKind::Horse;
}

// The saddle pose the mount's horse last left, none before its first update.
std::optional<SaddlePose> saddle_of(const Figures& figures, std::uint32_t mount) {
  // Call this only after rides_a_horse has returned true for the mount: at() and both std::get
  // calls throw for a missing figure or one that is no horse.
  const auto& beast = *std::get<std::unique_ptr<BeastFigure>>(figures.figures.at(mount).figure);
  return std::get<HorseBeastRig>(beast.rig).saddle;
}

// Brings one knight up to this frame: finds or builds its figure, runs the animation, eases the
// gear weights, dresses it, poses its model parts and reports its footfalls.
void knight_road(Figures& figures, const EntityView& v, Vec3 at, const FigureFrameInput& in) {
  const bool riding = rides_a_horse(figures, v.partner);
  // The defaults serve while there is no lookup or it finds nothing. If the real looks come later
  // with another body key, the figure is rebuilt below.
  std::array<std::uint8_t, 18> looks = kDefaultLooks;
  if (in.looks) {
    if (const auto found = in.looks(v.id)) looks = *found;
  }
  const std::uint32_t key = body_key(body_looks(looks));
  auto it = figures.figures.find(v.id);
  if (it != figures.figures.end()) {
    const auto* knight = std::get_if<std::unique_ptr<KnightFigure>>(&it->second.figure);
    if (knight == nullptr) {
      it->second.seen = true;  // a beast's entry under a knight's id stays as it is
      return;
    }
    // Rig and fits are made for one body, so a new body key discards the whole figure, its
    // animation state included. The iterator is reset because erase invalidates it and the next
    // test must see a missing entry.
    if ((*knight)->body_key != key) {
      figures.figures.erase(it);
      it = figures.figures.end();
    }
  }
  if (it == figures.figures.end()) {
    it = figures.figures.emplace(v.id, FigureEntry{v.id, make_knight(figures.knight_settings, v.id, looks), true}).first;
  }
  it->second.seen = true;
  KnightFigure& k = *std::get<std::unique_ptr<KnightFigure>>(it->second.figure);
  k.riding = riding;
  ov_anim::player::PlayerInput input = knight_input(v, at, riding, in.origin[1]);
  if (riding) {
    // Seated where the horse is drawn, which its smoothing may keep a little off the rider's own view.
    if (const std::optional<SaddlePose> saddle = saddle_of(figures, v.partner)) {
      input.position = saddle->position;
      input.heading = saddle->heading;
    }
  }
  ov_anim::player::update(k.anim, in.dt, input, nullptr);
  // This is the position actually used, the saddle's for a rider; the next frame's jump is
  // measured from it.
  k.position = input.position;
  k.heading = input.heading;
  // A flinch of 1 fades in a straight line within a sixth of a second. The inner max keeps a
  // negative dt from raising it.
  k.flinch = std::max(0.0f, k.flinch - 6.0f * std::max(in.dt, 0.0f));

  // Gear weights: toward (1, 1) with sword and shield, (1, 0) with the bow, (0, 1) with a staff.
  const std::uint8_t held = input.weapon_set;
  std::array<float, 2> target = held == ov_anim::player::kSwordAndShield ? std::array<float, 2>{1.0f, 1.0f}
                                : held == ov_anim::player::kBow         ? std::array<float, 2>{1.0f, 0.0f}
                                                                        : std::array<float, 2>{0.0f, 1.0f};
  // Stowed gear overrides the set in hand, and both weights then ease to zero.
  if (v.combat_b17 != 0) target = {0.0f, 0.0f};
  // The step is linear and clamped to the remaining gap, so a weight lands on its target without
  // overshoot. At dt 0.05 it moves 0.3 a frame and goes from 0 to 1 in four frames.
  const float most = 6.0f * std::max(in.dt, 0.0f);
  for (std::size_t i = 0; i < 2; ++i) {
    k.gear_weights[i] += std::clamp(target[i] - k.gear_weights[i], -most, most);
  }
  dress_knight(k, looks, v.looks_code);
  // This reads the flags that update has just set and the tints that dress_knight has just chosen,
  // so it has to follow both.
  k.held = held_gear_of(k.anim, k.gear_tints);

  pose_knight_parts(k, in.registry);
  // The quiet acts leave after posing: the knight is still drawn, but its feet report nothing.
  if (quiet_act(input.act)) return;
  for (const ov_anim::feet::Foot& foot : k.anim.legs.feet.feet) {
    if (foot.landed == 0) continue;
    // Footfalls are turned back into world space, so they do not depend on the render origin.
    figures.footfalls.push_back({world_of(foot.position, in.origin), v.speed,
                                 v.id == in.player ? sound::kOwnKnight : sound::kOtherKnight});
  }
}

// --- Beasts ------------------------------------------------------------------------------------------------

BeastRig make_rig(BeastRigKind kind, std::uint8_t kind_code, std::uint32_t id) {
  const float seed = ov_anim::beast::foe_phase(id);
  switch (kind) {
    case BeastRigKind::Skeleton: {
      SkeletonRig s;
      // The id-based phase starts the clock at a different point for different skeletons, so a
      // group made in one frame need not move in step.
      s.clock = 10.0f * seed;
      s.feet.leg_length = 0.84f;
      return s;
    }
    case BeastRigKind::Dummy: {
      DummyRig d;
      d.clock = 10.0f * seed;
      return d;
    }
    case BeastRigKind::WolfOrBear: {
      FoeBeastRig f;
      f.heavy = kind_code == ov_sim::components::kKindBear;
      // Its coat and size, variation and clock, from its id: the same foe looks the same in every game.
      ov_anim::beast::foe_beast_pose(f.foe, f.heavy ? 1 : 0, id, seed);
      return f;
    }
    case BeastRigKind::Horse:
      return HorseBeastRig(seed);
  }
  // Reached only when kind holds a value outside the cases above.
  ov_base::fatal("a beast rig of kind {}", static_cast<int>(kind));
}

// A turn by heading about the y axis followed by a move to the given place, column-major. Local +z
// becomes (sin heading, 0, cos heading), the same forward that hit_figure uses; a heading of a
// quarter turn points it along +x.
ov_anim::Mat4 turned(Vec3 at, float heading) {
  const float c = std::cos(heading), s = std::sin(heading);
  return {c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, at.x, at.y, at.z, 1.0f};
}

// The skeleton rig solved at rest, once: the pose its figure stands in.
const ov_anim::ModelPose& skeleton_rest() {
  static const ov_anim::ModelPose& pose = *[] {
    const ov_anim::Rig& rig = ov_anim::figure_rigs::skeleton_rig();
    // The pose is solved on first use and deliberately never deleted, so references to it stay
    // valid until the program ends.
    auto* solved = new ov_anim::ModelPose(ov_anim::ModelPose::with_bones(rig.bones.size()));
    ov_anim::Rig::solve(*solved, rig.bones, ov_anim::Pose::identity(rig.bones.size()), 0);
    return solved;
  }();
  return pose;
}

// The skeleton's model bound to its rig once loaded, and its bone rows: it stands at rest, unturned, about its
// own feet (the figure's transform places and turns it).
void skeleton_palette(BeastFigure& b, const FigureFrameInput& in) {
  if (!b.built && in.registry != nullptr) {
    if (const auto* names = models::model_joint_names(*in.registry, b.model); names != nullptr) {
      // A model that does not bind is tried again next frame, silently, as one not loaded yet.
      if (auto bound = build_figure(ov_anim::figure_rigs::skeleton_rig(), *names)) b.built = std::move(*bound);
    }
  }
  // Without a bound model palette_ready stays false, as update_beast left it, while the skeleton's
  // motion goes on.
  if (!b.built) return;
  if (b.bones.size() < b.built->skin.joints.size())
    b.bones.resize(b.built->skin.joints.size(), ov_anim::kIdentityMatrix);
  ov_anim::palette::matrices(ov_anim::figure_rigs::skeleton_rig().rest, skeleton_rest(), std::nullopt,
                             b.built->skin.joints, b.bones);
  b.palette_ready = true;
}

void update_skeleton(Figures& figures, BeastFigure& b, SkeletonRig& s, const EntityView& v, const FigureFrameInput& in) {
  const float dt = in.dt;
  s.clock += dt;
  // Done before the early returns below, so that a shaking or standing skeleton also gets its bone
  // rows.
  skeleton_palette(b, in);
  s.shield = v.combat_b15 != 0 || v.foe_flags[0] != 0;
  // While both are set the skeleton is frozen: gait, feet and pushes keep their values, and a hit
  // fades at 7 a second instead of 1.
  const bool shaking = v.foe_busy != 0 && v.mind_flag != 0;
  if (shaking) {
    s.hit = std::max(0.0f, s.hit - 7.0f * dt);
    s.foot_down = false;
    return;
  }
  // The gait eases towards half the speed, capped at 1: a speed of 1 aims at 0.5, and from 2
  // upwards the gait is full.
  s.gait = approach(s.gait, std::min(static_cast<float>(v.speed) * 0.5f, 1.0f), smoothing(8.0f, dt));
  // The feet are set under the body once, so that place_feet has real positions to step from
  // instead of a new rig's defaults.
  if (!s.planted) {
    ov_anim::feet::plant_foot(s.feet, b.position.x, b.position.y, b.position.z, b.heading, nullptr);
    s.planted = true;
  }
  ov_anim::feet::place_feet(s.feet, dt, b.position.x, b.position.y, b.position.z, b.heading, nullptr, false);
  // The pushes decay by a factor, so they shrink at the same pace at any frame rate: after 0.1 s
  // about 55 percent is left.
  const float decay = std::exp(-6.0f * dt);
  s.side_push *= decay;
  s.forward_push *= decay;
  s.hit = std::max(0.0f, s.hit - dt);
  s.foot_down = false;
  if (s.shield) b.props.push_back({"gear/shield", 0, turned(b.position, b.heading)});
  // A slow skeleton still has its feet placed but makes no footfalls. At a steady pace the limit
  // of 0.3 is a speed of 0.6.
  if (s.gait <= 0.3f) return;
  for (const ov_anim::feet::Foot& foot : s.feet.feet) {
    if (foot.landed == 0) continue;
    s.foot_down = true;
    figures.footfalls.push_back({world_of(foot.position, in.origin), v.speed, sound::kSkeletonFoot});
  }
}

// The dummy model's rigid pieces by variant, in the order they are drawn: the post, then the three that swing.
constexpr std::array<std::uint8_t, 4> kDummyPieces{0, 1, 3, 2};

// Steps the dummy's springs and swing and lays out its four pieces as props. It has no bones, so
// palette_ready is set without any model being bound.
void update_dummy(BeastFigure& b, DummyRig& d, const EntityView& v, float dt) {
  d.clock += dt;
  // Each spring is a lean and its velocity. The velocity is updated first and the lean then moves
  // by the new value, which keeps the swing steadier than using the old one. With this stiffness
  // and damping one swing takes about 0.6 s.
  for (auto& spring : d.springs) {
    spring[1] += (-120.0f * spring[0] - 7.0f * spring[1]) * dt;
    spring[0] += spring[1] * dt;
  }
  d.swing = approach(d.swing, -2.1f, smoothing(10.0f, dt));
  d.hit = std::max(0.0f, d.hit - dt);
  // Four rigid pieces of the model; the upper three swing with the springs.
  const ov_anim::Mat4 base = turned(b.position, b.heading);
  b.props.push_back({"gear/dummy", kDummyPieces[0], base});
  for (const std::uint8_t variant : std::span(kDummyPieces).subspan(1)) {
    // Variants 1 and 3 lean with one spring each. Variant 2 follows the swing, whose resting value
    // is −2.1, so adding 2.1 gives it no lean at rest.
    const float lean = variant == 1 ? d.springs[0][0] : variant == 3 ? d.springs[1][0] : d.swing + 2.1f;
    const float c = std::cos(lean), s = std::sin(lean);
    // A turn about the piece's own x axis, where a positive lean tips the top forward. It goes on
    // the right of base so that the lean happens in the dummy's frame before it is turned and
    // placed.
    const ov_anim::Mat4 tilt{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    b.props.push_back({"gear/dummy", variant, ov_anim::multiply(base, tilt)});
  }
  b.palette_ready = true;
  (void)v;
}

// Chooses the solver's mode. The listed acts win over speed, so act 11 gives 6 even when the foe
// moves; otherwise a speed above 0.15 gives 3, and slower drift counts as standing.
std::uint8_t foe_gait(std::uint8_t act, double speed) {
  if (act == 7) return 7;
  if (act == 11 || act == 14) return 6;
  return speed > 0.15 ? 3 : 0;
}

void update_foe_beast(BeastFigure& b, FoeBeastRig& f, const EntityView& v, const FigureFrameInput& in) {
  const float dt = in.dt;
  f.foe.timer += dt;
  const std::uint8_t act = v.foe_state == ov_sim::view::kNoPart ? 0 : v.foe_state;
  f.gait = foe_gait(act, v.speed);
  f.push = std::max(0.0f, f.push - 3.5f * dt);
  f.hit = std::max(0.0f, f.hit - dt);
  ov_anim::beast::BeastInput input;
  input.x = b.position.x;
  input.y = b.position.y;
  input.z = b.position.z;
  input.heading = b.heading;
  // In act 7 the solver is given no speed, whatever the view reports.
  input.speed = act == 7 ? 0.0f : static_cast<float>(v.speed);
  input.mode = f.gait;
  input.mode_time = static_cast<float>(v.act_time[0]);
  input.walk_speed = f.heavy ? 1.3f : 1.5f;
  input.trot_speed = f.heavy ? 3.2f : 4.0f;
  // The world's ground where it lies within 0.8 m of the beast's own height: a paw over a wall top or into a
  // ditch the simulation does not walk stays on the beast's plane.
  const auto ground = ov_anim::loose_ground(in.ground, b.position.y);
  // The input holds the address of this local, so ground must outlive the solve call.
  input.ground = &ground;
  // The solver runs before the model is looked for, so the beast's feet and bones keep up with its
  // position while the model is still loading.
  ov_anim::beast::Beast::solve(f.foe.beast, dt, input);
  if (!f.binding && in.registry != nullptr) {
    if (const auto* names = models::model_joint_names(*in.registry, b.model); names != nullptr) {
      // A failed binding is tried again next frame, silently, as a model not loaded yet.
      if (auto bound = bind_beast_rig(*names, ov_anim::beast::Beast::rest_pose(f.heavy ? 16 : 15))) {
        f.binding = std::move(*bound);
      }
    }
  }
  if (!f.binding) return;
  if (b.bones.size() < f.binding->bindings.size()) b.bones.resize(f.binding->bindings.size(), ov_anim::kIdentityMatrix);
  ov_anim::beast::pose(*f.binding, f.foe.beast.bones, b.position, b.bones, b.bones.size());
  b.palette_ready = true;
}

// The animation decides where the horse is drawn: position and heading are read back after animate
// and kept as the saddle pose, which a rider's knight_road uses in place of its own view.
void update_horse(Figures& figures, BeastFigure& b, HorseBeastRig& h, const EntityView& v, Vec3 at,
                  const FigureFrameInput& in) {
  const ov_anim::horse_rig::HorseFrame frame = horse_frame(v, at);
  ov_anim::horse_rig::HorseRig::animate(h.anim, figures.horse_rig->rig.bones, in.dt, frame, nullptr);
  b.position = h.anim.position;
  b.heading = h.anim.heading;
  h.saddle = SaddlePose{h.anim.position, h.anim.heading};
  // A single bit chosen by the variant: variant 3 gives 8. The shift is defined only for variants
  // below 64.
  b.part_mask = std::uint64_t{1} << h.variant;
  if (!b.built && in.registry != nullptr) {
    if (const auto* names = models::model_joint_names(*in.registry, b.model); names != nullptr) {
      if (auto bound = build_figure(figures.horse_rig->rig, *names)) b.built = std::move(*bound);
    }
  }
  if (b.built) {
    if (b.bones.size() < b.built->skin.joints.size()) b.bones.resize(b.built->skin.joints.size(), ov_anim::kIdentityMatrix);
    ov_anim::palette::matrices(figures.horse_rig->rig.rest, h.anim.model,
                               std::span<const ov_anim::Mat4>(figures.horse_rig->inverse_bind), b.built->skin.joints,
                               b.bones);
    b.palette_ready = true;
  }
  // Quiet hoof falls are pushed as well, under their own sound kind, so they still count towards
  // footfall_count.
  for (const ov_anim::horse_motion::Footfall& f : h.anim.motion.footfalls) {
    figures.footfalls.push_back({world_of({f.x, f.y, f.z}, in.origin), v.speed,
                                 f.quiet ? sound::kHoofSilent : sound::kHoofSounding});
  }
}

void update_beast(Figures& figures, BeastFigure& b, const EntityView& v, Vec3 at, const FigureFrameInput& in) {
  // The outputs of the last frame go first. clear keeps the capacity reserved in beast_road, and
  // palette_ready stays false unless the rig's update sets it again.
  b.props.clear();
  b.palette_ready = false;
  // A horse's place and heading are its animation's (update_horse); the others' the view's.
  b.position = at;
  b.heading = static_cast<float>(v.heading);
  std::visit(
      [&](auto& rig) {
        using T = std::decay_t<decltype(rig)>;
        if constexpr (std::is_same_v<T, SkeletonRig>) {
          update_skeleton(figures, b, rig, v, in);
        } else if constexpr (std::is_same_v<T, DummyRig>) {
          update_dummy(b, rig, v, in.dt);
        } else if constexpr (std::is_same_v<T, FoeBeastRig>) {
          update_foe_beast(b, rig, v, in);
        } else {
          // The last branch takes whatever is not named above, so a new rig type needs its own
          // branch before it.
          update_horse(figures, b, rig, v, at, in);
        }
      },
      b.rig);
}

// The most props a beast of a rig kind holds in a frame: the skeleton its shield, the dummy its four pieces.
std::size_t props_of(BeastRigKind kind) {
  // Raise the count here together with any new push into props, or the reserved room will no
  // longer be enough.
  switch (kind) {
    case BeastRigKind::Skeleton:
      return 1;
    case BeastRigKind::Dummy:
      return kDummyPieces.size();
    case BeastRigKind::WolfOrBear:
    case BeastRigKind::Horse:
      return 0;
  }
  ov_base::fatal("a beast rig of kind {}", static_cast<int>(kind));
}

void beast_road(Figures& figures, const EntityView& v, Vec3 at, const FigureFrameInput& in) {
  const std::optional<BeastRigKind> kind = beast_rig_of(v.kind);
  // A kind without a rig gets no figure. An older entry under this id is not marked as seen, so
  // step_figures removes it.
  if (!kind) return;
  auto it = figures.figures.find(v.id);
  if (it == figures.figures.end()) {
    auto beast = std::make_unique<BeastFigure>();
    beast->kind = *kind;
    beast->rig = make_rig(*kind, v.kind, v.id);
    beast->model = beast_model_of(v.kind);
    // Room for every prop its kind ever holds, taken now: a skeleton first raising its shield minutes later
    // must not grow the list in the middle of play.
    beast->props.reserve(props_of(*kind));
    it = figures.figures.emplace(v.id, FigureEntry{v.id, std::move(beast), true}).first;
  }
  it->second.seen = true;
  // A knight's entry under this id is left as it is: marked as seen, but not updated.
  if (auto* beast = std::get_if<std::unique_ptr<BeastFigure>>(&it->second.figure)) {
    update_beast(figures, **beast, v, at, in);
  }
}

}  // namespace

// Builds a knight in a fixed order: the looks give the shape, the shape gives the rig, and both
// fits are computed from that finished rig. The factor on the id gives knights different starting
// phases. The body key is kept so that knight_road can tell when the body has changed.
std::unique_ptr<KnightFigure> make_knight(const ov_anim::player::Settings& settings, std::uint32_t id,
                                          const std::array<std::uint8_t, 18>& looks) {
  auto k = std::make_unique<KnightFigure>();
  k->params = figure_params_from_looks(body_looks(looks));
  k->anim = ov_anim::player::PlayerFigure::make(k->params.shape, k->params.motion, k->params.shape.height,
                                                0.37f * static_cast<float>(id), settings);
  k->kit_fit = fit_to_reference(k->anim.rig, k->params);
  k->body_fit = dress_figure(k->anim.rig, k->params);
  k->body.model = k->params.slighter_flag != 0 ? "body/woman_dressed" : "body/man_dressed";
  k->body_key = body_key(body_looks(looks));
  return k;
}

// Call this after the animation has been updated, since it skins from anim.model. A part that is
// bound is posed even while the other is missing; the result is true only when both are bound.
bool pose_knight_parts(KnightFigure& k, const models::ModelRegistry* registry) {
  build_part(k.kit, k.anim.rig, registry);
  build_part(k.body, k.anim.rig, registry);
  for (KnightPart* part : {&k.kit, &k.body}) {
    if (!part->built) continue;
    // Each part has its own fit, so the matrices must be chosen by which part this is.
    const std::vector<ov_anim::Mat4>& fit = part == &k.kit ? k.kit_fit : k.body_fit;
    ov_anim::palette::skin(k.anim.rig.rest, k.anim.model, std::span<const ov_anim::Mat4>(fit), part->built->skin,
                           0.0f, 0.0f, {k.gear_weights[0], k.gear_weights[1]}, part->bones);
  }
  return k.kit.built && k.body.built;
}

// Does its work only when the looks or the gear code differ from last time, since it is called
// each frame. dressed_valid lets the first call through even when both equal the initial values,
// and dressings counts the changes so that a reader can notice one.
void dress_knight(KnightFigure& k, const std::array<std::uint8_t, 18>& looks, std::uint32_t gear) {
  if (k.dressed_valid && k.dressed == looks && k.dressed_gear == gear) return;
  k.dressed = looks;
  k.dressed_gear = gear;
  k.dressed_valid = true;
  k.skin = skin_tone(looks[5]);
  k.hair = hair_colour(looks[10]);
  k.dress = ov_assets::figures::knight::dress_knight({looks}, knight_gear(gear), looks[0]);
  k.paint = ov_assets::figures::tint_from_colour(k.skin, k.hair);
  k.hair_parts = ov_assets::figures::dressed::hair_parts(looks[6], looks[9], looks[11]);
  // These are the two bits that knight_gear reads as the bow's tier.
  k.gear_tints = ov_anim::viewmodel::tints(static_cast<std::uint8_t>((gear >> 4) & 3u));
  ++k.dressings;
}


std::optional<BeastRigKind> beast_rig_of(std::uint8_t kind_code) {
  switch (kind_code) {
    case ov_sim::components::kKindPerson:
      return BeastRigKind::Dummy;
    case ov_sim::components::kKindSkeleton:
      return BeastRigKind::Skeleton;
    case ov_sim::components::kKindHorse:
      return BeastRigKind::Horse;
    case ov_sim::components::kKindWolf:
    case ov_sim::components::kKindBear:
      return BeastRigKind::WolfOrBear;
    default:
      return std::nullopt;
  }
}

// Names a model for the same five kinds that beast_rig_of accepts, and the two must be extended
// together. Wolf and bear share a rig kind but not a model.
std::string_view beast_model_of(std::uint8_t kind_code) {
  switch (kind_code) {
    case ov_sim::components::kKindPerson:
      return "gear/dummy";
    case ov_sim::components::kKindSkeleton:
      return "wild/skeleton";
    case ov_sim::components::kKindHorse:
      return "horse/horse";
    case ov_sim::components::kKindWolf:
      return "wild/wolf";
    case ov_sim::components::kKindBear:
      return "wild/bear";
    default:
      return "";
  }
}

HeldGear held_gear_of(const ov_anim::player::PlayerFigure& anim, const ov_anim::viewmodel::TintSet& bow_look) {
  HeldGear held;
  held.height = anim.height;
  // Drawing counts only with the bow in hand; otherwise held.bow keeps its initial value.
  if (anim.flags.bow_in_hand != 0) held.bow = anim.flags.drawing != 0 ? kBowDrawing : kBowHeld;
  held.staff = anim.flags.staff_in_hand != 0 ? 1 : 0;
  held.draw = anim.out.bow_draw;
  held.bow_look = bow_look;
  return held;
}

namespace {

// The animation's climbing move of a view's climb state.
std::uint8_t climb_move_of(std::uint8_t climb_state) {
  // States 1 and 4 share move 1, while 0, 2 and 3 keep their number. State 2 is the one for which
  // knight_input also fills in the ladder.
  switch (climb_state) {
    case 0:
    case 3:
      return climb_state;
    case 1:
    case 4:
      return 1;
    case 2:
      return 2;
    default:
      return ov_anim::player::kNone;
  }
}

}  // namespace

ov_anim::horse_rig::HorseFrame horse_frame(const EntityView& v, Vec3 at) {
  const bool horse = v.horse_state != ov_sim::view::kNoPart;
  ov_anim::horse_rig::HorseFrame frame;
  frame.position = at;
  frame.heading = static_cast<float>(v.heading);
  // A view with a horse part gives its own speed and activity; without one the general speed is
  // used and the activity is 0.
  frame.speed = static_cast<float>(horse ? v.horse_pair[0] : v.speed);
  frame.activity = horse ? v.horse_state : 0;
  frame.on_ground = v.body_flag;
  frame.swimming = v.footing_b2;
  return frame;
}

// Translates a view into the animation's input. Position and riding come from the caller because a
// view does not know the render origin or whether its partner has a horse's figure; knight_road
// may still replace position and heading with the saddle's.
ov_anim::player::PlayerInput knight_input(const EntityView& v, Vec3 at, bool riding, double origin_y) {
  ov_anim::player::PlayerInput in;
  in.riding = riding ? 1 : 0;
  in.position = at;
  in.heading = static_cast<float>(v.heading);
  in.look_pitch = static_cast<float>(v.player_value);
  in.speed = static_cast<float>(v.speed);
  in.act_elapsed = static_cast<float>(v.act_time[0]);
  in.act_duration = static_cast<float>(v.act_time[1]);
  // The climb: its move, its progress and facing, and on a ladder the ladder's foot (render space) and length.
  in.climb_move = climb_move_of(v.climb_state);
  in.climb_progress = static_cast<float>(v.climb_progress);
  in.climb_heading = static_cast<float>(v.climb_heading);
  if (v.climb_state == 2) {
    in.ladder = 1;
    // The foot is the top less the length, brought into render space: with climb_a 12, origin_y 2
    // and climb_b 4 the offset is 6 and the length 4.
    in.ladder_offset = static_cast<float>(v.climb_a - origin_y - v.climb_b);
    in.ladder_length = static_cast<float>(v.climb_b);
  }
  in.weapon_set = held_code(v.combat_b15);
  in.act = v.state == ov_sim::view::kNoPart ? 0 : v.state;
  in.blocking = v.combat_b9;
  in.gear_stowed = v.combat_b17;
  // The pass-through bytes.
  in.grounded = v.body_flag;
  in.swimming = v.footing_b2;
  in.crouching = v.combat_b20;
  in.sprinting = v.combat_b21;
  in.swing_style = v.combat_b4;
  in.emote = v.social != 0 ? v.social_code : 0;
  in.ladder_slope = 2.2f;
  return in;
}

// Maps the simulation's number for what is held to the animation's: 0 gives 6, 1 gives 7, and 2 to
// 7 move down by two, so 4 gives 2. Anything larger is treated like 0.
std::uint8_t held_code(std::uint8_t held) {
  if (held == 0) return 6;
  if (held == 1) return 7;
  if (held <= 7) return static_cast<std::uint8_t>(held - 2);
  return 6;
}

ov_assets::figures::knight::KnightGear knight_gear(std::uint32_t gear_code) {
  // Each tier is two bits of the code, 0 to 3. The code 0x1E4 gives sword 0, shield 1, bow 2,
  // staff 3 and armour 1.
  const auto tier = [&](unsigned shift) { return static_cast<std::uint8_t>((gear_code >> shift) & 3u); };
  ov_assets::figures::knight::KnightGear gear;
  gear.armour = tier(8);
  gear.sword = tier(0);
  gear.shield = tier(2);
  gear.bow = tier(4);
  gear.staff = tier(6);
  return gear;
}

Figures new_figures() {
  Figures f;
  f.horse_rig = std::make_shared<const ov_anim::horse_rig::HorseRig>(ov_anim::horse_rig::HorseRig::make());
  // The view model's hands and tints from its looks at zero, as the build leaves them until the player's
  // own looks come (the first placing would make the same).
  ov_anim::viewmodel::rebuild_tints(f.view_model.model);
  // Room taken ahead, so these lists need not grow until a frame holds more than 64 entries.
  f.views.reserve(64);
  f.footfalls.reserve(64);
  return f;
}

// Takes and returns render-space values: x and z become world coordinates for the query, and the
// origin's height is taken off the answer. Without ground access the ground is the plane at world
// height 0.
float WorldGround::height_at(float x, float z) const {
  if (access == nullptr) return static_cast<float>(-origin[1]);
  return static_cast<float>(
      access->height_at(static_cast<double>(x) + origin[0], static_cast<double>(z) + origin[2]) - origin[1]);
}

void init_figures(ov_ecs::World& world) {
  // An existing resource is kept, so a second call does not lose the figures.
  if (world.get_resource<Figures>() == nullptr) world.insert_resource(new_figures());
}

void hit_figure(FigureEntry& victim, std::array<double, 3> from, std::array<double, 3> to, bool strong) {
  const double dx = to[0] - from[0], dz = to[2] - from[2];
  // The floor keeps the division defined when both stand at the same x and z; the direction is
  // then zero, and the side counts as positive.
  const double length = std::max(std::sqrt(dx * dx + dz * dz), 0.0001);
  const auto x = static_cast<float>(dx / length), z = static_cast<float>(dz / length);
  const float k = strong ? 1.4f : 1.0f;
  if (auto* knight = std::get_if<std::unique_ptr<KnightFigure>>(&victim.figure)) {
    (*knight)->flinch = 1.0f;
    // A knight only flinches: neither the direction nor the strength of the blow matters to it.
    return;
  }
  BeastFigure& b = *std::get<std::unique_ptr<BeastFigure>>(victim.figure);
  // The hit in the figure's own frame: forward is (sin heading, cos heading), side is (cos, −sin).
  const float forward = x * std::sin(b.heading) + z * std::cos(b.heading);
  // With heading 0, a blow along +x has forward 0 and side 1. Only the sign of side is used below.
  const float side = x * std::cos(b.heading) - z * std::sin(b.heading);
  const float sign = side < 0.0f ? -1.0f : 1.0f;
  if (auto* s = std::get_if<SkeletonRig>(&b.rig)) {
    s->side_push = sign * std::min(0.6f * k + s->side_push, 1.0f);
    s->forward_push = 0.5f * k * forward;
    s->hit = 1.0f;
  } else if (auto* d = std::get_if<DummyRig>(&b.rig)) {
    // The blow goes into the springs' velocities, so quick blows add up, and update_dummy turns
    // them into lean over the next frames.
    d->springs[0][1] += sign * 5.0f * k;
    d->springs[1][1] += 3.0f * k * forward;
    d->hit = 1.0f;
  } else if (auto* f = std::get_if<FoeBeastRig>(&b.rig)) {
    f->hit = 1.0f;
    // Pushes build up to a cap before the heavy foe's share is taken: a strong blow on a foe at
    // rest gives a wolf 0.7 and a bear 0.245.
    f->push = std::min(0.5f * k + f->push, 1.0f) * (f->heavy ? 0.35f : 1.0f);
  }
}

void step_figures(Figures& figures, const FigureFrameInput& in) {
  // This must come before the jump test below, or a moved origin would look like a teleport of all
  // the figures.
  rebase(figures, in.origin);
  figures.player = in.player;
  for (auto& [id, entry] : figures.figures) entry.seen = false;
  figures.footfalls.clear();
  for (const EntityView& v : in.views) {
    // An entity aboard is skipped and so not marked as seen; its figure is removed below and made
    // anew when it leaves.
    if (v.aboard != 0) continue;
    const Vec3 at = relative(v.pos, in.origin);
    if (const auto it = figures.figures.find(v.id); it != figures.figures.end()) {
      // After a long jump the figure is dropped and built again in this same pass, so that feet
      // and easing do not drag across the gap.
      if (distance(stored_position(it->second), at) > kTeleport) figures.figures.erase(it);
    }
    if (v.kind == ov_sim::components::kKindPlayer) {
      knight_road(figures, v, at, in);
    } else {
      beast_road(figures, v, at, in);
    }
  }
  std::erase_if(figures.figures, [](const auto& entry) { return !entry.second.seen; });
  // Blows come after the updates, so a hit starts at full strength in this frame and begins to
  // fade in the next.
  for (const ov_sim::events::Event& e : in.events) {
    const auto* hit = e.get<ov_sim::systems::combat::BlowLanded>();
    if (hit == nullptr) continue;
    const EntityView* attacker = view_of(in.views, hit->attacker);
    const EntityView* victim = view_of(in.views, hit->target);
    // The direction of a blow needs both positions, so it is ignored unless attacker and victim
    // are both in the views.
    if (attacker == nullptr || victim == nullptr) continue;
    const auto it = figures.figures.find(hit->target);
    if (it == figures.figures.end()) continue;
    hit_figure(it->second, attacker->pos, victim->pos, hit->marked);
  }
  // This stands outside the loop above, so the view model is stepped even when the player is
  // aboard and has no figure.
  if (const EntityView* own = view_of(in.views, in.player)) {
    if (in.looks) {
      if (const auto looks = in.looks(in.player)) view_model_looks(figures.view_model, *looks, own->looks_code);
    }
    ViewModelFlags flags = in.view_flags;
    flags.origin = in.origin;
    step_view_model(figures.view_model, *own, in.events, in.dt, in.camera, in.yaw, in.pitch, flags);
    place_view_model(figures.view_model, held_code(own->combat_b15), static_cast<float>(own->speed));
  }
  figures.footfall_count += figures.footfalls.size();
}

void sync_figures(ov_ecs::World& world, double dt, const FigureFlags& flags, sound_files::SoundState* sound,
                  std::array<double, 3> listener) {
  // The resource is taken out so that the world can be read and changed while the figures are
  // updated. It must go back at the end: a return added in between would lose it, and the next
  // call would be fatal.
  std::optional<Figures> taken = world.remove_resource<Figures>();
  if (!taken) ov_base::fatal("figures::init first");
  Figures& figures = *taken;
  // The models are requested once, and not while only the menus are running.
  if (figures.models_requested == 0 && !world.resource<ov_world::MenusOnly>().value) {
    auto& registry = world.resource_mut<models::ModelRegistry>();
    for (const std::string_view name : kFigureModels) models::want_model(registry, name);
    figures.models_requested = 1;
  }
  const auto& host = world.resource<play::sim_host::SimHost>();
  // The input's spans point at these copies, so neither list may be changed until step_figures has
  // returned.
  figures.views.assign(host.views.begin(), host.views.end());
  figures.events.assign(host.events.begin(), host.events.end());
  figures.own_figure_mode = flags.own_figure_mode;
  figures.own_figure_hidden = flags.own_figure_hidden;
  figures.player_hidden = flags.player_hidden ? 1 : 0;
  FigureFrameInput in;
  in.views = figures.views;
  in.events = figures.events;
  in.origin = world.resource<ov_world::origin::RenderOrigin>().origin;
  in.dt = static_cast<float>(dt);
  in.player = host.player;
  in.registry = world.get_resource<models::ModelRegistry>();
  in.camera = {static_cast<float>(flags.camera[0] - in.origin[0]), static_cast<float>(flags.camera[1] - in.origin[1]),
               static_cast<float>(flags.camera[2] - in.origin[2])};
  in.yaw = flags.yaw;
  in.pitch = flags.pitch;
  in.view_flags = {flags.player_hidden, flags.own_figure_mode, host.current.boats};
  const ov_ecs::World& sim = host.sim.world;
  const auto* ground = sim.get_resource<ov_sim::ground::Ground>();
  const WorldGround world_ground(ground != nullptr ? ground->access.get() : nullptr, in.origin);
  // in.ground is set only when there is real access. It points at a local, which is enough because
  // the input is not used after this function.
  if (world_ground.access != nullptr) in.ground = &world_ground;
  const auto* ids = sim.get_resource<ov_sim::ids::Ids>();
  // Captures locals by reference, so it must not be kept beyond this call. An unknown id or an
  // entity without looks gives none, and knight_road then uses the defaults.
  in.looks = [&](std::uint32_t id) -> std::optional<std::array<std::uint8_t, 18>> {
    if (ids == nullptr) return std::nullopt;
    const auto it = ids->map.find(id);
    if (it == ids->map.end()) return std::nullopt;
    const auto* looks = sim.get<ov_rules::looks::Looks>(it->second);
    if (looks == nullptr) return std::nullopt;
    std::array<std::uint8_t, 18> out{};
    out[0] = looks->helmet;
    // The helmet takes slot 0 and the fields follow from slot 1, so there is room for at most 17
    // of them.
    std::copy(looks->fields.begin(), looks->fields.end(), out.begin() + 1);
    return out;
  };
  step_figures(figures, in);
  if (sound != nullptr && !figures.footfalls.empty()) {
    // Without ground access the footfalls are still counted but make no sound.
    if (ground != nullptr && ground->access) sound::footstep_cues(*sound, figures.footfalls, **ground, listener);
  }
  world.insert_resource(std::move(figures));
}

}  // namespace ov_app::figures
