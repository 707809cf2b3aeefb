#include "ov_sim/systems/fighters/fallen.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cmath>

namespace ov_sim::systems::fighters {

namespace {

// Law lines spoken over the dead.
constexpr std::uint8_t kLineBodyFound = 29;
constexpr std::uint8_t kLineMourning = 30;
constexpr std::uint8_t kLineKinVow = 31;
constexpr std::uint8_t kVoiceSaid = 3;
constexpr std::uint8_t kVoiceLoud = 4;
// Law note kinds written here.
constexpr std::uint8_t kNoteBodyFound = 6;
constexpr std::uint8_t kNoteKinVow = 7;
// A person doing this activity is out of the fighters' reach.
constexpr std::uint8_t kOutOfReach = 19;
// A passer-by finds a body this close, and a mourner mourns this close to it.
constexpr double kFindReach = 16.0;
constexpr double kMournReach = 2.0;
// The kin stand on a ring of this radius around the body, and walk there at this pace.
constexpr double kKinRing = 1.1;
constexpr double kKinPace = 4.48;
// Days a household grieves.
constexpr std::uint32_t kGriefDays = 3;

// Whether person `p` may be taken up by the dead: present, free, outdoors and not out of reach.
bool about(const people::Person& p) {
  return p.gone == 0 && p.held == 0 && p.indoors == 0 && p.act != kOutOfReach;
}

}  // namespace

std::int64_t lying_ticks(ov_rules::options::DayLength day_length) {
  // Twelve hours of a day of D seconds: D / 24 × 12 seconds, 30 ticks each.
  return static_cast<std::int64_t>(std::llround(day_length_seconds(day_length) / 24.0 * 30.0 * 12.0));
}

void body_pass(FightersParam& fp, combat::FightParam& fight, const ground::OpenDoors& doors,
               const law::BuildingIndex& index, std::vector<std::uint32_t>& keys, std::int64_t now, bool dark) {
  Fights& st = *fp.st;
  const ov_realm::Realm& realm = *fp.realm->realm;
  const std::int64_t lying = lying_ticks(fp.options->dayLength);
  const std::uint64_t tick = static_cast<std::uint64_t>(now);
  keys.clear();
  for (const auto& [person, record] : st.fallen) keys.push_back(person);

  for (const std::uint32_t person : keys) {
    const auto found = st.fallen.find(person);
    if (found == st.fallen.end()) ov_base::fatal("no fallen record for person {}", person);
    Fallen& body = found->second;
    if (body.done != 0) continue;
    std::optional<ov_ecs::Entity> entity;
    if (body.fighter != 0) {
      if (const auto it = fight.ids->map.find(body.fighter); it != fight.ids->map.end()) entity = it->second;
    }

    // A body that has lain its time is taken away.
    if (now - static_cast<std::int64_t>(body.died_at) > lying) {
      if (entity) {
        fight.ids->map.erase(body.fighter);
        fp.commands.entity(*entity).despawn();
      }
      body.fighter = 0;
      body.done = 1;
      st.cleared.push_back(person);
      continue;
    }
    if (body.found != 0 || !entity) continue;
    auto being = fight.foes.get(*entity);
    if (!being) continue;

    // The first passer-by who sees the body finds it.
    const components::Body& lying_body = std::get<2>(*being);
    const law::sight::SightPose body_pose =
        law::sight::body_sight_pose(*fight.ground->access, realm, lying_body.x, lying_body.y, lying_body.z);
    const people::Person* finder = nullptr;
    for (const people::Person& p : fp.people->persons) {
      if (!about(p) || !(std::hypot(p.x - body.x, p.z - body.z) <= kFindReach)) continue;
      if (!law::sight::can_see(realm, index, doors, law::sight::SightPose{.x = p.x, .z = p.z}, body_pose, dark)) continue;
      finder = &p;
      break;
    }
    if (finder == nullptr) continue;

    body.found = 1;
    body.found_at = tick;
    if (auto fighter = fight.person_fights.get(*entity)) std::get<0>(*fighter).found_at = now;
    speak_line(*fight.events, realm, kLineBodyFound, finder->realm_index, 0, kVoiceLoud, tick);
    fp.notes->list.push_back(law::LawNote{.kind = kNoteBodyFound,
                                          .a = person,
                                          .b = body.town,
                                          .c = body.killer,
                                          .who = finder->realm_index,
                                          .tick = static_cast<std::int64_t>(body.died_at),
                                          .x = body.x,
                                          .z = body.z});

    // The household grieves, and its kin come to the body.
    const std::uint32_t until = fp.day->day + kGriefDays;
    st.grieving[body.household] = until;
    fp.porders->list.push_back(people::PersonOrder{
        .realm_index = body.household, .values = people::MarkOrder{.day = static_cast<std::int32_t>(until)}});
    if (body.household >= realm.households.size()) {
      ov_base::fatal("household {} past the realm's households", body.household);
    }
    for (const std::uint32_t member : realm.households[body.household].members) {
      const people::Person* kin = find_person(*fp.people, member);
      if (kin == nullptr || kin->gone != 0 || kin->held != 0) continue;
      if (st.fallen.contains(member) || st.fighters.contains(member)) continue;
      const double a = std::fmod(member * 2.399, ov_base::kTwoPi);
      const double px = body.x + kKinRing * ov_base::sin(a);
      const double pz = body.z + kKinRing * ov_base::cos(a);
      fp.porders->list.push_back(people::PersonOrder{
          .realm_index = member,
          .values = people::SummonOrder{.target = 0, .speed = kKinPace, .walk = 1, .x = px, .z = pz}});
      st.mourning[member] = Mourner{.x = body.x, .z = body.z, .until = tick + kMourningTicks};
      if (st.avengers.contains(member)) {
        speak_line(*fight.events, realm, kLineKinVow, member, 0, kVoiceLoud, tick);
        // The law tells the killer of the vow, so the note names the killer where the law reads its player.
        if (body.killer != 0 && fight.ids->map.contains(body.killer)) {
          fp.notes->list.push_back(
              law::LawNote{.kind = kNoteKinVow, .a = body.town, .b = member, .c = body.killer});
        }
      }
    }
  }
}

void mourning_pass(FightersParam& fp, combat::FightParam& fight, std::vector<std::uint32_t>& keys, std::int64_t now) {
  Fights& st = *fp.st;
  const ov_realm::Realm& realm = *fp.realm->realm;
  const std::uint64_t tick = static_cast<std::uint64_t>(now);
  keys.clear();
  for (const auto& [person, mourner] : st.mourning) keys.push_back(person);
  for (const std::uint32_t person : keys) {
    const Mourner entry = st.mourning.at(person);
    const people::Person* p = find_person(*fp.people, person);
    if (p == nullptr || p->gone != 0) {
      st.mourning.erase(person);
      continue;
    }
    if (static_cast<std::int64_t>(entry.until) < now || p->held != 0) {
      st.mourning.erase(person);
      if (p->held == 0) {
        fp.porders->list.push_back(people::PersonOrder{.realm_index = person, .values = people::CalmDownOrder{}});
      }
      continue;
    }
    if (!p->path && p->act != kActMourning && std::hypot(p->x - entry.x, p->z - entry.z) < kMournReach) {
      fp.porders->list.push_back(people::PersonOrder{
          .sub = kActMourning, .realm_index = person, .values = people::FaceOrder{.x = entry.x, .z = entry.z}});
      if (person % 2 == 0) speak_line(*fight.events, realm, kLineMourning, person, 0, kVoiceSaid, tick);
    }
  }
}

}  // namespace ov_sim::systems::fighters
