/*
 * Keeps the open postings and the camps made for them in step with the world: takes back camps,
 * places new ones, turns events into credit and finished work, lets old postings lapse and forgets
 * stale board visits. Camps are known by their index in the camp list, so a released camp is
 * emptied in place and its slot used again, never erased. Foes of released camps gather in one
 * scratch list and leave the world at the very end. Credit for blows relies on the foe map left by
 * the run before, which is therefore refreshed after the events are read.
 */
#include "ov_sim/systems/postings/upkeep.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/postings/wording.hpp"
#include "ov_sim/systems/trade/talks.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::postings {
namespace {

using foes::camps::Camp;
using foes::camps::Camps;

// Reach within which the players near a cleared camp or a handed-over letter share the credit.
constexpr double kShareReachSq = 80.0 * 80.0;
// How far a player may step from where a board visit was opened before the visit is forgotten.
constexpr double kVisitReachSq = 6.0 * 6.0;
// Combat states above this are down or fallen.
constexpr std::uint8_t kUpkeepUpState = 10;

bool upkeep_is_kind(const Notice& notice, NoticeKind kind) { return notice.kind == static_cast<std::uint8_t>(kind); }

// The camp a posting stands for: the realm's camp of a camp posting, the camp made for a beast posting.
std::optional<std::uint64_t> upkeep_posting_camp(const OpenPosting& posting) {
  if (upkeep_is_kind(posting.notice, NoticeKind::Camp)) return posting.notice.camp;
  if (upkeep_is_kind(posting.notice, NoticeKind::Landmark)) return posting.camp_link;
  return std::nullopt;
}

// Gives null when no posting has the id. The pointer goes into the list itself and holds only
// until the list grows or loses an entry.
OpenPosting* upkeep_first_posting(std::vector<OpenPosting>& list, std::uint32_t id) {
  for (OpenPosting& posting : list) {
    if (posting.notice.id == id) return &posting;
  }
  return nullptr;
}

// Takes one letter from a bag: letter places holding nothing are cleared on the way; the first holding some
// gives one. Says whether a letter was taken.
bool upkeep_take_one_letter(fighting::Gear& gear) {
  for (std::size_t i = 0; i < gear.bag.size(); ++i) {
    ov_rules::items::ItemStack& stack = gear.bag[i];
    if (stack.is_empty() || stack.kind != ov_rules::items::kLetter) continue;
    // Such a stack still bears the letter kind without giving a letter, so the search clears it
    // and goes on.
    if (stack.count == 0) {
      stack = ov_rules::items::ItemStack::empty();
      continue;
    }
    ov_rules::items::use_up(gear, i, 1);
    return true;
  }
  return false;
}

// Letter stacks with a count of 0 add nothing, so a sum above 0 means that
// `upkeep_take_one_letter` will find one.
std::uint64_t upkeep_letters_carried(const fighting::Gear& gear) {
  std::uint64_t n = 0;
  for (const ov_rules::items::ItemStack& stack : gear.bag) {
    if (!stack.is_empty() && stack.kind == ov_rules::items::kLetter) n += stack.count;
  }
  return n;
}

// Adds the roster players standing within the sharing reach of (x, z) to `credited`, in roster order.
void upkeep_credit_near(const std::vector<std::pair<std::uint32_t, ov_ecs::Entity>>& roster, UpkeepPlayers& players,
                        double x, double z, std::set<std::uint32_t>& credited) {
  for (const auto& [id, entity] : roster) {
    const auto player = players.get(entity);
    if (!player) continue;
    const components::Body& body = std::get<2>(*player);
    const double dx = body.x - x;
    const double dz = body.z - z;
    // Measured on the ground plane without height. A player at exactly 80 m gets no credit, and
    // one credited before stays in the set once.
    if (dx * dx + dz * dz < kShareReachSq) credited.insert(id);
  }
}

// Raises the posting notice of kind `kind` for `notice`, on behalf of `player` (0 when no one player acted).
void upkeep_raise_posting_notice(const trade::sites::TradeTables& data, events::Events& events, const Notice& notice,
                                 PostingEventKind kind, std::uint32_t player) {
  // Uses the realm unchecked; `tend_postings` returns early when there is none.
  events::send(events, PostingEvent{
                           .text = notice_title(data, notice),
                           .town = place_name(*data.realm, notice.place),
                           .id = notice.id,
                           .player = player,
                           .kind = static_cast<std::uint8_t>(kind),
                       });
}

}  // namespace

