#include "ov_app/present/figures/view_model.hpp"

#include "ov_anim/track.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/spell_events.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::figures {

namespace {

namespace combat = ov_sim::systems::combat;

void kick(std::array<float, 6>& k, std::size_t from, std::array<float, 3> values) {
  for (std::size_t i = 0; i < 3; ++i) k[from + i] = values[i];
}

using ov_anim::Mat4;
using ov_anim::Quat;
using ov_anim::Vec3;

// A piece turned by `q` and set at `at`.
Mat4 placed(Vec3 at, Quat q) { return ov_anim::rotation_scale_translation(q, 1.0f, at); }

// How far ahead of the palm, along the hand's pose, a held grip lies: among the closed fingers.
constexpr Vec3 kGrip{0.0f, 0.0f, -0.06f};
// The shield's board before the left hand's fingers, which hold the grip behind it.
constexpr Vec3 kShieldBoard{0.0f, 0.0f, -0.12f};
// The gear models' own frames against a hand's pose: the shield's face (+z) turned a half turn about y to look
// ahead, the bow's back (+x, its limbs' tips lean that way) a quarter turn to look ahead, its string toward
// the eyes.
constexpr Quat kShieldFaceAhead{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Quat kBowBackAhead{0.0f, 0.70710677f, 0.0f, 0.70710677f};
// The bow's string at rest, a hand's breadth behind the grip in the bow's frame.
constexpr Vec3 kBowNock{-0.14f, 0.0f, 0.0f};
// The arrow model's shaft (+y) laid along the bow's back (+x): a quarter turn about z.
constexpr Quat kArrowAlongBack{0.0f, 0.0f, -0.70710677f, 0.70710677f};

// The right hand's turn: fingers ahead (−z), the palm facing left, across the palm up (+y).
Quat hand_turn() { return ov_anim::quat_from_axes({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}); }

void add_hand(ViewModelState& state, const Mat4& hand, float side, float grip = 1.0f) {
  state.hand_parts.clear();
  ov_anim::viewmodel::update(state.hand_parts, hand, side, 0.0f, false, state.model.hands[0], grip);
  for (const ov_anim::viewmodel::PartInstance& p : state.hand_parts) state.pieces.push_back({p.matrix, p.part, p.tint, 0});
}

// `hand` mirrored across its own x, as `ov_anim::viewmodel::update` mirrors the left hand's parts.
Mat4 mirrored(Mat4 hand) {
  for (std::size_t r = 0; r < 3; ++r) hand[r] = -hand[r];
  return hand;
}

// `m` seen in a mirror across the camera's x = 0 plane: S · m · S with S = diag(−1, 1, 1, 1), again a turn and a
// place. A right hand's transform reflected and handed to `ov_anim::viewmodel::update` as the left (side −1,
// which mirrors its parts once more across the hand's own x) gives the right hand's mirror image.
Mat4 reflected(Mat4 m) {
  for (const std::size_t i : {1, 2, 3, 4, 8, 12}) m[i] = -m[i];
  return m;
}

Vec3 mirrored_x(Vec3 v) { return {-v.x, v.y, v.z}; }

// A point relative to the render origin in the camera's space, by the rigid root (its columns the camera's
// axes, its last column the camera's place).
Vec3 into_camera(const Mat4& root, Vec3 p) {
  const Vec3 d{p.x - root[12], p.y - root[13], p.z - root[14]};
  return {root[0] * d.x + root[1] * d.y + root[2] * d.z, root[4] * d.x + root[5] * d.y + root[6] * d.z,
          root[8] * d.x + root[9] * d.y + root[10] * d.z};
}

float exp_f32(float x) { return static_cast<float>(ov_base::exp(static_cast<double>(x))); }

// The factor by which a value following a target at `rate` per second closes on it over `seconds`.
float follow(float rate, float seconds) { return 1.0f - exp_f32(-rate * std::max(seconds, 0.0f)); }

ViewPose mix(const ViewPose& a, const ViewPose& b, float t) {
  return {ov_anim::nlerp_shortest(a.turn, b.turn, t), ov_anim::lerp(a.at, b.at, t)};
}

const ViewPose& pose(std::size_t index) { return kViewPoses[index]; }

// Eased out: fast from the start, slowing to the end.
float ease_out(float p) {
  const float q = 1.0f - p;
  return 1.0f - q * q * q;
}

// Eased in and out: slow at both ends.
float ease_in_out(float p) {
  if (p < 0.5f) return 2.0f * p * p;
  const float q = 2.0f - 2.0f * p;
  return 1.0f - 0.5f * q * q;
}

// The tremble of a pose held at its full charge, `clock` the view model's time.
Vec3 tremble(float clock) {
  return {0.004f * ov_anim::sin_f32(47.0f * clock), 0.003f * ov_anim::sin_f32(61.0f * clock), 0.0f};
}

// Out to a pose and back over the act: 0 at its start and end, 1 halfway.
float there_and_back(float p) { return ov_anim::sin_f32(static_cast<float>(ov_base::kPi) * p); }

// The poses an act takes each held item to, by what it does: the lowered, knocked and dodging poses.
struct ItemPoses {
  std::size_t rest;
  std::size_t lowered;  // switching
  std::size_t knocked;  // staggered and thrown
  std::size_t dodge;
};

ItemPoses item_poses(std::uint8_t held, bool left) {
  if (held == 7) return {kBowRestPose, kBowLowered, kBowKnocked, kBowKnocked};
  if (held < 6) return {kStaffRestPose, kStaffLowered, kStaffGather, kStaffLowered};
  if (left) return {kShieldRestPose, kShieldKnocked, kShieldKnocked, kShieldDodge};
  return {kSwordRestPose, kSwordLowered, kSwordKnocked, kSwordKnocked};
}

using ov_sim::fighting::ActState;
constexpr std::uint8_t act_code(ActState a) { return ov_sim::fighting::code(a); }

// One hand's target for the acts every held item shares: none, the switch, the stagger, the dodge and the
// throw. Gives false for the others.
bool common_target(const ViewModelState& s, std::uint8_t held, bool left, ViewPose& out, float& rate) {
  const ItemPoses poses = item_poses(held, left);
  const ViewPose& rest = pose(poses.rest);
  const std::uint8_t act = s.last_act;
  if (act == act_code(ActState::Idle) || act > act_code(ActState::Thrown)) {
    // No act, or the acts of a knight who is down (the view model is hidden then).
    out = rest;
    if (held == 6 && s.guard != 0) out = pose(left ? kShieldGuard : kSwordGuarding);
  } else if (act == act_code(ActState::Switch)) {
    out = mix(rest, pose(poses.lowered), there_and_back(s.progress));
  } else if (act == act_code(ActState::Staggered)) {
    out = mix(rest, pose(poses.knocked), there_and_back(s.progress));
  } else if (act == act_code(ActState::Dodge)) {
    out = mix(rest, pose(poses.dodge), there_and_back(s.progress));
  } else if (act == act_code(ActState::Thrown)) {
    out = pose(poses.knocked);
  } else {
    return false;
  }
  rate = act == act_code(ActState::Staggered) ? 30.0f : 20.0f;
  return true;
}

// The two empty hands: each at `kEmptyHand` (the left at its mirror image), carried to its climbing anchor
// by its weight and closing on it. Each hand is laid out in the right hand's frame, the left one mirrored
// there and back.
void place_empty_hands(ViewModelState& state, Vec3 bob, std::array<Vec3, 2> kicks) {
  // Over a vault's or mantle's top the fingers reach over the edge; on rungs and holds they point up.
  const bool over_top = state.climb == 0 || state.climb == 1;
  const float tip = state.climb == ViewModelState::kNotClimbing ? 0.0f : over_top ? -0.6f : 1.0f;
  const ViewPose reach_turn{ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, tip), {}};
  const Quat turn = hand_turn();
  for (std::size_t h = 0; h < 2; ++h) {
    const bool left = h == 1;
    const float w = std::clamp(state.anchor_weights[h], 0.0f, 1.0f);
    Vec3 anchor = into_camera(state.root, state.anchors[h]);
    Vec3 shift = bob + kicks[h];
    if (left) {
      anchor = mirrored_x(anchor);
      shift = mirrored_x(shift);
    }
    const ViewPose held =
        mix(kEmptyHand, {state.climb == ViewModelState::kNotClimbing ? kEmptyHand.turn : reach_turn.turn, anchor}, w);
    const Mat4 hand = placed(held.at + shift, held.turn * turn);
    const float grip = kEmptyGrip + (1.0f - kEmptyGrip) * w;
    add_hand(state, left ? reflected(hand) : hand, left ? -1.0f : 1.0f, grip);
  }
}

}  // namespace

