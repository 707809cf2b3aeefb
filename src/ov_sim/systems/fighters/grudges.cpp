#include "ov_sim/systems/fighters/grudges.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/people/roles.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cmath>

namespace ov_sim::systems::fighters {

namespace {

// Law lines spoken in the watch pass.
constexpr std::uint8_t kLineKinAttack = 32;
constexpr std::uint8_t kLineFightBack = 34;
constexpr std::uint8_t kLineFlee = 35;
constexpr std::uint8_t kLineMurdererSeen = 36;
constexpr std::uint8_t kShoutSilent = 255;
constexpr std::uint8_t kNoOverride = 255;
// Called out loudly.
constexpr std::uint8_t kShoutLoud = 4;
// A person doing this activity is out of the fighters' reach.
constexpr std::uint8_t kWatchOutOfReach = 19;

// A person who will join a fight against a player once the pass is over.
struct JoinRequest {
  std::uint32_t target = 0;
  std::uint32_t person = 0;
  std::uint8_t mode = kModeFight;
  std::uint8_t line = 0;
  std::uint8_t resolve = kNoOverride;
};

// A person who will shout at a player (or keep quiet) and shy away or stand.
struct ShoutRequest {
  std::uint32_t target = 0;
  std::uint32_t person = 0;
  std::uint8_t flee = 0;
  std::uint8_t line = kShoutSilent;
};

// Whether person `p` (outdoors) sees the player of view `v`.
bool person_sees(const FightersParam& fp, const combat::FightParam& fight, const ground::OpenDoors& doors,
                 const law::BuildingIndex& index, const people::Person& p, const PlayerView& v, bool dark) {
  const ov_realm::Realm& realm = *fp.realm->realm;
  const law::sight::SightPose player = law::sight::body_sight_pose(*fight.ground->access, realm, v.x, v.y, v.z);
  return law::sight::can_see(realm, index, doors, law::sight::SightPose{.x = p.x, .z = p.z}, player, dark);
}

}  // namespace

void watch_pass(FightersParam& fp, combat::FightParam& fight, const ground::OpenDoors& doors,
                const law::BuildingIndex& index, const std::vector<PlayerView>& views, std::int64_t now, bool dark) {
  if (views.empty()) return;
  const ov_realm::Realm& realm = *fp.realm->realm;
  Fights& st = *fp.st;
  // Requests are rare: the lists stay empty, and allocate nothing, while nobody bears a grudge.
  std::vector<JoinRequest> joins;
  std::vector<ShoutRequest> shouts;
  const std::uint64_t tick = static_cast<std::uint64_t>(now);

  for (const people::Person& p : fp.people->persons) {
    if (p.gone != 0 || p.held != 0 || p.indoors != 0 || p.act == kWatchOutOfReach) continue;
    const std::uint32_t person = p.realm_index;
    if ((tick + person) % 5 != 0) continue;
    if (st.fighters.contains(person)) continue;
    const auto avenger = st.avengers.find(person);
    for (const PlayerView& v : views) {
      const double d = std::hypot(p.x - v.x, p.z - v.z);
      if (d > 6.0 && v.riding != 0) continue;

      // Kin of someone this player killed attacks him on sight.
      if (avenger != st.avengers.end() && avenger->second == v.id && d < 20.0 &&
          person_sees(fp, fight, doors, index, p, v, dark)) {
        joins.push_back({.target = v.id, .person = person, .line = kLineKinAttack, .resolve = 1});
        break;
      }

      // A provoked person attacks its target when close, on its own level.
      if (const auto provoked = st.provoked.find(person); provoked != st.provoked.end() && provoked->second.target == v.id) {
        if (static_cast<std::int64_t>(provoked->second.until) < now) {
          st.provoked.erase(provoked);
        } else {
          const double height = p.ground_y ? *p.ground_y : fight.ground->access->height_at(p.x, p.z);
          if (d < 8.0 && std::fabs(v.y - height) < 1.2 && person_sees(fp, fight, doors, index, p, v, dark)) {
            st.provoked.erase(provoked);
            joins.push_back({.target = v.id, .person = person, .line = kLineFightBack});
            break;
          }
        }
      }

      // A household's feud: the watch reports the enemy, the heavy trades fight him close up, the others shout.
      if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", person);
      const std::uint32_t household = realm.persons[person].household;
      const auto feud = st.feuds.find(household);
      if (feud == st.feuds.end() || !feud->second.contains(v.id) || !(d <= 16.0) ||
          !person_sees(fp, fight, doors, index, p, v, dark)) {
        continue;
      }
      const std::uint8_t work = ov_rules::people::work_class(realm, realm.persons[person]);
      if (work == 0) {
        // The law reads the place of its hue and cry here: the person's town.
        fp.notes->list.push_back(
            law::LawNote{.kind = kNoteKnowsMurderer, .a = realm.persons[person].place, .b = person, .c = v.id});
        break;
      }
      if (work == 1 && d < 7.0) {
        joins.push_back({.target = v.id, .person = person, .line = kLineMurdererSeen});
        break;
      }
      std::uint8_t line = kShoutSilent;
      const auto last = st.last_shout.find(person);
      const std::int64_t last_tick = last == st.last_shout.end() ? kLongAgo : static_cast<std::int64_t>(last->second);
      if (now - last_tick > kShoutQuiet) {
        st.last_shout[person] = tick;
        line = work == 1 ? kLineMurdererSeen : kLineFlee;
      }
      shouts.push_back({.target = v.id, .person = person, .flee = static_cast<std::uint8_t>(work == 1 ? 0 : 1), .line = line});
      break;
    }
  }

  for (const JoinRequest& join : joins) {
    enlist_fighter(fp, fight, views.size(), join.person, join.mode, join.target, tick);
    if (join.resolve != kNoOverride) {
      if (auto pending = fp.pending->find(join.person); pending != fp.pending->end()) {
        pending->second.fight.work_class = join.resolve;
      }
    }
    if (st.fighters.contains(join.person)) {
      speak_line(*fight.events, realm, join.line, join.person, join.target, kShoutLoud, tick);
    }
  }
  for (const ShoutRequest& shout : shouts) {
    if (shout.line != kShoutSilent) speak_line(*fight.events, realm, shout.line, shout.person, shout.target, kShoutLoud, tick);
    fp.porders->list.push_back(people::PersonOrder{
        .sub = shout.flee, .realm_index = shout.person, .values = people::ProvokeOrder{.player = shout.target}});
  }
}

}  // namespace ov_sim::systems::fighters
