#include "ov_sim/systems/law/custody.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/errand.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// The room test on the way in is strict (0.15 m inside its walls); in the cell a player a little outside
// (0.2 m) still counts as inside.
constexpr double kEnteredMargin = -0.15;
constexpr double kInsideMargin = 0.2;
// The escorted player has run off after more than 90 ticks farther than 14 m from both the cell and the guard.
constexpr double kEscortReach = 14.0;
constexpr std::uint64_t kRunOffAfter = 91;
// An escort that takes longer than 2 minutes ends with the player put in the cell.
constexpr std::int64_t kForcedLockIn = 3600;
// Every 2 s the escort leads the player to the cell door again when he is off it.
constexpr std::int64_t kLeadEvery = 60;
constexpr double kOffTheDoor = 1.5;
constexpr double kEscortLeadPace = 1.35;
// A gaoler comes from within 90 m of the cell, is there nearer than 2 m to its door, and is waited for 20 s.
constexpr double kGaolerReach = 90.0;
constexpr double kGaolerThere = 2.0;
constexpr std::int64_t kGaolerWait = 600;
// A waiting prisoner serves an hour a second; alone in the world the day moves on with him.
constexpr double kWaitingHoursPerTick = 1.0 / 30.0;
constexpr double kWaitingDayPerTick = 1.0 / 720.0;
// A prisoner let out of a room without a door stands this far out of its entrance.
constexpr double kOutOfRoom = 1.6;
// A run-off makes the fine half as large again and is told with half the fine; a break-out adds 40 gold.
constexpr double kRunOffFactor = 1.5;
constexpr double kBreakOutGold = 40.0;
constexpr double kBreakOutLoss = 6.0;
constexpr std::int64_t kBreakOutPeace = 120;
// The heed modes that keep a person out of the law's business.
constexpr std::uint8_t kHeedBusy = 3;

constexpr std::uint8_t kAfterThemLine = 13;
constexpr std::uint8_t kCellEmptyLine = 3;
constexpr std::uint8_t kBrokeOutNotice = 9;
constexpr std::uint8_t kRanOffNotice = 11;

const ov_realm::RealmBuilding& cell_building(const ov_realm::Realm& realm, const Custody& c) {
  if (c.building >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", c.building);
  return realm.buildings[c.building];
}

bool custody_in_room(const LawStep& step, const Custody& c, const PlayerEntry& entry, double margin) {
  if (c.room > std::numeric_limits<std::uint32_t>::max()) return false;
  return in_room(step.r(), c.building, static_cast<std::uint32_t>(c.room), entry.position_x, entry.position_y,
                 entry.position_z, margin);
}

void write_back(LawStep& step, std::uint32_t player, const Custody& c) {
  law_record(step.params.law, player).custody = c;
}

// A person of the People states by number, when it is there and not gone.
const people::Person* present_person(const LawStep& step, std::uint32_t person) {
  const std::optional<PersonState> state = person_state(step.params.people, person);
  if (!state || state->absent()) return nullptr;
  return state->person;
}

void lead_to_door(LawStep& step, const Custody& c, std::uint32_t guard, std::uint32_t player) {
  const ov_realm::Realm& realm = step.r();
  const ov_realm::RealmBuilding& house = cell_building(realm, c);
  if (house.place >= realm.places.size()) ov_base::fatal("place {} past the realm's places", house.place);
  const std::uint32_t within = c.building - realm.places[house.place].first_building;
  step.params.porders.list.push_back({.realm_index = guard,
                                      .values = people::LeadOrder{.room = within,
                                                                  .target = player,
                                                                  .x = c.door_front[0],
                                                                  .y = c.door_front[1],
                                                                  .z = c.door_front[2],
                                                                  .speed = kEscortLeadPace}});
  step.params.touched.porders = true;
}

void escort_run_off(LawStep& step, std::uint32_t player, const Custody& c) {
  LawParams& params = step.params;
  LawRecord& record = law_record(params.law, player);
  record.custody.reset();
  record.free_after = 0;
  record.wanted[c.arrest_place] = c.fine * kRunOffFactor;
  if (c.door_key) {
    // The door shuts behind the player without a word to the world.
    params.doors.ids.erase(*c.door_key);
    params.touched.doors = true;
  }
  if (c.led == 1) {
    say_line(step, kAfterThemLine, c.guard, player, kCalledOut);
    const std::array<std::uint32_t, 1> witness{c.guard};
    raise_hue_and_cry(step, player, c.arrest_place, 0, witness);
  } else {
    raise_hue_and_cry(step, player, c.arrest_place, 0, {});
  }
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(step.r(), c.arrest_place),
                                      .detail = std::nullopt,
                                      .place = c.arrest_place,
                                      .amount = notice_amount(c.fine * 0.5),
                                      .person = std::nullopt,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = kRanOffNotice});
}

