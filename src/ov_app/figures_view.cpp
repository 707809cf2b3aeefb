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

}  // namespace ov_app::figures