float act_progress(const ov_sim::view::EntityView& v) {
  const double time = v.act_time[0], length = v.act_time[1];
  if (length > 0.0) return static_cast<float>(ov_base::clamp(time / length, 0.0, 1.0));
  if (v.state == act_code(ActState::BowDraw)) {
    return static_cast<float>(ov_base::clamp(time / static_cast<double>(kFullDrawSeconds), 0.0, 1.0));
  }
  if (v.state == act_code(ActState::Charge) || v.state == act_code(ActState::Cast)) {
    return static_cast<float>(ov_base::clamp(v.act_value, 0.0, 1.0));
  }
  return 0.0f;
}

ActTargets act_targets(const ViewModelState& s, std::uint8_t held) {
  ActTargets out;
  out.rate = 20.0f;
  const std::uint8_t act = s.last_act;
  const float p = s.progress;
  for (std::size_t h = 0; h < 2; ++h) {
    if (common_target(s, held, h == 1, out.hands[h], out.rate)) continue;
    const ViewPose& rest = pose(item_poses(held, h == 1).rest);
    out.hands[h] = rest;
    if (held == 6) {
      // The sword's swings, the shield arm drawn aside for balance.
      const auto& keys = kSwordSwings[s.last_style];
      const ViewPose& aside = pose(kShieldSwings[s.last_style]);
      if (act == act_code(ActState::WindUp)) {
        // The whole swing, through its middle key at the eased halfway mark.
        const float e = ease_out(p);
        out.hands[h] = h == 1                ? aside
                       : e < 0.5f            ? mix(pose(keys[0]), pose(keys[1]), 2.0f * e)
                                             : mix(pose(keys[1]), pose(keys[2]), 2.0f * e - 1.0f);
        out.rate = 45.0f;
      } else if (act == act_code(ActState::Strike)) {
        // The blow lands where the swing ended: held through until the recovery.
        out.hands[h] = h == 1 ? aside : pose(keys[2]);
        out.rate = 45.0f;
      } else if (act == act_code(ActState::Recover)) {
        out.hands[h] = mix(s.start[h], rest, ease_in_out(p));
        out.rate = 18.0f;
      } else if (act == act_code(ActState::Charge)) {
        // The overhead blow drawn further up and back as it charges; held full, it trembles.
        out.hands[h] = pose(h == 0 ? kSwordSwings[2][0] : kShieldSwings[2]);
        if (h == 0) {
          out.hands[h].at = out.hands[h].at + Vec3{0.06f, 0.09f, 0.0f} * std::min(p, 1.0f);
          if (p >= 1.0f) {
            out.hands[h].at = out.hands[h].at + tremble(s.clock);
          }
        }
        out.rate = 20.0f;
      }
      continue;
    }
    if (h == 1) continue;  // the bow and the staff keep no shield arm
    if (held == 7) {
      if (act == act_code(ActState::BowDraw)) {
        // Up to the aim while the string comes back.
        const float raised = ease_out(std::min(s.act_time / kBowRaiseSeconds, 1.0f));
        out.hands[h] = mix(s.start[h], pose(kBowAimed), raised);
        out.rate = 20.0f;
      } else if (act == act_code(ActState::Recover)) {
        out.hands[h] = mix(s.start[h], rest, ease_in_out(p));
        out.rate = 18.0f;
      }
      continue;
    }
    if (act == act_code(ActState::Cast)) {
      // Drawn back and low as the cast gathers; held charging (a cast without a length), it rises with the
      // charge and trembles once full.
      if (s.act_length > 0.0f) {
        out.hands[h] = mix(s.start[h], pose(kStaffGather), ease_in_out(p));
      } else {
        out.hands[h] = pose(kStaffGather);
        out.hands[h].at = out.hands[h].at + Vec3{0.0f, 0.03f, 0.0f} * p;
        if (p >= 1.0f) {
          out.hands[h].at = out.hands[h].at + tremble(s.clock);
        }
      }
      out.rate = 20.0f;
    } else if (act == act_code(ActState::Recover)) {
      // The spell goes with a thrust ahead, eased back to rest.
      out.hands[h] = mix(pose(kStaffThrust), rest, ease_in_out(p));
      out.rate = 45.0f;
    }
  }
  return out;
}