void led_to_cell(LawStep& step, std::uint32_t player, const PlayerEntry& entry, Custody c) {
  if (custody_in_room(step, c, entry, kEnteredMargin)) {
    lock_in(step, player, false);
    return;
  }
  const double px = entry.position_x;
  const double pz = entry.position_z;
  const people::Person* guard = c.led == 1 ? present_person(step, c.guard) : nullptr;
  if (guard != nullptr) {
    const ov_realm::Point k = cell_building(step.r(), c).origin;
    if (std::hypot(k.x - px, k.z - pz) >= kEscortReach && std::hypot(guard->x - px, guard->z - pz) > kEscortReach) {
      c.apart += 1;
      if (c.apart >= kRunOffAfter) {
        escort_run_off(step, player, c);
        return;
      }
    } else {
      c.apart = 0;
    }
  } else {
    c.apart = 0;
  }
  const std::int64_t since = step.tick - c.since;
  if (since > kForcedLockIn) {
    write_back(step, player, c);
    lock_in(step, player, true);
    return;
  }
  if (c.kind == 1 && c.led == 1 && guard != nullptr && !guard->path) {
    const bool off_door = std::hypot(guard->x - c.door_front[0], guard->z - c.door_front[2]) > kOffTheDoor;
    if (since % kLeadEvery == 0 && off_door) {
      lead_to_door(step, c, c.guard, player);
    } else {
      order_to_point(step.params, c.guard, px, pz);
    }
  }
  c.stage = 0;
  write_back(step, player, c);
}

void break_out(LawStep& step, std::uint32_t player, const PlayerEntry& entry, const Custody& c) {
  LawParams& params = step.params;
  write_back(step, player, c);
  LawRecord& record = law_record(params.law, player);
  record.custody.reset();
  record.errand.reset();
  record.free_after = step.tick + kBreakOutPeace;
  const double remaining = c.fine * ov_base::max_num(0.0, 1.0 - c.served / c.hours);
  const std::vector<std::uint32_t> witnesses = witnesses_of(step, entry);
  if (!witnesses.empty()) {
    const std::uint32_t first = witnesses.front();
    report_deed(step, player, CrimeKind::BreakingOut, c.arrest_place, remaining, witnesses, false);
    say_line(step, kCellEmptyLine, first, player, kCalledOut);
  } else {
    add_wanted(params.law, player, c.arrest_place, remaining + kBreakOutGold);
    lower_standing(params.law, player, c.arrest_place, kBreakOutLoss);
    lower_regard(params.people, params.events, c.arrest_place, player, RegardKind::BreakIn, kBreakOutLoss);
    params.touched.people = true;
    params.touched.events = true;
  }
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(step.r(), c.arrest_place),
                                      .detail = std::nullopt,
                                      .place = c.arrest_place,
                                      .amount = notice_amount(remaining + kBreakOutGold),
                                      .person = std::nullopt,
                                      .player = player,
                                      .flag = 0,
                                      .crime = static_cast<std::uint8_t>(CrimeKind::BreakingOut),
                                      .kind = kBrokeOutNotice});
}

// The nearest present guard or watchman of the cell's place within reach of the spot inside; the first in
// People order on a tie.
std::optional<std::uint32_t> find_gaoler(const LawStep& step, const Custody& c) {
  const ov_realm::Realm& realm = step.r();
  const auto place = static_cast<std::int32_t>(cell_building(realm, c).place);
  std::optional<std::uint32_t> best;
  double nearest = kGaolerReach;
  for (const people::Person& p : step.params.people.persons) {
    if (p.gone != 0 || p.place != place || p.mode == kHeedBusy || p.mode == kHeedOutOfDuty) continue;
    // Farther along either axis than the nearest so far is farther on the ground too.
    if (!(std::fabs(p.x - c.inside[0]) <= nearest && std::fabs(p.z - c.inside[2]) <= nearest)) continue;
    if (!is_watch_person(realm, p.realm_index)) continue;
    const double d = std::hypot(p.x - c.inside[0], p.z - c.inside[2]);
    if (best ? d < nearest : d <= nearest) {
      best = p.realm_index;
      nearest = d;
    }
  }
  return best;
}

