/*
 * Drains the queue of law notes once per call and turns each note into law effects: crime reports,
 * hunts, guards sent out, spoken lines, notices to players, and orders for the fighting and people
 * systems. take_notes picks one handler per note by its kind, and an unknown kind is fatal. The
 * fields a, b and c change meaning with the kind: the player is in c for some notes and in b for
 * others, so each handler must be read against its own layout. Handlers share the law records,
 * reports and holds through LawStep, so a note sees what earlier notes in the same pass changed.
 */
#include "ov_sim/systems/law/notes.hpp"

#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

constexpr double kArmedReach = 75.0;
// Counted in ticks and compared strictly. At the rate implied by the hold below, 2700 ticks for 90
// s or 30 per second, it is 2 seconds.
constexpr std::int64_t kBodyFoundWindow = 60;
constexpr std::int64_t kBodyHold = 2700;  // 90 s at the body
// Law situations of the notes.
constexpr std::uint8_t kYield = 22;
constexpr std::uint8_t kKnockedOut = 24;
constexpr std::uint8_t kBlocked = 25;
constexpr std::uint8_t kMurdererSeen = 36;

// Builds a notice with the fields shared by the callers here; felled and body_found fill in detail
// afterwards. Crime 255 means that no crime is attached, as felled uses it for a victim who was
// not killed.
events::LawNotice notice(const ov_realm::Realm& realm, std::uint32_t player, std::uint32_t place,
                         std::optional<std::uint32_t> person, std::uint8_t kind) {
  return events::LawNotice{.goods = {},
                           .place_name = place_name(realm, place),
                           .detail = std::nullopt,
                           .place = place,
                           .amount = std::nullopt,
                           .person = person,
                           .player = player,
                           .flag = 0,
                           .crime = 255,
                           .kind = kind};
}

// Here a is the person struck, b the place and c the player. Bit 0 of flags selects the graver
// path, which also starts a hunt and sends guards; without it the blow is only reported as an
// assault.
void struck(LawStep& step, const LawNote& note) {
  const PlayerEntry* entry = roster_entry(step, note.c);
  if (entry == nullptr) return;
  law_record(step.params.law, note.c);
  std::vector<std::uint32_t> seen = witnesses_of(step, *entry);
  // Removing the victim before appending leaves exactly one entry for them, whether or not they
  // were already among the witnesses: {4, 7, 9} with victim 7 becomes {4, 9, 7}.
  std::erase(seen, note.a);
  seen.push_back(note.a);
  if ((note.flags & 1u) != 0) {
    const double x = entry->position_x;
    const double z = entry->position_z;
    report_deed(step, note.c, CrimeKind::StrikingTheWatch, note.b, 0.0, std::move(seen), false);
    const std::uint32_t witness[] = {note.a};
    raise_hue_and_cry(step, note.c, note.b, 1, witness);
    send_guards(step, note.c, x, z, kGuardReach);
  } else {
    report_deed(step, note.c, CrimeKind::Assault, note.b, 0.0, std::move(seen), false);
  }
}

void faces_armed(LawStep& step, const LawNote& note) {
  const PlayerEntry* entry = roster_entry(step, note.c);
  if (entry == nullptr) return;
  const LawRecord& record = law_record(step.params.law, note.c);
  // Taken before the hue and cry, which acts on the same player's hunt, so that the call to yield
  // below depends on the state the note found and is not repeated for a player already hunted as
  // armed.
  const bool was_armed = record.hunt && record.hunt->armed != 0;
  const double px = entry->position_x;
  const double pz = entry->position_z;
  const std::uint32_t witness[] = {note.b};
  raise_hue_and_cry(step, note.c, note.a, 1, witness);
  if (!was_armed) say_line(step, kYield, note.b, note.c, kCalledOut);
  // Guards gather around the person who faces the player; the player's own position is the
  // fallback when that person has none.
  const std::optional<std::pair<double, double>> guard_at = position_of(step, note.b);
  send_guards(step, note.c, guard_at ? guard_at->first : px, guard_at ? guard_at->second : pz, kArmedReach);
}