float bow_draw(const ViewModelState& s, std::uint8_t held) {
  return held == 7 && s.last_act == act_code(ActState::BowDraw) ? s.progress : 0.0f;
}

void view_model_events(ViewModelState& state, std::span<const ov_sim::events::Event> events, std::uint32_t player) {
  auto& k = state.kicks;
  for (const ov_sim::events::Event& e : events) {
    if (const auto* swing = e.get<combat::SwingImpact>(); swing != nullptr && swing->player == player) {
      const float s = swing->code != 0 ? 1.2f : 0.8f;
      kick(k, 0, {0.03f * s, 0.04f * s, 0.07f * s});
    } else if (const auto* refused = e.get<ov_sim::systems::player::NoMana>();
               refused != nullptr && refused->player == player) {
      state.recoil = {0.0f, -0.03f, 0.03f, 0.45f};
    } else if (const auto* shot = e.get<ov_sim::systems::player::ProjectileLaunched>();
               shot != nullptr && shot->owner == player) {
      const auto x = static_cast<float>(shot->power);
      state.shake = {0.01f, 0.03f * x + 0.02f, 0.01f * x + 0.006f, 0.0f, 0.0f};
      state.recoil = {-0.04f * x - 0.03f, 0.0f, 0.0f, 0.0f};
    } else if (const auto* blocked = e.get<combat::BlowBlocked>(); blocked != nullptr && blocked->defender == player) {
      kick(k, 3, {0.03f, 0.025f, 0.1f});
    } else if (const auto* parried = e.get<combat::BlowParried>(); parried != nullptr && parried->defender == player) {
      kick(k, 3, {0.02f, 0.03f, -0.16f});
    } else if (const auto* broken = e.get<combat::GuardBroken>(); broken != nullptr && broken->defender == player) {
      kick(k, 3, {0.054f, 0.045f, 0.18f});
    } else if (const auto* hurt = e.get<combat::PlayerHurt>(); hurt != nullptr && hurt->player == player) {
      k = {0.03f, -0.05f, 0.05f, -0.03f, -0.05f, 0.05f};
    } else if (const auto* landed = e.get<ov_sim::systems::collision::Landed>(); landed != nullptr && landed->id == player) {
      const float d = 0.06f * std::min(0.125f * static_cast<float>(landed->speed), 1.0f);
      k[1] -= d;
      k[4] -= d;
    }
  }
}

