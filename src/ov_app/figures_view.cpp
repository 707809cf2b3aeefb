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
  const Vec3 bob{0.008f * walk * ov_anim::cos_f32(0.5f * phase), -0.012f * walk * std::fabs(ov_anim::sin_f32(phase)) -
                                                                      0.08f * state.sprint,
                 0.0f};
  const auto& k = state.kicks;
  const Vec3 right = Vec3{0.23f, -0.27f, -0.42f} + bob + Vec3{k[0], k[1], k[2]};
  const Vec3 left = Vec3{-0.27f, -0.28f, -0.46f} + bob + Vec3{k[3], k[4], k[5]};
  const Quat turn = hand_turn();
  const Mat4 right_hand = placed(right, turn);
  if (held == 7) {
    // The bow upright in the left hand, canted a little; the right hand at the string below the nock.
    const Quat cant = ov_anim::quat_from_axis_angle({0.0f, 0.0f, 1.0f}, 0.2f);
    const Vec3 grip = Vec3{-0.12f, -0.14f, -0.5f} + bob;
    const Mat4 bow_place = placed(grip, cant);
    ov_anim::viewmodel::Bow bow{};
    ov_anim::viewmodel::matrices(bow, 0.0f, {0.0f, 0.0f, 0.03f});
    for (std::size_t p = 0; p < bow.size(); ++p) {
      state.pieces.push_back({ov_anim::multiply(bow_place, bow[p]), static_cast<std::uint8_t>(p), 0, 3});
    }
    add_hand(state, placed(grip + Vec3{0.0f, 0.06f, 0.02f}, turn), -1.0f);
    add_hand(state, placed(Vec3{0.1f, -0.3f, -0.4f} + bob, turn), 1.0f);
    return;
  }
  if (held < 6) {
    // A staff upright in the right hand, leaning ahead: the pole (tint set 0) and its head (6).
    const Quat lean = ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, -0.3f);
    const Mat4 staff = placed(right + Vec3{0.0f, 0.0f, -0.05f}, lean);
    state.pieces.push_back({staff, 0, 0, 5});
    state.pieces.push_back({staff, 1, 6, 5});
    add_hand(state, right_hand, 1.0f);
    return;
  }
  // The sword in the right hand, its blade up, leaning ahead and in; the shield on the left arm, its face to the
  // viewer, turned a little inward.
  const Quat sword_turn = ov_anim::quat_from_axis_angle({0.0f, 0.0f, 1.0f}, 0.2f) *
                          ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, -0.35f);
  state.pieces.push_back({placed(right + Vec3{0.0f, 0.0f, -0.06f}, sword_turn), 0, 3, 1});
  add_hand(state, right_hand, 1.0f);
  add_hand(state, placed(left, turn), -1.0f);
  const Quat shield_turn = ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, 0.35f);
  state.pieces.push_back({placed(left + Vec3{-0.03f, 0.04f, -0.05f}, shield_turn), 0, 4, 2});
}

}  // namespace ov_app::figures
