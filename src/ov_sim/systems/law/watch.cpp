#include "ov_sim/systems/law/watch.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// A stolen horse is a deed worth this much.
constexpr double kHorseValue = 80.0;
// An engaged fighter nearer than this to a shut gate has it opened for the fight.
constexpr double kGateFightReach = 16.0;
// A gate reopens this many ticks (25 s) after the last tick its place's watch hunted.
constexpr std::int64_t kGateReopenTicks = 751;
constexpr std::uint8_t kGateShutNotice = 23;
constexpr std::uint8_t kShutTheGate = 27;

// The player the watch of `place` hunts, 0 for none; of two, the higher id.
std::uint32_t gate_hunted_player(const Law& law, std::uint32_t place) {
  std::uint32_t hunted = 0;
  for (const auto& [player, record] : law.records) {
    if (record.hunt && record.hunt->place == place) hunted = player;
  }
  return hunted;
}

// Whether a fighter engaged in a fight stands strictly within the reach of the gate.
bool gate_fight_near(const LawParams& params, const GateEntry& gate) {
  return std::any_of(params.fighters.begin(), params.fighters.end(), [&gate](const FighterBody& f) {
    return f.body != nullptr && f.fight.read().first_attacker != 0 &&
           std::hypot(f.body->x - gate.x, f.body->z - gate.z) < kGateFightReach;
  });
}

// The first warden of the gate's keepers who is in People and present, none when the gate has none.
std::optional<std::uint32_t> gate_shouter(const LawStep& step, const GateEntry& gate) {
  for (const GateWardens& keep : *step.params.law.gate_wardens) {
    if (keep.place != gate.place || keep.building != gate.building) continue;
    for (const std::uint32_t warden : keep.guards) {
      const std::optional<PersonState> state = person_state(step.params.people, warden);
      if (state && !state->absent()) return warden;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Shuts the gate in front of the hunted player: the count, the notice and the wardens' shout.
void shut_gate(LawStep& step, const GateEntry& gate, std::uint32_t hunted) {
  LawParams& params = step.params;
  params.doors.ids.insert(gate.door);
  params.touched.doors = true;
  if (roster_entry(step, hunted) == nullptr) return;
  law_record(params.law, hunted).gate_turns[gate_turn_key(gate.place)] += 1.0;
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(step.r(), gate.place),
                                      .detail = std::nullopt,
                                      .place = gate.place,
                                      .amount = std::nullopt,
                                      .person = std::nullopt,
                                      .player = hunted,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = kGateShutNotice});
  if (const std::optional<std::uint32_t> warden = gate_shouter(step, gate)) {
    say_line(step, kShutTheGate, *warden, hunted, kCalledOut);
  }
}

}  // namespace

std::uint64_t gate_turn_key(std::uint32_t place) { return ~std::uint64_t{place}; }

void watch_horses(LawStep& step) {
  LawParams& params = step.params;
  Law& law = params.law;
  for (const HorseBody& horse : params.horses) {
    if (!horse.claim || horse.holder == 0 || !params.ids.map.contains(horse.id)) continue;
    if (law.horses_reported.contains(horse.id)) continue;
    const PlayerEntry* holder = roster_entry(step, horse.holder);
    // A holder who left the world is no candidate: the horse waits for him or another holder.
    if (holder == nullptr) continue;
    if ((horse.stolen & 1u) != 0) {
      law.horses_reported.insert(horse.id);
      std::optional<std::vector<std::uint32_t>> witnesses;
      if (const auto listed = law.horse_witnesses.find(horse.id); listed != law.horse_witnesses.end()) {
        if (!listed->second.empty()) witnesses = std::move(listed->second);
        law.horse_witnesses.erase(listed);
      }
      report_deed(step, horse.holder, CrimeKind::StealingAHorse, *horse.claim, kHorseValue, std::move(witnesses),
                  false);
      continue;
    }
    const std::vector<std::uint32_t> seeing = witnesses_of(step, *holder);
    std::vector<std::uint32_t>& list = law.horse_witnesses[horse.id];
    for (const std::uint32_t person : seeing) {
      if (std::find(list.begin(), list.end(), person) == list.end()) list.push_back(person);
    }
  }
}

void watch_gates(LawStep& step) {
  LawParams& params = step.params;
  Law& law = params.law;
  // Held for the step: the list is replaced whole when the realm changes.
  const std::shared_ptr<const std::vector<GateEntry>> gates = params.gates.list;
  for (const GateEntry& gate : *gates) {
    const std::uint32_t hunted = gate_hunted_player(law, gate.place);
    const bool shut = params.doors.ids.contains(gate.door);
    if (hunted != 0) {
      law.gate_hunt_at[gate.place] = step.tick;
      if (gate_fight_near(params, gate)) {
        // A fight at the gate: open it so that the watch can come and go.
        if (shut) {
          params.doors.ids.erase(gate.door);
          params.touched.doors = true;
        }
      } else if (!shut) {
        shut_gate(step, gate, hunted);
      }
      continue;
    }
    if (!shut) continue;
    const auto stamp = law.gate_hunt_at.find(gate.place);
    const std::int64_t last_hunt = stamp != law.gate_hunt_at.end() ? stamp->second : 0;
    if (step.tick - last_hunt < kGateReopenTicks) continue;
    params.doors.ids.erase(gate.door);
    params.touched.doors = true;
    for (auto& [player, record] : law.records) record.gate_turns.erase(gate_turn_key(gate.place));
  }
}

}  // namespace ov_sim::systems::law
