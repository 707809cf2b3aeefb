#include "ov_sim/systems/foes/director.hpp"

#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/tick.hpp"

namespace ov_sim::systems::foes::director {

namespace {


// Counts the time and kills of a running run and notes an end seen this tick.
void count_running(run::Run& run, const RunTick& tick) {
  const std::uint32_t before_first = tick.first_wave == 0 ? 0 : tick.first_wave - 1;
  if (tick.wave > before_first) run.time += kTickSeconds;
  run.kills += tick.kills;
  // A last wave cleared in the tick everyone fell still wins the run.
  std::optional<run::Outcome> end;
  if (tick.final_cleared) {
    end = run::Outcome::Victory;
  } else if (tick.fallen) {
    end = run::Outcome::Defeat;
  }
  if (!end) return;
  run.ending = end;
  run.ending_in = tick.end_delay;
  run.last_result = run::RunResult{.outcome = *end, .time = run.time, .wave = tick.wave, .kills = run.kills};
}

// Counts a pending end down; when it runs out, declares it or asks for a restart.
std::optional<RunEnded> count_down(run::Run& run, const RunTick& tick) {
  run.ending_in -= kTickSeconds;
  if (run.ending_in > 0.0) return std::nullopt;
  const run::Outcome end = *run.ending;
  run.ending.reset();
  run.ending_in = 0.0;
  if (end == run::Outcome::Victory || tick.ends_on_defeat) {
    run.outcome = end;
    return RunEnded{.victory = end == run::Outcome::Victory};
  }
  run.restart = true;
  return std::nullopt;
}

}  // namespace

std::optional<RunEnded> direct_run(run::Run& run, const RunTick& tick) {
  if (run.outcome) return std::nullopt;
  if (!run.ending) {
    count_running(run, tick);
    return std::nullopt;
  }
  return count_down(run, tick);
}

void run_director_system(ov_ecs::Option<ov_ecs::ResMut<run::Run>> run, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                         ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options,
                         ov_ecs::ResMut<events::Events> events) {
  if (!run || !waves) return;
  // Read without marking: an ended run is not written again.
  if (run.read().outcome) return;
  RunTick tick{
      .wave = waves->wave,
      .first_wave = options->startWave,
      .end_delay = tuning->run_end_delay,
      .ends_on_defeat = options->afterDefeat == ov_rules::options::AfterDefeat::End,
  };
  // Read every tick, so that a channel missing from the build stops the simulation at once; while an end is
  // pending `direct_run` ignores them.
  for (const combat::FoeSlain& slain : events::read<combat::FoeSlain>(*events)) {
    if (slain.attacker != 0) ++tick.kills;
  }
  tick.final_cleared = !events::read<waves::FinalWaveCleared>(*events).empty();
  tick.fallen = !events::read<acts::PartyDefeated>(*events).empty();
  if (const std::optional<RunEnded> ended = direct_run(*run, tick)) events::send(*events, *ended);
}

}  // namespace ov_sim::systems::foes::director