void knows_murderer(LawStep& step, const LawNote& note) {
  const PlayerEntry* entry = roster_entry(step, note.c);
  if (entry == nullptr) return;
  const LawRecord& record = law_record(step.params.law, note.c);
  // A player in custody, or one whose hunt is marked as yielded, is left alone. The shout is given
  // only when no hunt exists yet, so later sightings renew the hunt silently.
  if (record.custody) return;
  if (!record.hunt) {
    say_line(step, kMurdererSeen, note.b, note.c, kCalledOut);
  } else if (record.hunt->yielded != 0) {
    return;
  }
  const double x = entry->position_x;
  const double z = entry->position_z;
  const std::uint32_t witness[] = {note.b};
  raise_hue_and_cry(step, note.c, note.a, 1, witness);
  send_guards(step, note.c, x, z, kGuardReach);
}

void felled(LawStep& step, const LawNote& note) {
  const PlayerEntry* entry = roster_entry(step, note.c);
  if (entry == nullptr) return;
  const bool killed = (note.flags & 1u) != 0;
  // The notice goes out for any felling, deadly or not; everything after the early return below
  // applies to killings alone.
  events::LawNotice down = notice(step.r(), note.c, note.b, note.a, 22);
  down.detail = first_name(step.r(), note.a);
  down.crime = killed ? static_cast<std::uint8_t>(CrimeKind::Murder) : 255;
  send_notice(step, std::move(down));
  if (!killed) return;
  const double x = entry->position_x;
  const double z = entry->position_z;
  std::vector<std::uint32_t> seen = witnesses_of(step, *entry);
  // An unseen murder is filed without a witness list and starts no hunt. body_found can later
  // activate such a report.
  if (seen.empty()) {
    report_deed(step, note.c, CrimeKind::Murder, note.b, 0.0, std::nullopt, false);
    return;
  }
  report_deed(step, note.c, CrimeKind::Murder, note.b, 0.0, std::move(seen), false);
  step.params.forders.list.push_back({.kind = fighters::FightOrderKind::WatchHunts, .player = note.c, .place = note.b});
  step.params.touched.forders = true;
  raise_hue_and_cry(step, note.c, note.b, 1, {});
  send_guards(step, note.c, x, z, kGuardReach);
}