ViewModelKey view_model_key(const std::array<std::uint8_t, 18>& looks, std::uint32_t gear) {
  const auto palette = ov_rules::looks::arms_palette();
  ViewModelKey key;
  key.skin = skin_tone(looks[5]);
  key.kit = palette[std::min<std::size_t>(looks[14], palette.size() - 1)].rgb;
  key.form = looks[2];
  key.build = looks[3];
  key.kin = looks[1] == 1 || looks[1] == 2 ? looks[1] : 0;
  for (std::size_t g = 0; g < key.grades.size(); ++g) key.grades[g] = static_cast<std::uint8_t>((gear >> (2 * g)) & 3u);
  return key;
}

void view_model_looks(ViewModelState& state, const std::array<std::uint8_t, 18>& looks, std::uint32_t gear) {
  const ViewModelKey key = view_model_key(looks, gear);
  if (state.key == key) return;
  state.key = key;
  ov_anim::viewmodel::ViewModel& m = state.model;
  m.skin = key.skin;
  m.cloth = key.kit;
  m.slight = key.form;
  m.stoutness = key.build;
  m.frame = key.kin;
  m.grades = key.grades;
  ov_anim::viewmodel::rebuild_tints(m);
}

bool hidden_aboard(const ov_sim::view::EntityView& player, std::span<const ov_sim::view::BoatView> boats) {
  if (player.aboard == 0) return false;
  const auto boat = std::ranges::find(boats, player.aboard_id, &ov_sim::view::BoatView::index);
  return boat != boats.end() && (boat->oars_idle & 1) == 0;
}

std::array<float, 2> turn_sway(float yaw_change, float pitch_change, float seconds) {
  if (!(seconds > 0.0f)) return {0.0f, 0.0f};
  // Degrees a second of each angle, a change taken the short way round.
  const auto rate = [&](float change) {
    const double turned = std::remainder(static_cast<double>(change), 2.0 * ov_base::kPi);
    return turned * (180.0 / ov_base::kPi) / static_cast<double>(seconds);
  };
  const auto sway = [](double r) { return static_cast<float>(ov_base::clamp(0.0003 * r, -0.05, 0.05)); };
  return {sway(rate(yaw_change)), sway(-rate(pitch_change))};
}

