/*
 * Turns simulation and play state into the plain records the HUD draws: the wave run, the channel
 * display, the wheel, the phone hint's clock and the curtain notice. The functions do not call
 * each other and keep nothing between calls except in the records passed to them. Where a record
 * is filled in place, an early return leaves its other fields at their earlier values, so the
 * phase, outcome or activity has to be read first.
 */
#include "ov_app/play/hud/game_records.hpp"

#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::play::hud {

void read_waves(WavesRun& run, std::uint8_t& phase, const ov_ecs::World& sim) {
  const auto* waves = sim.get_resource<ov_sim::WaveState>();
  const auto* state = sim.get_resource<ov_sim::run::Run>();
  if (waves == nullptr || state == nullptr) {
    phase = 2;
    return;
  }
  const auto& options = sim.resource<ov_sim::WorldOptions>();
  phase = waves->in_wave ? 0 : 1;
  run.wave = waves->wave;
  run.total = options.endWave;
  // Foes yet to spawn count as left too: 3 to spawn and 5 alive give 8.
  run.foes_left = waves->to_spawn + waves->alive;
  run.countdown = waves->in_wave ? 0.0 : std::max(waves->next_wave_in, 0.0);
  // A start wave of 0 begins with wave 1, as the waves count it.
  run.before_first = !waves->in_wave && waves->wave + 1 == std::max<std::uint32_t>(options.startWave, 1);
  // A settled outcome goes before one still ending. With neither the run goes on, shown as outcome
  // 2, and the summary fields below are not touched.
  const std::optional<ov_sim::run::Outcome> end = state->outcome ? state->outcome : state->ending;
  if (!end) {
    run.outcome = 2;
    run.restart_pending = false;
    return;
  }
  run.outcome = *end == ov_sim::run::Outcome::Victory ? 1 : 0;
  run.restart_pending =
      *end == ov_sim::run::Outcome::Defeat && options.afterDefeat == ov_rules::options::AfterDefeat::Restart;
  // Until a result is stored, the summary is taken from the live counters.
  if (state->last_result) {
    run.run_time = state->last_result->time;
    run.final_wave = state->last_result->wave;
    run.killed = state->last_result->kills;
  } else {
    run.run_time = state->time;
    run.final_wave = waves->wave;
    run.killed = state->kills;
  }
  run.restart_countdown = state->ending ? std::max(state->ending_in, 0.0) : 0.0;
}

void channel_of(ChannelDisplay& channel, const fallen::FallenOverlay& overlay) {
  channel.activity = overlay.mode;
  if (overlay.mode == fallen::kHidden) return;
  channel.title.assign(overlay.title);
  channel.warning = overlay.mode == fallen::kEveryoneFallen || (overlay.mode == fallen::kModeDown && overlay.sub == 0);
  // The pieces are reused from call to call, so colour and value are written even though they are
  // zero: a kept piece may hold old ones.
  channel.hint.resize(overlay.pieces.size());
  for (std::size_t i = 0; i < overlay.pieces.size(); ++i) {
    const fallen::OverlayPiece& from = overlay.pieces[i];
    PromptPiece& to = channel.hint[i];
    to.kind = from.kind == fallen::PieceKind::Key      ? PromptPiece::Kind::Key
              : from.kind == fallen::PieceKind::Action ? PromptPiece::Kind::Accent
                                                       : PromptPiece::Kind::Text;
    to.text.assign(from.text);
    to.colour = 0;
    to.value = 0;
  }
  channel.progress_shown = overlay.progress_shown;
  channel.progress = overlay.progress;
}

Wheel wheel_record(const wheel::WheelState& w) {
  Wheel out;
  switch (w.phase) {
    case wheel::Phase::Open: out.open = 0; break;
    case wheel::Phase::Picked: out.open = 1; break;
    case wheel::Phase::Closed: out.open = 2; break;
  }
  out.chosen = std::min<std::uint8_t>(w.slot, 7);
  out.kind = w.kind == wheel::WheelKind::QuickMessages ? 1 : 0;
  out.mounted = w.riding_at_open;
  out.input_kind = static_cast<std::uint8_t>(w.mode);
  return out;
}

// `shown` still holds the last call's answer while the clock is stepped, so the first call in a
// touch window taller than wide leaves the clock at 0 and counting starts with the second. A step
// that is negative or not finite adds nothing.
void step_phone_hint(bool& shown, double& clock, bool touch, std::array<float, 2> window, double dt) {
  const bool now = touch && window[1] > window[0];
  if (now && shown) {
    clock += std::isfinite(dt) && dt > 0.0 ? dt : 0.0;
  } else {
    clock = 0.0;
  }
  shown = now;
}

std::optional<CurtainNotice> curtain_of(const feed::Caption& caption) {
  // The negated test also turns a NaN fade away, which `fade <= 0.0` would let through.
  if (!(caption.fade > 0.0)) return std::nullopt;
  return CurtainNotice{caption.text, static_cast<float>(std::min(caption.fade, 1.0))};
}

}  // namespace ov_app::play::hud