void struck_down(LawStep& step, const LawNote& note) {
  const std::uint32_t player = note.b;
  if (roster_entry(step, player) == nullptr) return;
  const ov_realm::Realm& realm = step.r();
  // Must come before persons is indexed by note.a further down.
  if (note.a >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", note.a);
  LawRecord& record = law_record(step.params.law, player);
  // The hunt's place decides where the player is held and which debt counts; without a hunt, the
  // place of the person who struck them down is used. Both place and fine are read before end_hunt
  // changes the record.
  const std::uint32_t place = record.hunt ? record.hunt->place : realm.persons[note.a].place;
  const auto owed = record.wanted.find(place);
  // The fine is never below 1: no entry or 0.4 owed gives 1, while 12.5 owed stays 12.5.
  const double fine = std::max(owed == record.wanted.end() ? 0.0 : owed->second, 1.0);
  say_line(step, kKnockedOut, note.a, player, kSaid);
  send_notice(step, notice(realm, player, place, note.a, 20));
  end_hunt(step, player, true, std::nullopt);
  step.params.forders.list.push_back({.kind = fighters::FightOrderKind::StruckDown, .player = player});
  step.params.touched.forders = true;
  take_to_cell(step, player, place, fine, true, note.a, true);
}

void caught_up(LawStep& step, const LawNote& note) {
  const std::uint32_t player = note.b;
  const auto record = step.params.law.records.find(player);
  // With no hunt left there is nothing to catch the player for, so the pursuer is only told to
  // stop fighting.
  if (record == step.params.law.records.end() || !record->second.hunt) {
    step.params.forders.list.push_back({.kind = fighters::FightOrderKind::StopFighting, .person = note.a, .style = 2});
    step.params.touched.forders = true;
    return;
  }
  if (record->second.hunt->armed == 0) return;
  // Copied out now because it lives inside the hunt, which end_hunt closes before stop_player
  // needs the place.
  const std::uint32_t place = record->second.hunt->place;
  step.params.forders.list.push_back(
      {.kind = fighters::FightOrderKind::FightPlayer, .player = player, .person = note.a, .style = 1});
  step.params.forders.list.push_back({.kind = fighters::FightOrderKind::StopFighting, .person = note.a, .style = 2});
  step.params.touched.forders = true;
  end_hunt(step, player, true, note.a);
  say_line(step, kBlocked, note.a, player, kCalledOut);
  stop_player(step, player, note.a, place);
}

void body_found(LawStep& step, const LawNote& note) {
  for (CrimeReport& report : step.params.law.reports) {
    // A player of 0 means that no culprit is known, so no report matches. The time test is strict:
    // for a deed at tick 1000, a note at tick 1059 matches and one at 1060 does not.
    if (report.kind == CrimeKind::Murder && note.c != 0 && report.player == note.c && report.place == note.b &&
        std::llabs(note.tick - report.deed_tick) < kBodyFoundWindow) {
      report.active = 1;
      // Makes the report due in the current step instead of at its earlier set time.
      report.due = step.tick;
    }
  }
  const ov_realm::Realm& realm = step.r();
  const fighters::Fights& fights = step.params.fights;
  std::optional<std::uint32_t> guard;
  // Starting from the reach makes it the search limit as well: a guard at exactly that distance is
  // not taken, and on a tie the first one found stays.
  double best = kGuardReach;
  for (const people::Person& p : step.params.people.persons) {
    const PersonState state{&p};
    // Passes over people who are absent, out of duty or already in a fight, so the summons does
    // not pull a guard out of combat. Gate wardens are excluded next, leaving them at their posts.
    if (state.absent() || state.heed() == kHeedOutOfDuty || fights.fighters.contains(p.realm_index)) continue;
    if (!is_watch_person(realm, p.realm_index) || is_gate_warden(*step.params.law.gate_wardens, p.realm_index))
      continue;
    const double d = std::hypot(p.x - note.x, p.z - note.z);
    if (d < best) {
      best = d;
      guard = p.realm_index;
    }
  }
  if (guard) {
    // The target point is offset from the body so the guard stops beside it: a body at (10, 20)
    // gives (11.6, 20.4).
    step.params.porders.list.push_back(
        {.realm_index = *guard,
         .values = people::SummonOrder{
             .target = note.c, .speed = kWalkingPace, .walk = 1, .x = note.x + 1.6, .z = note.z + 0.4}});
    step.params.touched.porders = true;
    // Holds the guard until an absolute tick: found at tick 5000, the hold runs to 7700.
    step.params.law.holds[*guard] = step.tick + kBodyHold;
  }
  // Independent of the guard search, so a known player on the roster is told even when nobody
  // could be summoned.
  if (note.c != 0 && roster_entry(step, note.c) != nullptr) {
    events::LawNotice found = notice(realm, note.c, note.b, note.who, 25);
    found.detail = first_name(realm, note.a);
    send_notice(step, std::move(found));
  }
}

void kin_vow(LawStep& step, const LawNote& note) { send_notice(step, notice(step.r(), note.c, note.a, note.b, 24)); }

}  // namespace

void take_notes(LawStep& step, LawScratch& scratch) {
  std::vector<LawNote>& notes = scratch.notes;
  notes.clear();
  // Swapping leaves the shared list empty before any handler runs, so a note added to it during
  // this pass waits for the next call and cannot disturb the loop. The two vectors also trade
  // their storage, which lets capacity be reused.
  notes.swap(step.params.notes.list);
  for (const LawNote& note : notes) {
    switch (static_cast<NoteKind>(note.kind)) {
      case NoteKind::Struck:
        struck(step, note);
        break;
      case NoteKind::FacesArmed:
        faces_armed(step, note);
        break;
      case NoteKind::KnowsMurderer:
        knows_murderer(step, note);
        break;
      case NoteKind::Felled:
        felled(step, note);
        break;
      case NoteKind::StruckDown:
        struck_down(step, note);
        break;
      case NoteKind::CaughtUp:
        caught_up(step, note);
        break;
      case NoteKind::BodyFound:
        body_found(step, note);
        break;
      case NoteKind::KinVow:
        kin_vow(step, note);
        break;
      default:
        ov_base::fatal("law note of kind {}", note.kind);
    }
  }
  notes.clear();
}

}  // namespace ov_sim::systems::law