void let_out(LawStep& step, std::uint32_t player, Custody c) {
  set_door(step, c.door_key, true, c.led, c.guard);
  c.stage = 2;
  write_back(step, player, c);
  release(step, player, c.led == 1, c.guard);
}

// The waiting flag from the player's input: the wait act flips it in the cell, any move or cancel ends it.
void take_wait_input(Custody& c, const resources::PlayerInput* input) {
  if (input == nullptr) return;
  if (act_code(input) == static_cast<std::uint8_t>(WatchAct::Wait) && c.stage == 1) c.waiting ^= 1u;
  if (c.waiting != 0 && (input->move_x != 0.0 || input->move_y != 0.0 || input->cancel)) c.waiting = 0;
}

void serve_time(LawStep& step, Custody& c) {
  if (c.stage != 1) return;
  if (c.waiting == 0) {
    c.served += 1.0 / step.hour_ticks;
    return;
  }
  c.served += kWaitingHoursPerTick;
  if (step.players.size() > 1) return;
  // Written through the clock itself, so that the clock system of this tick goes on from it.
  double& phase = step.params.clock.day_phase;
  phase += kWaitingDayPerTick;
  phase -= std::floor(phase);
  step.params.touched.clock = true;
}

void door_cell(LawStep& step, std::uint32_t player, const PlayerEntry& entry, const resources::PlayerInput* input,
               Custody c, bool inside) {
  if (!inside) {
    if (step.params.doors.ids.contains(*c.door_key)) {
      break_out(step, player, entry, c);
      return;
    }
    move_player(step, player, c.inside[0], c.inside[1], c.inside[2]);
  }
  write_back(step, player, c);
  if (c.waiting != 0) {
    law_record(step.params.law, player).errand.reset();
  } else {
    errand_step(step, player, input != nullptr && input->interact);
  }
  if (c.stage == 1) {
    if (c.served < c.hours) return;
    if (const std::optional<std::uint32_t> gaoler = find_gaoler(step, c)) {
      if (c.kind != 1) ov_base::fatal("a gaoler's place");
      lead_to_door(step, c, *gaoler, player);
      c.stage = 2;
      c.led = 1;
      c.guard = *gaoler;
      c.since = step.tick;
      write_back(step, player, c);
      return;
    }
  } else if (c.stage == 2 && c.led == 1) {
    const people::Person* gaoler = present_person(step, c.guard);
    if (gaoler != nullptr &&
        (gaoler->path || std::hypot(gaoler->x - c.door_front[0], gaoler->z - c.door_front[2]) >= kGaolerThere) &&
        step.tick - c.since < kGaolerWait) {
      return;
    }
  }
  let_out(step, player, c);
}

void doorless_room(LawStep& step, std::uint32_t player, Custody c, bool inside) {
  if (!inside) move_player(step, player, c.inside[0], c.inside[1], c.inside[2]);
  if (c.served < c.hours) {
    write_back(step, player, c);
    return;
  }
  const ov_realm::Realm& realm = step.r();
  if (const ov_realm::RealmInterior* rooms = building_interior(realm, cell_building(realm, c))) {
    for (std::uint32_t k = 0; k < rooms->openings.size(); ++k) {
      if (!rooms->openings[k].lit || rooms->openings[k].flag_b) continue;
      if (const std::optional<sight::OpeningPose> pose = sight::opening_pose(realm, c.building, k)) {
        move_player(step, player, pose->x + kOutOfRoom * pose->nx, pose->y, pose->z + kOutOfRoom * pose->nz);
      }
      break;
    }
  }
  write_back(step, player, c);
  release(step, player, false, 0);
}

}  // namespace

void custody_step(LawStep& step, std::uint32_t player, const resources::PlayerInput* input) {
  LawRecord& record = law_record(step.params.law, player);
  if (!record.custody) return;
  Custody c = *record.custody;
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  if (c.stage == 0) {
    led_to_cell(step, player, *entry, std::move(c));
    return;
  }
  take_wait_input(c, input);
  serve_time(step, c);
  const bool inside = custody_in_room(step, c, *entry, kInsideMargin);
  if (c.door_key) {
    door_cell(step, player, *entry, input, std::move(c), inside);
  } else {
    doorless_room(step, player, std::move(c), inside);
  }
}

}  // namespace ov_sim::systems::law
