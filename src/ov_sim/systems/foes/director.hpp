// This file defines `run_director_system`, the keeper of a waves game's run (`ov_sim::run::Run`, run.hpp): it
// counts the run's time from its first wave and the foes killed by someone, notices the end (the last wave
// cleared, or everyone fallen), waits `run_end_delay` so that the players see it happen, and then declares the
// result with `RunEnded`, or, after a defeat that does not end the run, asks the simulation step for a restart.
//
// `direct_run` is the rule on plain values, public for its tests. The run record's fields, by role: `ending`
// is the end seen and waiting, `ending_in` its countdown, `last_result` the summary taken when the end was
// seen, `outcome` the declared result and `restarts` the attempts.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::foes::director {

// A run ended: won (`victory` true) or lost for good.
struct RunEnded {
  static constexpr std::uint8_t kKind = 0x57;
  static constexpr std::string_view kName = "runEnded";
  bool victory = false;
  friend bool operator==(const RunEnded&, const RunEnded&) = default;
};

// What one tick brings the run director.
struct RunTick {
  std::uint32_t wave = 0;         // the wave number of `WaveState`
  std::uint32_t first_wave = 0;   // the `startWave` option
  double end_delay = 0.0;         // seconds from seeing an end to declaring it
  std::uint32_t kills = 0;        // this tick's kills by someone (killer id not 0)
  bool final_cleared = false;     // a `FinalWaveCleared` this tick
  bool fallen = false;            // a `PartyDefeated` this tick
  bool ends_on_defeat = false;    // the `afterDefeat` option is "end"
};

// One tick of the run: counts, sees an end or counts a pending end down. Answers the event to send, if any.
// A run whose `outcome` is set is left alone.
std::optional<RunEnded> direct_run(run::Run& run, const RunTick& tick);

// The run director. Place: set `Director`, after the waves system (whose `FinalWaveCleared` of the tick it
// reads) and before the camps. Without `Run` or `WaveState` (an exploration game) it does nothing.
void run_director_system(ov_ecs::Option<ov_ecs::ResMut<run::Run>> run, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                         ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options,
                         ov_ecs::ResMut<events::Events> events);

}  // namespace ov_sim::systems::foes::director
