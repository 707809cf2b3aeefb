#include "ov_sim/systems/law/pass.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/checks.hpp"
#include "ov_sim/systems/law/custody.hpp"
#include "ov_sim/systems/law/errand.hpp"
#include "ov_sim/systems/law/hunt.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/summons.hpp"

#include <algorithm>

namespace ov_sim::systems::law {

namespace {

// The staggered checks fall on (tick + player id) divisible by these: night trespass every half second,
// the gate wardens every tenth of a second, the look round every third of a second.
constexpr std::int64_t kTrespassEvery = 15;
constexpr std::int64_t kGateEvery = 3;
constexpr std::int64_t kLookEvery = 10;

LawRecord& record_of(Law& law, std::uint32_t player) {
  const auto found = law.records.find(player);
  if (found == law.records.end()) ov_base::fatal("no entry found for key");
  return found->second;
}

// The checks that spread their cost over ticks, each on the player's own phase.
void staggered_checks(LawStep& step, std::uint32_t player) {
  const std::int64_t t = step.tick + std::int64_t{player};
  if (t % kTrespassEvery == 0 && step.dark) check_trespass(step, player);
  if (t % kGateEvery == 0) check_gate_wardens(step, player);
  if (t % kLookEvery == 0) look_round(step, player);
}

}  // namespace

const resources::PlayerInput* input_of(const resources::Inputs& inputs, std::uint32_t player) {
  const auto found =
      std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                       [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  return found != inputs.list.end() && found->player == player ? &*found : nullptr;
}

void pass_player(LawStep& step, std::uint32_t player) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  LawRecord& record = law_record(step.params.law, player);
  // By day the trespassed areas are forgotten every tick; in the dark they are kept until daylight returns.
  if (!step.dark) record.trespassed.clear();
  const resources::PlayerInput* input = input_of(step.params.inputs, player);
  if (record_of(step.params.law, player).custody) {
    custody_step(step, player, input);
    return;
  }
  if (entry->down) return;
  answer_watch(step, player, act_code(input));
  summons_step(step, player);
  follower_step(step, player);
  if (record_of(step.params.law, player).hunt) hunt_step(step, player);
  errand_step(step, player, input != nullptr && input->interact);
  staggered_checks(step, player);
  report_insult(step, player);
}

void law_pass(LawStep& step, std::vector<std::uint32_t>& ids) {
  ids.clear();
  for (const PlayerEntry& entry : step.players) ids.push_back(entry.player);
  for (const std::uint32_t player : ids) pass_player(step, player);
}

}  // namespace ov_sim::systems::law
