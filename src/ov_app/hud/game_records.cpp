/*
 * Turns simulation, overlay and control state into the plain records the HUD draws, reading its
 * sources without changing them. The functions share no state of their own: results go into the
 * caller's records or come back by value, and only the phone hint's step reads back what its last
 * call left. A revive takes two steps, first finding the patient and progress in the world, then
 * wording them for the channel display. The fallen overlay fills that same display, so whichever
 * of the two is written last is what shows.
 */
#include "ov_app/hud/game_records.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/revive.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/tuning.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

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
  // Foes still to come count as left: 5 to spawn and 3 alive give 8.
  run.foes_left = waves->to_spawn + waves->alive;
  run.countdown = waves->in_wave ? 0.0 : std::max(waves->next_wave_in, 0.0);
  // A start wave of 0 begins with wave 1, as the waves count it.
  run.before_first = !waves->in_wave && waves->wave + 1 == std::max<std::uint32_t>(options.startWave, 1);
  // A settled outcome takes precedence over an ending that still waits.
  const std::optional<ov_sim::run::Outcome> end = state->outcome ? state->outcome : state->ending;
  if (!end) {
    run.outcome = 2;
    run.restart_pending = false;
    // The run time, final wave and kills keep their earlier values here, so they mean something
    // only while `outcome` is not 2.
    return;
  }
  run.outcome = *end == ov_sim::run::Outcome::Victory ? 1 : 0;
  run.restart_pending =
      *end == ov_sim::run::Outcome::Defeat && options.afterDefeat == ov_rules::options::AfterDefeat::Restart;
  // The stored result is preferred over the live counters, which serve only until there is one.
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
  // Only the activity is written when hidden; title, hint and bar keep their old contents, so a
  // reader must check the activity first.
  if (overlay.mode == fallen::kHidden) return;
  channel.title.assign(overlay.title);
  channel.warning = overlay.mode == fallen::kEveryoneFallen || (overlay.mode == fallen::kModeDown && overlay.sub == 0);
  // Resizing instead of clearing lets the pieces that remain reuse their text storage. Every field
  // of each piece is then overwritten, so nothing stale shows through.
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

std::optional<Revive> revive_of(const ov_ecs::World& sim, std::uint32_t player) {
  namespace acts = ov_sim::systems::acts;
  const std::optional<ov_ecs::EntityRef> me = ov_sim::find_entity(sim, player);
  if (!me) return std::nullopt;
  const auto* mortal = me->get<ov_sim::belongings::Mortal>();
  const auto* combat = me->get<ov_sim::fighting::Combat>();
  if (mortal == nullptr || combat == nullptr) return std::nullopt;
  // Yields 0 when the patient is gone, has no `Mortal` or holds a progress that is not finite; a
  // NaN would otherwise pass through the clamp.
  const auto revive_on = [&](std::uint32_t id) -> double {
    const std::optional<ov_ecs::EntityRef> patient = ov_sim::find_entity(sim, id);
    const auto* theirs = patient ? patient->get<ov_sim::belongings::Mortal>() : nullptr;
    return theirs != nullptr && std::isfinite(theirs->revive) ? std::clamp(theirs->revive, 0.0, 1.0) : 0.0;
  };
  // The scroll comes first and returns even at progress 0, whereas the held revive below is
  // reported only above 0.
  if (mortal->mark) return Revive{mortal->mark->id, revive_on(mortal->mark->id), true};

  const auto* options = sim.get_resource<ov_sim::WorldOptions>();
  const auto* tuning = sim.get_resource<ov_sim::Tuning>();
  const auto* inputs = sim.get_resource<ov_sim::resources::Inputs>();
  const auto* ids = sim.get_resource<ov_sim::ids::Ids>();
  if (options == nullptr || tuning == nullptr || inputs == nullptr || ids == nullptr || !options->revives) {
    return std::nullopt;
  }
  if (combat->state >= ov_sim::fighting::kCombatDown) return std::nullopt;
  if (const auto* rider = me->get<ov_sim::riding::Rider>(); rider != nullptr && rider->horse != 0) return std::nullopt;
  // The binary search relies on the inputs being sorted by player. It finds the first entry not
  // below the id, so the match must still be checked: with entries 2 and 5, a search for 3 lands
  // on 5.
  const auto input = std::lower_bound(inputs->list.begin(), inputs->list.end(), player,
                                      [](const ov_sim::resources::PlayerInput& in, std::uint32_t p) { return in.player < p; });
  if (input == inputs->list.end() || input->player != player || !input->interact) return std::nullopt;
  // The players as the co-op rule sees them, in its order.
  std::vector<acts::CoopSnapshot> players;
  // Held as a copy, because a pointer into `players` would dangle once the vector grows.
  std::optional<acts::CoopSnapshot> searcher;
  for (const auto& [id, entity] : ids->map) {
    const std::optional<ov_ecs::EntityRef> ref = sim.entity(entity);
    if (!ref) continue;
    const auto* body = ref->get<ov_sim::components::Body>();
    const auto* fight = ref->get<ov_sim::fighting::Combat>();
    if (body == nullptr || fight == nullptr || ref->get<ov_sim::components::Player>() == nullptr) continue;
    players.push_back({.x = body->x, .y = body->y, .z = body->z, .radius = body->radius, .id = id, .state = fight->state});
    if (id == player) searcher = players.back();
  }
  // Empty when the player's own entity was passed over in the loop, for example for want of a
  // `Body`.
  if (!searcher) return std::nullopt;
  const std::uint32_t patient = acts::nearest_downed(tuning->revive_reach, *searcher, players);
  // Id 0 stands for no patient.
  if (patient == 0) return std::nullopt;
  const double progress = revive_on(patient);
  if (!(progress > 0.0)) return std::nullopt;
  return Revive{patient, progress, false};
}