void climb_anchors(ViewModelState& state, const ov_sim::view::EntityView& v, ov_anim::Vec3 camera,
                   const std::array<double, 3>& origin, float dt) {
  const std::uint8_t climb = v.climb_state <= 3 ? v.climb_state : ViewModelState::kNotClimbing;
  if (climb != ViewModelState::kNotClimbing && climb != state.climb) state.climb_start = v.pos[1];
  state.climb = climb;
  float target = 0.0f;
  if (climb != ViewModelState::kNotClimbing) {
    // The climb faces (−sin h, −cos h), as the client view writes its heading; its right is that turned a
    // quarter clockwise seen from above.
    const double dx = -ov_base::sin(v.climb_heading), dz = -ov_base::cos(v.climb_heading);
    const double rx = -dz, rz = dx;
    const double eye = static_cast<double>(camera.y) + origin[1];
    const double climbed = v.pos[1] - state.climb_start;
    std::array<double, 2> heights{v.climb_a, v.climb_a};  // right hand, left hand; world metres
    std::array<double, 2> back{0.0, 0.0};                 // drawn back toward the climber
    target = 1.0f;
    if (climb == 0 || climb == 1) {
      // The hands push on the top, and let go for the last stretch over it.
      if (!(v.climb_progress < 0.8)) target = 0.0f;
    } else if (climb == 2) {
      // The ladder's rungs: the first foot's hand is the right, the second foot's the left.
      const double bottom = v.climb_a - v.climb_b;
      const ov_anim::RungCycle cycle =
          ov_anim::step_cycle(static_cast<float>(v.pos[1] - bottom), static_cast<float>(v.climb_b), 0.44f, 1.78f);
      heights = {bottom + static_cast<double>(cycle.limbs[3].first),
                 bottom + static_cast<double>(cycle.limbs[2].first)};
      back = {0.1 * static_cast<double>(cycle.limbs[3].second), 0.1 * static_cast<double>(cycle.limbs[2].second)};
    } else {
      // Hand over hand up the wall: holds 0.32 m apart from where the eyes were at the start, the hand that
      // leads changing at each one.
      const double over = std::floor(climbed / 0.32 + 0.5);
      const double lead = eye - climbed + 0.32 * over + 0.15;
      const bool right_leads = std::fmod(std::fabs(over), 2.0) == 0.0;
      heights = right_leads ? std::array<double, 2>{lead, lead - 0.32} : std::array<double, 2>{lead - 0.32, lead};
      if (v.climb_a != 0.0) {
        for (double& h : heights) h = std::min(h, v.climb_a);  // not above the top of a wall that has one
      }
    }
    for (std::size_t h = 0; h < 2; ++h) {
      const double side = h == 0 ? 0.12 : -0.12;
      const double y = ov_base::clamp(heights[h], eye - 0.7, eye + 0.15);
      const double ahead = v.radius + 0.25 - back[h];
      const double x = v.pos[0] + ahead * dx + side * rx;
      const double z = v.pos[2] + ahead * dz + side * rz;
      state.anchors[h] = {static_cast<float>(x - origin[0]), static_cast<float>(y - origin[1]),
                          static_cast<float>(z - origin[2])};
    }
  }
  const float f = follow(12.0f, dt);
  for (float& w : state.anchor_weights) w += (target - w) * f;
}

bool sprints(const ov_sim::view::EntityView& v) {
  const bool no_act = v.state == ov_sim::view::kNoPart || v.state == 0;
  return v.combat_b21 == 1 && no_act && v.speed > 6.0 && v.combat_b9 == 0;
}