// Empties the camp but keeps its slot, because erasing it would shift the indices that other
// postings hold. The foes are only listed in `freed`; the caller takes them out of the world. An
// index past the list is ignored, and a second release of the same slot adds no foes, since the
// list was cleared.
void release_camp(Camps& camps, std::uint64_t camp, std::vector<std::uint32_t>& freed) {
  if (camp >= camps.camps.size()) return;
  Camp& c = camps.camps[camp];
  freed.insert(freed.end(), c.foes.begin(), c.foes.end());
  c.foes.clear();
  c.size = 0;
  c.remaining = 0;
  c.active = false;
  c.refill_pending = false;
  c.refill_in = 0.0;
}

// Makes the camp of one beast posting and links the two. Slots from `camp_limit` on belong to
// postings, and one that no open posting links to is used again before the list grows. With a
// limit of 10, 13 camps and links to 10 and 12, slot 11 is taken; with 10, 11 and 12 all linked,
// the camp is appended as 13.
void place_camp(const ov_realm::Realm& realm, Postings& postings, std::size_t posting, Camps& camps,
                std::vector<std::uint64_t>& links) {
  links.clear();
  for (const OpenPosting& p : postings.open_postings) {
    if (p.camp_link) links.push_back(*p.camp_link);
  }
  // The search for a free slot below uses a binary search, which needs sorted links.
  std::sort(links.begin(), links.end());
  const std::uint64_t n = camps.camps.size();
  // Without a limit the loop below has no slots to try, and the camp is appended.
  const std::uint64_t base = postings.camp_limit.value_or(n);
  std::uint64_t slot = n;
  // Counts `i` one above the slot it tests, so the unsigned index cannot run below 0 when the
  // limit is 0.
  for (std::uint64_t i = n; i > base; --i) {
    if (!std::binary_search(links.begin(), links.end(), i - 1)) {
      slot = i - 1;
      break;
    }
  }
  OpenPosting& open = postings.open_postings[posting];
  Camp camp{.level = open.notice.level,
            .size = 1,
            .remaining = 1,
            .named = true,
            .active = false,
            .tier = 0,
            .band = beast_kind(realm, open.notice)};
  camp.x = open.notice.x;
  camp.z = open.notice.z;
  // A cave whose entrance lies within 20 m holds the camp, some way down its tunnel.
  const ov_realm::Cave* cave = nullptr;
  double best = 0.0;
  for (const ov_realm::Cave& c : realm.caves) {
    const double dx = c.position.x - open.notice.x;
    const double dz = c.position.z - open.notice.z;
    const double d = dx * dx + dz * dz;
    if (!(d < 400.0)) continue;
    // The nearest cave wins; of two equally near, the first in the realm's order stays.
    if (cave == nullptr || d < best) {
      cave = &c;
      best = d;
    }
  }
  // A cave without nodes or tunnel points leaves the camp at the notice's own spot.
  if (cave != nullptr && !cave->nodes.empty() && !cave->tunnel.empty()) {
    const double u = cave->nodes.back().size_a;
    const double v = cave->nodes.back().size_b;
    const double k = static_cast<double>(cave->tunnel.size());
    // The depth comes from the last node's sizes but is held back from the tunnel's end, and half
    // of it, rounded, is the index of a tunnel point. With sizes 40 and 6 and 20 points, 0.35 * 40
    // + 6 is 20, under the cap of 35, so point 10 is used. A tunnel of one point has a cap of -3,
    // which rounds to -1 and is raised to index 0 below.
    const double t = std::min(0.35 * u + v, 2.0 * (k - 1.0) - 3.0);
    const double f = std::floor(t * 0.5 + 0.5);
    const std::size_t i =
        std::min<std::size_t>(f > 0.0 ? ov_base::saturating_cast<std::size_t>(f) : 0, cave->tunnel.size() - 1);
    const ov_realm::TunnelPoint& at = cave->tunnel[i];
    camp.x = at.x;
    camp.z = at.z;
    camp.floor = at.y;
  }
  // When no slot was free, `slot` equals the old length, which is just the index that `push_back`
  // fills, so the link is right either way.
  if (slot < n) {
    camps.camps[slot] = std::move(camp);
  } else {
    camps.camps.push_back(std::move(camp));
  }
  open.camp_link = slot;
}