void channel_of_revive(ChannelDisplay& channel, const Revive& revive, std::string_view name,
                       std::string_view use_label) {
  channel.activity = kReviving;
  channel.title.clear();
  fmt::format_to(std::back_inserter(channel.title), "Reviving {}", name.empty() ? std::string_view("Knight") : name);
  channel.warning = false;
  // Writes into an existing element, so the hint must be resized before each use.
  const auto piece = [&](std::size_t i, PromptPiece::Kind kind, std::string_view text) {
    PromptPiece& to = channel.hint[i];
    to.kind = kind;
    to.text.assign(text);
    to.colour = 0;
    to.value = 0;
  };
  if (revive.scroll) {
    channel.hint.resize(1);
    piece(0, PromptPiece::Kind::Text, "Reading the scroll \u00b7 stay close");
  } else {
    channel.hint.resize(3);
    piece(0, PromptPiece::Kind::Text, "Keep holding ");
    piece(1, PromptPiece::Kind::Key, use_label);
    piece(2, PromptPiece::Kind::Text, " until they stand");
  }
  channel.progress_shown = 1;
  channel.progress = static_cast<float>(revive.progress);
}

Wheel wheel_record(const ov_app::controls::wheel::WheelState& w) {
  Wheel out;
  switch (w.phase) {
    case ov_app::controls::wheel::Phase::Open: out.open = 0; break;
    case ov_app::controls::wheel::Phase::Picked: out.open = 1; break;
    case ov_app::controls::wheel::Phase::Closed: out.open = 2; break;
  }
  // Slots above 7 are drawn as 7, which keeps the index within eight places.
  out.chosen = std::min<std::uint8_t>(w.slot, 7);
  out.kind = w.kind == ov_app::controls::wheel::WheelKind::QuickMessages ? 1 : 0;
  out.mounted = w.riding_at_open;
  out.input_kind = static_cast<std::uint8_t>(w.mode);
  return out;
}

void step_phone_hint(bool& shown, double& clock, bool touch, std::array<float, 2> window, double dt) {
  // A square window does not count as upright.
  const bool now = touch && window[1] > window[0];
  // `shown` still holds the last call's answer here, so the frame on which the hint appears sets
  // the clock to 0 and counting starts on the next. With steps of 0.5 s the clock reads 0, 0.5,
  // 1.0. A negative or non-finite step adds nothing.
  if (now && shown) {
    clock += std::isfinite(dt) && dt > 0.0 ? dt : 0.0;
  } else {
    clock = 0.0;
  }
  shown = now;
}

std::optional<CurtainNotice> curtain_of(const feed::Caption& caption) {
  // Written as a negation so that a NaN fade also gives no notice.
  if (!(caption.fade > 0.0)) return std::nullopt;
  return CurtainNotice{caption.text, static_cast<float>(std::min(caption.fade, 1.0))};
}

}  // namespace ov_app::play::hud
