#include "ov_app/figures_view.hpp"

#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/player/spells.hpp"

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

// The right hand's turn: fingers ahead (−z), the palm facing left, across the palm up (+y).
Quat hand_turn() { return ov_anim::quat_from_axes({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}); }

void add_hand(ViewModelState& state, const Mat4& hand, float side) {
  state.hand_parts.clear();
  ov_anim::viewmodel::update(state.hand_parts, hand, side, 0.0f, false, state.model.hands[0], 1.0f);
  for (const ov_anim::viewmodel::PartInstance& p : state.hand_parts) state.pieces.push_back({p.matrix, p.part, p.tint, 0});
}

}  // namespace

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

bool sprints(const ov_sim::view::EntityView& v) {
  const bool no_act = v.state == ov_sim::view::kNoPart || v.state == 0;
  return v.combat_b21 == 1 && no_act && v.speed > 6.0 && v.combat_b9 == 0;
}

void step_view_model(ViewModelState& state, const ov_sim::view::EntityView& player,
                     std::span<const ov_sim::events::Event> events, float dt, ov_anim::Vec3 camera, float yaw,
                     float pitch, const ViewModelFlags& flags) {
  const float step = std::max(dt, 0.0f);
  const float kick_decay = std::exp(-12.0f * step), recoil_decay = std::exp(-10.0f * step);
  for (float& k : state.kicks) k *= kick_decay;
  for (float& r : state.recoil) r *= recoil_decay;
  for (float& s : state.shake) s *= recoil_decay;
  view_model_events(state, events, player.id);
  state.clock += step;
  state.sprint += ((sprints(player) ? 1.0f : 0.0f) - state.sprint) * (1.0f - std::exp(-8.0f * step));

  // The root: turned by the yaw about y, then the pitch about x, at the camera.
  const float hy = 0.5f * yaw, hp = 0.5f * pitch;
  const ov_anim::Quat qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
  const ov_anim::Quat qp{std::sin(hp), 0.0f, 0.0f, std::cos(hp)};
  state.root = ov_anim::rotation_scale_translation(qy * qp, 1.0f, camera);

  const std::uint8_t act = player.state == ov_sim::view::kNoPart ? 0 : player.state;
  state.last_act = act;
  const bool lying = act == 11 || act == 12 || act == 13;
  state.shown = flags.player_hidden || flags.own_figure_mode != 0 || lying ? 0 : 1;
}

void place_view_model(ViewModelState& state, std::uint8_t held, float speed) {
  state.pieces.clear();
  if (state.shown == 0) return;
  if (state.model.rebuilds == 0) ov_anim::viewmodel::rebuild_tints(state.model);
  // The walk's bob and sway, lowered while sprinting; the kicks move the right side (0..2) and the left (3..5).
  const float walk = std::clamp(speed / 4.0f, 0.0f, 1.0f);
  const float phase = 2.0f * 3.14159265f * 1.7f * state.clock;
  const Vec3 bob{0.008f * walk * ov_anim::cos_f32(0.5f * phase),
                 -0.012f * walk * std::fabs(ov_anim::sin_f32(phase)) - 0.08f * state.sprint, 0.0f};
  const auto& k = state.kicks;
  const Vec3 right_kick{k[0], k[1], k[2]}, left_kick{k[3], k[4], k[5]};
  const Quat turn = hand_turn();
  if (held == 7) {
    // The bow where its rest pose holds it: right of the middle, upright and canted a little, its back ahead
    // and its string toward the eyes; the left hand on the grip, the right one at the string below the nock.
    const ViewPose& rest = kViewPoses[kBowRestPose];
    const Vec3 at = rest.at + bob;
    const Quat bow_turn = rest.turn * kBowBackAhead;
    const Mat4 bow_place = placed(at, bow_turn);
    ov_anim::viewmodel::Bow bow{};
    ov_anim::viewmodel::matrices(bow, 0.0f, kBowNock);
    for (std::size_t p = 0; p < bow.size(); ++p) {
      state.pieces.push_back({ov_anim::multiply(bow_place, bow[p]), static_cast<std::uint8_t>(p), 0, 3});
    }
    // Each hand holds what it grips among its closed fingers: the riser, and the lower string a third of the
    // way from the nock to the limb's tip.
    const Vec3 behind = ov_anim::rotate(rest.turn, kGrip);
    const Vec3 string = ov_anim::lerp(kBowNock, ov_anim::viewmodel::limb_tip(0.0f, false), 1.0f / 3.0f);
    add_hand(state, placed(at - behind, rest.turn * turn), -1.0f);
    add_hand(state, placed(at + ov_anim::rotate(bow_turn, string) - behind + right_kick, rest.turn * turn), 1.0f);
    return;
  }
  if (held < 6) {
    // The staff where its rest pose holds it: the right hand low at the right, the staff leaning ahead and a
    // little in, its head high right of the middle. The pole (tint set 0) and its head (6).
    const ViewPose& rest = kViewPoses[kStaffRestPose];
    const Vec3 hand = rest.at + bob + right_kick;
    const Mat4 staff = placed(hand + ov_anim::rotate(rest.turn, kGrip), rest.turn);
    state.pieces.push_back({staff, 0, 0, 5});
    state.pieces.push_back({staff, 1, 6, 5});
    add_hand(state, placed(hand, rest.turn * turn), 1.0f);
    return;
  }
  // The sword hand at rest where its rest pose holds it: low at the right, the hand and the sword turned
  // together so that the blade leans well ahead and a little in, its tip ending right of the middle below the
  // upper third of the view (upright and a hand's breadth from the middle, the blade of 0.8 m reached the top
  // middle, where the player aims). The shield arm at its rest pose, low at the left: the board turned out
  // ahead and to the left, so that its back shows aslant in the lower-left corner (face on before the eyes, a
  // board of half a metre took a quarter of the view up past its middle).
  const ViewPose& sword = kViewPoses[kSwordRestPose];
  const Vec3 sword_hand = sword.at + bob + right_kick;
  state.pieces.push_back({placed(sword_hand + ov_anim::rotate(sword.turn, kGrip), sword.turn), 0, 3, 1});
  add_hand(state, placed(sword_hand, sword.turn * turn), 1.0f);
  const ViewPose& shield = kViewPoses[kShieldRestPose];
  const Vec3 shield_hand = shield.at + bob + left_kick;
  add_hand(state, placed(shield_hand, shield.turn * turn), -1.0f);
  state.pieces.push_back(
      {placed(shield_hand + ov_anim::rotate(shield.turn, kShieldBoard), shield.turn * kShieldFaceAhead), 0, 4, 2});
}

}  // namespace ov_app::figures