void step_view_model(ViewModelState& state, const ov_sim::view::EntityView& player,
                     std::span<const ov_sim::events::Event> events, float dt, ov_anim::Vec3 camera, float yaw,
                     float pitch, const ViewModelFlags& flags) {
  const float step = std::max(dt, 0.0f);
  state.step = step;
  const float kick_decay = exp_f32(-12.0f * step), recoil_decay = exp_f32(-10.0f * step);
  for (float& k : state.kicks) k *= kick_decay;
  for (float& r : state.recoil) r *= recoil_decay;
  for (float& s : state.shake) s *= recoil_decay;
  view_model_events(state, events, player.id);
  state.clock += step;
  state.sprint += ((sprints(player) ? 1.0f : 0.0f) - state.sprint) * follow(8.0f, step);

  // The root: turned by the yaw about y, then the pitch about x, at the camera.
  const float hy = 0.5f * yaw, hp = 0.5f * pitch;
  const ov_anim::Quat qy{0.0f, ov_anim::sin_f32(hy), 0.0f, ov_anim::cos_f32(hy)};
  const ov_anim::Quat qp{ov_anim::sin_f32(hp), 0.0f, 0.0f, ov_anim::cos_f32(hp)};
  state.root = ov_anim::rotation_scale_translation(qy * qp, 1.0f, camera);
  // The held pieces lag the camera's turn and settle back by e^(−10 dt) once it stops.
  std::array<float, 2> sway{};
  if (state.last_turn) sway = turn_sway(yaw - (*state.last_turn)[0], pitch - (*state.last_turn)[1], step);
  state.last_turn = std::array<float, 2>{yaw, pitch};
  const float settle = follow(10.0f, step);
  for (std::size_t i = 0; i < 2; ++i) state.sway[i] += (sway[i] - state.sway[i]) * settle;
  climb_anchors(state, player, camera, flags.origin, step);
  state.sheathed = player.combat_b17 != 0 ? 1 : 0;

  const std::uint8_t act = player.state == ov_sim::view::kNoPart ? 0 : player.state;
  const std::uint8_t style = std::min<std::uint8_t>(player.combat_b4, 2);
  // A new act, or a new swing of a combo, starts from where the held poses stand now.
  if (act != state.last_act || style != state.last_style) state.start = state.hands;
  state.last_act = act;
  state.last_style = style;
  state.guard = player.combat_b9 != 0 ? 1 : 0;
  state.act_time = static_cast<float>(player.act_time[0]);
  state.act_length = static_cast<float>(player.act_time[1]);
  state.progress = act_progress(player);
  const bool lying = act == 11 || act == 12 || act == 13;
  state.shown =
      flags.player_hidden || flags.own_figure_mode != 0 || lying || hidden_aboard(player, flags.boats) ? 0 : 1;
}