// The steps build on each other. Finished work is marked before the foe map is refreshed, so the
// foes of done postings drop out of it, and before the day check, so a posting finished on its
// last day counts as done instead of lapsing.
void tend_postings(ov_ecs::Res<trade::sites::TradeData> data, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<DayClock> day,
                   ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<Postings> postings_res,
                   ov_ecs::ResMut<foes::camps::Camps> camps_res, ov_ecs::ResMut<events::Events> events_res,
                   ov_ecs::Local<UpkeepScratch> scratch_local, ov_ecs::Commands commands, UpkeepPlayers players,
                   UpkeepFoes foes) {
  const std::shared_ptr<const trade::sites::TradeTables> tables = data->tables;
  // Nothing has been touched yet, so closed postings and beast requests wait for a run that has a
  // realm.
  if (!tables || !tables->realm) return;
  const ov_realm::Realm& realm = *tables->realm;
  Postings& postings = *postings_res;
  Camps& camps = *camps_res;
  events::Events& events = *events_res;
  UpkeepScratch& scratch = *scratch_local;
  scratch.freed.clear();

  // Set once, before the first camp for a posting is added. Taken later, it would count such camps
  // among those whose slots are not used again.
  if (!postings.camp_limit) postings.camp_limit = camps.camps.size();

  // Postings taken down by the postings system give back their camps.
  for (const OpenPosting& gone : postings.closed_postings) {
    if (gone.camp_link) release_camp(camps, *gone.camp_link, scratch.freed);
  }
  postings.closed_postings.clear();

  // Beast postings taken since the last tick get their camps.
  scratch.requests.assign(postings.beasts.begin(), postings.beasts.end());
  postings.beasts.clear();
  // A request whose posting is no longer open matches nothing and is dropped.
  for (const std::uint32_t id : scratch.requests) {
    for (std::size_t i = 0; i < postings.open_postings.size(); ++i) {
      if (postings.open_postings[i].notice.id != id) continue;
      // A posting that holds a camp already keeps it: a second camp would never be taken back.
      if (!postings.open_postings[i].camp_link) place_camp(realm, postings, i, camps, scratch.links);
      break;
    }
  }

  scratch.roster.clear();
  for (const auto& [id, entity] : ids->map) {
    if (players.get(entity)) scratch.roster.emplace_back(id, entity);
  }
  auto on_roster = [&](std::uint32_t id) {
    // The comparison looks at ids alone, so the empty entity does not matter. It needs the roster
    // in ascending id, the order in which the id map filled it.
    return std::binary_search(scratch.roster.begin(), scratch.roster.end(), std::pair{id, ov_ecs::Entity{}},
                              [](const auto& a, const auto& b) { return a.first < b.first; });
  };

  if (!postings.open_postings.empty()) {
    // Credit for blows and kills on the foes of the postings (the foe map of the last tick).
    scratch.credits.clear();
    for (const combat::BlowLanded& blow : events::read<combat::BlowLanded>(events)) {
      scratch.credits.emplace_back(blow.target, blow.attacker);
    }
    for (const combat::FoeSlain& slain : events::read<combat::FoeSlain>(events)) {
      scratch.credits.emplace_back(slain.foe, slain.attacker);
    }
    for (const auto& [target, striker] : scratch.credits) {
      const auto found = postings.foe_postings.find(target);
      // Foes of no posting, a striker of 0 and strikers who are not players on the roster earn
      // nothing.
      if (found == postings.foe_postings.end() || striker == 0 || !on_roster(striker)) continue;
      if (OpenPosting* posting = upkeep_first_posting(postings.open_postings, found->second)) {
        posting->credited.insert(striker);
      }
    }

    // Cleared camps fulfil the first posting that stands for them.
    for (const foes::camps::CampCleared& cleared : events::read<foes::camps::CampCleared>(events)) {
      for (OpenPosting& posting : postings.open_postings) {
        // Done postings are passed over and the loop stops at its first match, so one cleared camp
        // fulfils one posting, even if several stand for it.
        if (posting.notice.delivered != 0) continue;
        const bool realm_camp = upkeep_is_kind(posting.notice, NoticeKind::Camp) && posting.notice.camp == cleared.camp;
        const bool own_camp =
            upkeep_is_kind(posting.notice, NoticeKind::Landmark) && posting.camp_link == std::uint64_t{cleared.camp};
        if (!realm_camp && !own_camp) continue;
        upkeep_credit_near(scratch.roster, players, cleared.x, cleared.z, posting.credited);
        posting.notice.delivered = 1;
        if (posting.camp_link) {
          const std::uint64_t old = *posting.camp_link;
          // With the link gone, a later closing of this posting cannot release the slot again,
          // when it may hold another posting's camp.
          posting.camp_link.reset();
          release_camp(camps, old, scratch.freed);
        }
        upkeep_raise_posting_notice(*tables, events, posting.notice, PostingEventKind::Done, 0);
        break;
      }
    }

    // A letter's recipient greeted by a player who carries a letter.
    for (const trade::TalkLine& said : events::read<trade::TalkLine>(events)) {
      if (said.talk_mode != static_cast<std::uint8_t>(trade::TalkMode::Opened)) continue;
      OpenPosting* letter = nullptr;
      for (OpenPosting& posting : postings.open_postings) {
        // The first undelivered letter for this person is chosen. Once it is marked delivered
        // below, another greeting in the same run goes on to the next posting for the same person.
        if (posting.notice.delivered == 0 && upkeep_is_kind(posting.notice, NoticeKind::Letter) &&
            posting.notice.recipient == said.person) {
          letter = &posting;
          break;
        }
      }
      if (letter == nullptr) continue;
      const auto entry = ids->map.find(said.player);
      if (entry == ids->map.end()) continue;
      auto player = players.get(entry->second);
      if (!player) continue;
      ov_ecs::Mut<fighting::Gear>& gear = std::get<4>(*player);
      if (upkeep_letters_carried(gear.read()) == 0) continue;
      // Any letter in the bag will do, since a letter stack is not tied to a posting.
      upkeep_take_one_letter(*gear);
      const components::Body& body = std::get<2>(*player);
      letter->credited.insert(said.player);
      upkeep_credit_near(scratch.roster, players, body.x, body.z, letter->credited);
      letter->notice.delivered = 1;
      upkeep_raise_posting_notice(*tables, events, letter->notice, PostingEventKind::Done, said.player);
    }
  }

  // The foe map, and the strength of the foes of camps made for postings.
  scratch.mapped.clear();
  for (const OpenPosting& posting : postings.open_postings) {
    if (posting.notice.delivered != 0) continue;
    const std::optional<std::uint64_t> camp = upkeep_posting_camp(posting);
    if (!camp || *camp >= camps.camps.size()) continue;
    const Camp& c = camps.camps[*camp];
    for (const std::uint32_t foe : c.foes) {
      // Where two open postings share a camp, the later one in the list gets the foe.
      postings.foe_postings.insert_or_assign(foe, posting.notice.id);
      scratch.mapped.push_back(foe);
      // A foe is strengthened once. Without the set, the factor would be applied again to the
      // raised maximum in each run.
      if (!upkeep_is_kind(posting.notice, NoticeKind::Landmark) || postings.strengthened.contains(foe)) continue;
      const auto entry = ids->map.find(foe);
      if (entry == ids->map.end()) continue;
      auto being = foes.get(entry->second);
      if (!being) continue;
      // Marked only when the foe was found, so one whose entity cannot be reached yet is tried
      // again in the next run.
      postings.strengthened.insert(foe);
      auto& [f, health] = *being;
      f.foe_level = posting.notice.level;
      // The factor works on the foe's present maximum: 41 with a factor of 1.5 gives 61.5, rounded
      // up to 62. Current health is set to the same value, so the foe starts at full strength.
      const double m = ov_base::round_half_up(posted_health_factor(*tuning, c.band) * health.maximum);
      health.maximum = m;
      health.current = m;
      f.stored_health = m;
    }
  }
  // Sorted for the binary search below, which drops the foes that no undelivered posting holds any
  // more.
  std::sort(scratch.mapped.begin(), scratch.mapped.end());
  std::erase_if(postings.foe_postings, [&](const auto& entry) {
    return !std::binary_search(scratch.mapped.begin(), scratch.mapped.end(), entry.first);
  });

  // A new day: postings that have stood their time expire.
  const std::uint32_t today = day->day;
  if (postings.day_mark != today) {
    const std::optional<std::uint32_t> old = postings.day_mark;
    postings.day_mark = today;
    // The first run has no earlier day to compare with and only sets the mark, so nothing lapses
    // until the day changes after that.
    if (old && !postings.open_postings.empty()) {
      std::size_t i = 0;
      while (i < postings.open_postings.size()) {
        const OpenPosting& posting = postings.open_postings[i];
        const std::optional<std::uint32_t> taken = posting.notice.taken;
        // Only an undelivered posting with a taken day can lapse. With 5 posting days, one taken
        // on day 3 stands through day 7 and lapses on day 8. The difference is signed and held at
        // 0, so a taken day after today does not wrap into a huge age.
        const bool expires =
            posting.notice.delivered == 0 && taken &&
            static_cast<double>(std::max<std::int64_t>(std::int64_t{today} - *taken, 0)) >= posting_days(*tuning);
        if (!expires) {
          ++i;
          continue;
        }
        // Copied before the erase, since `posting` would then refer to the entry that moved into
        // its place. That entry is tested next, as `i` stays the same.
        const OpenPosting gone = posting;
        postings.open_postings.erase(postings.open_postings.begin() + static_cast<std::ptrdiff_t>(i));
        if (gone.camp_link) release_camp(camps, *gone.camp_link, scratch.freed);
        if (upkeep_is_kind(gone.notice, NoticeKind::Letter)) {
          // A lapsed letter takes one letter back from the first roster player who carries any,
          // whoever took the posting.
          for (const auto& [id, entity] : scratch.roster) {
            auto player = players.get(entity);
            if (!player || upkeep_letters_carried(std::get<4>(*player).read()) == 0) continue;
            upkeep_take_one_letter(*std::get<4>(*player));
            break;
          }
        }
        upkeep_raise_posting_notice(*tables, events, gone.notice, PostingEventKind::Lapsed, 0);
      }
    }
  }

  // Board visits of players who are gone, down, or have walked away.
  scratch.stale.clear();
  for (const auto& [player, visit] : postings.board_visits) {
    const auto entry = ids->map.find(player);
    const auto found = entry == ids->map.end() ? std::nullopt : players.get(entry->second);
    bool keep = false;
    if (found) {
      const components::Body& body = std::get<2>(*found);
      const double dx = body.x - visit.x;
      const double dz = body.z - visit.z;
      // A visit is kept at exactly 6 m and in state 10; beyond either it is forgotten.
      keep = std::get<3>(*found).state <= kUpkeepUpState && !(dx * dx + dz * dz > kVisitReachSq);
    }
    // Collected first and erased afterwards, because erasing inside the loop would break the walk
    // over the map.
    if (!keep) scratch.stale.push_back(player);
  }
  for (const std::uint32_t player : scratch.stale) postings.board_visits.erase(player);

  // The foes of the camps taken back leave the world.
  std::sort(scratch.freed.begin(), scratch.freed.end());
  for (const std::uint32_t foe : scratch.freed) {
    const auto entry = ids->map.find(foe);
    // A foe that is listed twice or has already lost its id is passed over here, so it is
    // despawned at most once.
    if (entry == ids->map.end()) continue;
    const ov_ecs::Entity entity = entry->second;
    ids->map.erase(foe);
    commands.entity(entity).despawn();
  }
}

}  // namespace ov_sim::systems::postings
