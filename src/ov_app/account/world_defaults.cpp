#include "ov_app/account/world_defaults.hpp"

namespace ov_app::account {

// Every rule is written out, so that a change of the record's member defaults (the offline start) does not
// move the new world's.
ov_sim::WorldOptions new_world_options() {
  ov_sim::WorldOptions o;
  o.maxAlive = 20;
  o.firstWaveDelay = 4;
  o.waveBreak = 5;
  o.startWave = 1;
  o.endWave = 0;
  o.respawnWait = 10;
  o.manaRegen = 100;
  o.levelMin = 0;
  o.levelMax = 100;
  o.comeback = ov_sim::Comeback::Normal;
  o.joining = ov_rules::options::Joining::Anytime;
  o.pausing = ov_sim::Pausing::Anyone;
  o.timeOfDay = ov_sim::TimeOfDay::Cycle;
  o.dayLength = ov_rules::options::DayLength::Normal;
  o.weather = ov_rules::weather::Climate::Dynamic;
  o.sword = o.bow = o.magic = true;
  o.type = ov_sim::GameType::Exploration;
  o.scaleWithPlayers = true;
  o.revives = true;
  o.respawn = ov_rules::options::Respawn::Yes;
  o.afterDefeat = ov_rules::options::AfterDefeat::Restart;
  o.friendlyFire = false;
  o.healthRegen = true;
  o.horses = true;
  o.kicks = ov_sim::Kicks::Host;
  o.chat = true;
  o.funMode = true;
  return o;
}

}  // namespace ov_app::account
