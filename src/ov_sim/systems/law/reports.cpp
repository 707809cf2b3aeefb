/*
 * Settles crime reports that have come due and leaves the others queued in their order. Whether a
 * resident of the place remembers the player from around the time of the deed decides between a
 * fine with a real loss of standing and a mere grumble. Each settled report passes through the
 * player's record, the town's standing and the people's regard, then ends in a notice. A murder by
 * a known doer also starts a hunt.
 */
#include "ov_sim/systems/law/reports.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <array>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// An unknown doer costs the place's people this much regard and the town half of it.
constexpr double kGrumble = 0.5;

// Whether a resident of `place` knew `player` to be about within H ticks of `deed`.
bool known_in_place(const LawStep& step, std::uint32_t place, std::uint32_t player, std::int64_t deed, std::int64_t h) {
  const ov_realm::Realm& realm = step.r();
  if (place >= realm.places_persons.size()) return false;
  const std::map<std::pair<std::uint32_t, std::uint32_t>, people::HeedMemory>& memory = step.params.people.heed_memory;
  for (const std::uint32_t person : realm.places_persons[place]) {
    const auto found = memory.find({person, player});
    if (found == memory.end()) continue;
    // The span from first to last sighting must overlap the span of h ticks on either side of the
    // deed. With a deed at tick 1000 and h of 100, a memory from 1050 to 1500 counts, while one
    // that begins at 1101 or ended at 899 does not. One such resident is enough.
    if (found->second.first_seen <= deed + h && found->second.last_seen >= deed - h) return true;
  }
  return false;
}

RegardKind regard_for(CrimeKind kind) {
  if (kind == CrimeKind::Theft) return RegardKind::Theft;
  if (kind == CrimeKind::Murder) return RegardKind::Assault;
  return RegardKind::BreakIn;
}

}  // namespace

double resolved_loss(CrimeKind kind) { return deed_costs(kind).loss * 0.5; }

void resolve_reports(LawStep& step, LawScratch& scratch) {
  Law& law = step.params.law;
  std::vector<CrimeReport>& taken = scratch.reports;
  // The scratch list must be empty before the swap, because its contents become the new
  // `law.reports`; anything left in it would be queued again as a report.
  taken.clear();
  taken.swap(law.reports);
  const std::int64_t h = ov_base::saturating_cast<std::int64_t>(step.hour_ticks);
  // Nothing below files a report, so the kept ones go straight back, in order, into the list's old storage.
  for (const CrimeReport& report : taken) {
    if (report.active == 0 || step.tick < report.due) {
      law.reports.push_back(report);
      continue;
    }
    const bool known = known_in_place(step, report.place, report.player, report.deed_tick, h);
    // A report of goods worth 20 for a deed whose table fine is 40 costs a known doer 30. An
    // unknown doer owes nothing, so the `add_wanted` call below is skipped.
    const double fine = known ? 0.5 * (report.value + deed_costs(report.kind).fine) : 0.0;
    const double loss = known ? resolved_loss(report.kind) : kGrumble;
    // Called for its side effect: the player gets a record even when no fine is added.
    law_record(law, report.player);
    if (fine > 0.0) add_wanted(law, report.player, report.place, fine);
    lower_standing(law, report.player, report.place, loss);
    lower_regard(step.params.people, step.params.events, report.place, report.player, regard_for(report.kind), loss);
    step.params.touched.people = true;
    step.params.touched.events = true;
    // The fight order needs only the player's number, but the hunt is raised only for a player on
    // the roster, since the guards are sent to that entry's position.
    if (known && report.kind == CrimeKind::Murder) {
      step.params.forders.list.push_back(
          {.kind = fighters::FightOrderKind::WatchHunts, .player = report.player, .place = report.place});
      step.params.touched.forders = true;
      if (const PlayerEntry* entry = roster_entry(step, report.player)) {
        const double x = entry->position_x;
        const double z = entry->position_z;
        raise_hue_and_cry(step, report.player, report.place, 1, {});
        send_guards(step, report.player, x, z, kGuardReach);
      }
    }
    send_notice(step, events::LawNotice{.goods = {},
                                        .place_name = place_name(step.r(), report.place),
                                        .detail = std::nullopt,
                                        .place = report.place,
                                        .amount = notice_amount(fine),
                                        .person = std::nullopt,
                                        .player = report.player,
                                        .flag = 0,
                                        .crime = static_cast<std::uint8_t>(report.kind),
                                        .kind = 1});
  }
  taken.clear();
}

}  // namespace ov_sim::systems::law