void place_view_model(ViewModelState& state, std::uint8_t held, float speed) {
  state.pieces.clear();
  if (state.shown == 0) return;
  if (state.model.rebuilds == 0) ov_anim::viewmodel::rebuild_tints(state.model);
  // The walk's bob and sway, lowered while sprinting; the kicks move the right side (0..2) and the left (3..5).
  const float walk = std::clamp(speed / 4.0f, 0.0f, 1.0f);
  const float phase = 2.0f * 3.14159265f * 1.7f * state.clock;
  const Vec3 bob{0.008f * walk * ov_anim::cos_f32(0.5f * phase) + state.sway[0],
                 -0.012f * walk * std::fabs(ov_anim::sin_f32(phase)) - 0.08f * state.sprint + state.sway[1], 0.0f};
  const auto& k = state.kicks;
  const Vec3 right_kick{k[0], k[1], k[2]}, left_kick{k[3], k[4], k[5]};
  const Quat turn = hand_turn();
  // The held poses follow the act's targets; a new held item (or the first placing) starts at them.
  const ActTargets targets = act_targets(state, held);
  if (state.posed != held) {
    state.hands = targets.hands;
    state.start = targets.hands;
    state.posed = held;
  } else {
    const float f = follow(targets.rate, state.step);
    for (std::size_t h = 0; h < 2; ++h) state.hands[h] = mix(state.hands[h], targets.hands[h], f);
  }
  state.draw = bow_draw(state, held);
  const bool gripping =
      state.climb != ViewModelState::kNotClimbing || std::max(state.anchor_weights[0], state.anchor_weights[1]) > 0.5f;
  if (state.sheathed != 0 || gripping) {
    place_empty_hands(state, bob, {right_kick, left_kick});
    return;
  }
  if (held == 7) {
    // The bow where its pose holds it (at rest right of the middle, upright and canted a little; aimed, before
    // the middle), its back ahead and its string toward the eyes; the left hand on the grip, the right one at
    // the string: below the nock at rest, at the nock as it draws the string back.
    const ViewPose& bow_pose = state.hands[0];
    const Vec3 at = bow_pose.at + bob;
    const Quat bow_turn = bow_pose.turn * kBowBackAhead;
    const Mat4 bow_place = placed(at, bow_turn);
    const Vec3 nock = ov_anim::lerp(kBowNock, kBowFullNock, state.draw);
    ov_anim::viewmodel::Bow bow{};
    ov_anim::viewmodel::matrices(bow, state.draw, nock);
    for (std::size_t p = 0; p < bow.size(); ++p) {
      state.pieces.push_back({ov_anim::multiply(bow_place, bow[p]), static_cast<std::uint8_t>(p), 0, 3});
    }
    // Each hand holds what it grips among its closed fingers: the riser, and the lower string a third of the
    // way from the nock to the limb's tip, moving up to the nock itself in the first quarter of the draw.
    const bool drawing = state.last_act == act_code(ActState::BowDraw);
    const Vec3 low = ov_anim::lerp(kBowNock, ov_anim::viewmodel::limb_tip(0.0f, false), 1.0f / 3.0f);
    const Vec3 string = drawing ? ov_anim::lerp(low, nock, std::min(4.0f * state.draw, 1.0f)) : low;
    // Drawing, both forearms turn out as the string comes back, so that the wrists and the sleeves run off
    // toward the shoulders rather than into the eyes: the bow arm a third of a half turn to the left, the draw
    // hand a quarter turn to the right.
    const float out = drawing ? static_cast<float>(ov_base::kPi) * std::min(4.0f * state.draw, 1.0f) : 0.0f;
    const Quat bow_arm = ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, -out / 3.0f) * bow_pose.turn;
    const Mat4 bow_hand = placed(at - ov_anim::rotate(bow_arm, kGrip), bow_arm * turn);
    add_hand(state, bow_hand, -1.0f);
    state.pieces.push_back({mirrored(bow_hand), drawing ? kBowHandDrawing : kBowHandAtRest, 0, 0});
    const Quat draw_pose = ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, 0.5f * out) * bow_pose.turn;
    const Vec3 draw_at = at + ov_anim::rotate(bow_turn, string) - ov_anim::rotate(draw_pose, kGrip) + right_kick;
    add_hand(state, placed(draw_at, draw_pose * turn), 1.0f);
    if (drawing) {
      // The arrow on the string at the nock, pointing ahead along the bow's back past the riser.
      state.pieces.push_back({ov_anim::multiply(bow_place, placed(nock, kArrowAlongBack)), 0, 5, 4});
    }
    return;
  }
  if (held < 6) {
    // The staff where its pose holds it (at rest the right hand low at the right, the staff leaning ahead and
    // a little in, its head high right of the middle). The pole (tint set 0) and its head (6).
    const ViewPose& rest = state.hands[0];
    const Vec3 hand = rest.at + bob + right_kick;
    const Mat4 staff = placed(hand + ov_anim::rotate(rest.turn, kGrip), rest.turn);
    state.pieces.push_back({staff, 0, 0, 5});
    state.pieces.push_back({staff, 1, 6, 5});
    add_hand(state, placed(hand, rest.turn * turn), 1.0f);
    return;
  }
  // The sword hand and the shield arm where their poses hold them. The sword at rest: low at the right, the
  // hand and the sword turned together so that the blade leans well ahead and a little in, its tip ending
  // right of the middle below the upper third of the view (upright and a hand's breadth from the middle, the
  // blade of 0.8 m reached the top middle, where the player aims). The shield arm at rest, low at the left:
  // the board turned out ahead and to the left, so that its back shows aslant in the lower-left corner (face
  // on before the eyes, a board of half a metre took a quarter of the view up past its middle).
  const ViewPose& sword = state.hands[0];
  const Vec3 sword_hand = sword.at + bob + right_kick;
  state.pieces.push_back({placed(sword_hand + ov_anim::rotate(sword.turn, kGrip), sword.turn), 0, 3, 1});
  add_hand(state, placed(sword_hand, sword.turn * turn), 1.0f);
  const ViewPose& shield = state.hands[1];
  const Vec3 shield_hand = shield.at + bob + left_kick;
  add_hand(state, placed(shield_hand, shield.turn * turn), -1.0f);
  state.pieces.push_back(
      {placed(shield_hand + ov_anim::rotate(shield.turn, kShieldBoard), shield.turn * kShieldFaceAhead), 0, 4, 2});
}

}  // namespace ov_app::figures
