// The trade talk system: answers each player's ask in the open talk, one line per player and tick.
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/talk/way.hpp"
#include "ov_rules/talk/words.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/systems/trade/talk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::talk {

// Role is tested before age, so an old hermit knows 4, not 3. For an adult of another role, factor
// 1.0 gives floor(2.5) + 1 = 3 and factor 0 gives 1.
std::uint32_t rumours_known(std::string_view role, std::uint8_t age, double talk_factor) {
  if (role == "hermit" || role == "hunter" || role == "porter" || role == "merchant" || role == "ferryman") return 4;
  if (role == "innkeeper") return 6;
  if (age == 3) return 3;
  if (age == 0) return 1;
  // A negative factor (and a NaN, which no file can hold) counts as a person who talks little.
  const double t = talk_factor > 0.0 ? talk_factor : 0.0;
  // The saturating cast clamps a huge factor, where a plain cast of a value out of range would be
  // undefined.
  return ov_base::saturating_cast<std::uint32_t>(std::floor(2.5 * t) + 1.0);
}

namespace talk_asks {

using ov_rules::talk::way::Point;

// A standing this low in the person's place refuses trade.
constexpr double kRefusedStanding = -15.0;
// Landmarks a rumour may tell of lie this far from the person's place (squared metres: 250 m to 9000 m).
constexpr double kRumourNear2 = 62500.0;
// Both limits are squares, matched against squared distances with the ends included.
constexpr double kRumourFar2 = 81000000.0;
// At most this many shops are named in one answer.
constexpr std::size_t kShopsNamed = 3;
// The bounty kind of a watch job.
constexpr std::uint8_t kWatchJob = 1;

// The landmark kinds a rumour may tell of, and those a rumour names as a topic.
constexpr std::array<std::string_view, 11> kRumourKinds = {"camp",  "cave",   "ruin",    "town",    "city",    "arch",
                                                           "fort",  "falls",  "hamlet",  "village", "landmark"};
// Town, city and hamlet are missing because `answer_rumour` turns them into "village" first; a
// kind not listed here gets the topic "landmark".
constexpr std::array<std::string_view, 7> kNamedKinds = {"camp", "cave", "ruin", "arch", "fort", "falls", "village"};

// `kinds` is filled from the front and its spare slots stay empty views. The entry with the empty
// role must stay last: `pick_rumour_site` falls back on it through `back()`.
struct Favourites {
  std::string_view role;
  std::array<std::string_view, 4> kinds;
};
// The landmark kinds a person of a role likes to tell of; a child likes "camp", "cave" and "ruin".
constexpr std::array<Favourites, 14> kFavourites = {{
    {"hunter", {"cave", "camp", "landmark"}},
    {"herder", {"cave", "falls", "landmark"}},
    {"priest", {"ruin", "landmark"}},
    {"fisher", {"falls", "village"}},
    {"porter", {"village", "town", "city"}},
    {"merchant", {"village", "town", "city"}},
    {"hermit", {"ruin", "landmark", "cave"}},
    {"ferryman", {"village", "town", "city", "ruin"}},
    {"watchman", {"camp"}},
    {"elder", {"ruin", "camp"}},
    {"miner", {"cave"}},
    {"smith", {"camp", "fort"}},
    {"guard", {"camp", "fort"}},
    {"", {}},
}};
// Used for age class 0 in place of the role's list, whatever the child's role.
constexpr std::array<std::string_view, 4> kChildFavourites = {"camp", "cave", "ruin"};

// The empty word is turned away first; otherwise a site without a kind would match the empty
// padding of a short favourites list.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view word) {
  return !word.empty() && std::find(list.begin(), list.end(), word) != list.end();
}

// Whether a point's cell of the explored grid is set.
bool explored(const world_data::Found& found, double x, double z) {
  // Without a grid nothing counts as explored. The negated test also turns away a NaN cell size,
  // before the division below.
  if (found.side == 0 || !(found.cell > 0.0)) return false;
  const double fi = std::floor((x - found.origin) / found.cell);
  const double fj = std::floor((z - found.origin) / found.cell);
  const double side = static_cast<double>(found.side);
  // This has to come before the casts, since casting a negative, NaN or too large double to an
  // unsigned integer is undefined. A point off the grid counts as unexplored.
  if (!(fi >= 0.0 && fi < side && fj >= 0.0 && fj < side)) return false;
  // Cells are stored row by row along x, eight to a byte, lowest bit first. On a grid of side 100,
  // cell (3, 2) is bit 203: byte 25, bit 3.
  const std::uint64_t bit = static_cast<std::uint64_t>(fi) + static_cast<std::uint64_t>(fj) * found.side;
  return bit / 8 < found.explored.size() && ((found.explored[bit / 8] >> (bit % 8)) & 1u) != 0;
}

// The landmark a person tells of as the rumour after `told`; none when no landmark qualifies.
std::optional<std::uint32_t> pick_rumour_site(const TalkParam& param, const ov_realm::Realm& realm,
                                              const ov_realm::RealmPerson& record, std::uint32_t told) {
  // `record.place` is used unchecked; `trade_talk` has tested it against the places before an ask
  // gets here.
  const ov_realm::RealmPlace& place = realm.places[record.place];
  const std::string_view role = realm.text(record.role);
  const Favourites* favourites = &kFavourites.back();
  for (const Favourites& f : kFavourites) {
    if (f.role == role) {
      favourites = &f;
      break;
    }
  }
  const std::optional<std::uint32_t> district = param.law->towns ? param.law->towns->town_of_place(record.place)
                                                                 : std::nullopt;
  // The person's id and the count of rumours told seed the random part, so the scores are shuffled
  // anew after each rumour, yet come out the same for the same state.
  const std::uint32_t k = record.id ^ ((told + 1u) * 0x85EBCA6Bu);
  std::optional<std::uint32_t> best;
  double best_score = 0.0;
  const world_data::Found& found = *param.found;
  for (std::uint32_t i = 0; i < realm.sites.size(); ++i) {
    const ov_realm::RealmSite& site = realm.sites[i];
    const std::string_view kind = realm.text(site.kind);
    if (!one_of(kRumourKinds, kind)) continue;
    // `rumoured` is shared by all persons, so a landmark one person has told of is not told again
    // by another.
    if (std::find(found.rumoured.begin(), found.rumoured.end(), i) != found.rumoured.end()) continue;
    if (explored(found, site.x, site.z)) continue;
    const double dx = site.x - place.centre.x;
    const double dz = site.z - place.centre.z;
    const double d2 = dx * dx + dz * dz;
    if (!(d2 >= kRumourNear2 && d2 <= kRumourFar2)) continue;
    const std::optional<std::uint32_t> at = param.law->towns ? param.law->towns->town_at(site.x, site.z)
                                                             : std::nullopt;
    // Two empty towns compare equal: a place outside the towns favours landmarks outside them too,
    // and without town data each candidate gets the same 3 points.
    double score = at == district ? 3.0 : 0.0;
    // Distance costs one point per 2500 m, so at the 9000 m limit the cost is 3.6, more than the
    // town bonus.
    score -= std::sqrt(d2) / 2500.0;
    const bool favourite = record.age == 0 ? one_of(kChildFavourites, kind) : one_of(favourites->kinds, kind);
    if (favourite) score += 1.2;
    const std::uint32_t u = (((i + 1u) * 0x9E3779B1u) ^ k) * 0x27D4EB2Fu;
    // Adds between 0 and just under 1.6. A favourite kind in the same town at 2500 m thus scores 3
    // - 1 + 1.2 = 3.2 plus this part.
    score += 1.6 * (static_cast<double>(u) / 4294967296.0);
    // Scores can be negative, so the first candidate is taken through `!best`, not by beating the
    // initial 0. On a tie the lower index stays.
    if (!best || score > best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

// The rumour ask: a landmark the person has not told of yet, else "noRumour".
void answer_rumour(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk,
                   TalkContext& context) {
  const ov_realm::Realm& realm = *tables.realm;
  const ov_realm::RealmPerson& record = realm.persons[talk.person];
  // The count belongs to the person, not to the person and player together, so players share one
  // stock of rumours.
  const auto counted = param.trade->rumours.find(talk.person);
  const std::uint32_t told = counted == param.trade->rumours.end() ? 0 : counted->second;
  const std::uint32_t known =
      rumours_known(realm.text(record.role), record.age, ov_rules::people::fields::talk_factor(record));
  // Once the person has told as many as they know, the scan over the realm's sites is skipped.
  const std::optional<std::uint32_t> landmark =
      told < known ? pick_rumour_site(param, realm, record, told) : std::nullopt;
  if (!landmark) {
    // The count is left alone here, so a person who found nothing to tell can still tell something
    // later.
    say_line(param, tables, player, talk, TalkKey::NoRumour, context, TalkMode::Answer, 0, 0, 0);
    return;
  }
  const ov_realm::RealmSite& site = realm.sites[*landmark];
  const std::string_view name = realm.text(site.name);
  set_topic(context, "site", std::string(name));
  set_topic(context, "about", ov_rules::talk::words::about_words(realm.text(site.text_c), name));
  const ov_realm::RealmPlace& place = realm.places[record.place];
  const FarPhrase far = far_phrase(place.centre.x, place.centre.z, site.x, site.z);
  set_topic(context, "dir", std::string(far.direction));
  set_topic(context, "far", std::string(far.distance));
  std::string_view kind = realm.text(site.kind);
  // Folds the settlement kinds into one topic, so a city sets "village" to "yes" while a kind
  // outside `kNamedKinds` sets "landmark".
  if (kind == "town" || kind == "city" || kind == "hamlet") kind = "village";
  set_topic(context, one_of(kNamedKinds, kind) ? kind : std::string_view("landmark"), "yes");

  // Recorded before the line is said, so the next ask sees one rumour more and a landmark that is
  // already taken.
  param.trade->rumours[talk.person] = told + 1u;
  world_data::Found& found = *param.found;
  if (std::find(found.rumoured.begin(), found.rumoured.end(), *landmark) == found.rumoured.end()) {
    found.rumoured.push_back(*landmark);
  }
  // The landmark goes out as an index into `realm.sites`. The 1 before it marks the line as a
  // rumour, because index 0 is a valid landmark too.
  say_line(param, tables, player, talk, TalkKey::Rumour, context, TalkMode::Answer, 1, *landmark, 0);
}

// The test of an ask for the inn, the smith or the shops.
using SiteTest = bool (*)(const sites::TradeSite&);

// The way to an inn, a smith or the shops of the place.
void answer_way(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk,
                TalkContext& context, TalkReply ask, Point speaker) {
  const ov_realm::Realm& realm = *tables.realm;
  const people::People& people = *param.people;
  const ov_realm::RealmPerson& record = realm.persons[talk.person];
  // One test is chosen here and used throughout, both for the person's own place and for the
  // search in other places.
  const SiteTest test = ask == TalkReply::Inn     ? &sites::inn_site
                        : ask == TalkReply::Smith ? &sites::smith_site
                                                  : &sites::shops_site;
  const TalkKey key = ask == TalkReply::Inn ? TalkKey::Inn : ask == TalkReply::Smith ? TalkKey::Smith : TalkKey::Shops;

  const sites::TradeSite* kept = tables.keeper_site(talk.person);
  // An inn keeper asked for an inn, or a smith for a smithy, answers "here" without a search. The
  // shops ask skips this, so a shopkeeper still lists the shops around.
  if (ask != TalkReply::Shops && kept != nullptr && test(*kept) &&
      !sites::keeper_out_of_trade(people, kept->keeper)) {
    set_topic(context, "here", "yes");
    say_line(param, tables, player, talk, key, context, TalkMode::Answer, 0, 0, 0);
    return;
  }

  // The sites of the place that pass, nearest first (stable on equal distances).
  std::vector<std::pair<double, const sites::TradeSite*>> near;
  const auto [first, last] = tables.site_range(record.place);
  // The range is half open, [first, last). A range that does not fit the site list stops the
  // program before it is indexed.
  if (last > tables.sites.size() || first > last) ov_base::fatal("trade site range past the site list");
  for (std::uint64_t i = first; i < last; ++i) {
    const sites::TradeSite& site = tables.sites[i];
    if (!test(site)) continue;
    const auto [x, z] = sites::site_position(tables, people, site);
    const double dx = x - speaker.x;
    const double dz = z - speaker.z;
    // Squared distance from the speaker is enough for ordering, so no root is taken.
    near.emplace_back(dx * dx + dz * dz, &site);
  }
  // Comparing the distance alone matters: the pairs' own ordering would break ties by pointer,
  // while this keeps the order of the site list.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // With no such site here, the nearest other place that has one is named, measured from centre to
  // centre. If no place has one, "other" and "way" are not set here and the line is still said
  // under the asked key.
  if (near.empty()) {
    const ov_realm::RealmPlace& home = realm.places[record.place];
    std::optional<std::uint32_t> nearest;
    double nearest_d2 = 0.0;
    for (std::uint32_t p = 0; p < realm.places.size(); ++p) {
      if (p == record.place) continue;
      const auto [pf, pl] = tables.site_range(p);
      bool has = false;
      // One passing site is enough, so the scan stops there. The second bound keeps it inside the
      // site list, without the fatal check used for the home place.
      for (std::uint64_t i = pf; i < pl && i < tables.sites.size() && !has; ++i) has = test(tables.sites[i]);
      if (!has) continue;
      const double dx = realm.places[p].centre.x - home.centre.x;
      const double dz = realm.places[p].centre.z - home.centre.z;
      const double d2 = dx * dx + dz * dz;
      if (!nearest || d2 < nearest_d2) {
        nearest = p;
        nearest_d2 = d2;
      }
    }
    if (nearest) {
      const ov_realm::RealmPlace& other = realm.places[*nearest];
      set_topic(context, "other", std::string(realm.text(other.name)));
      const FarPhrase far = far_phrase(home.centre.x, home.centre.z, other.centre.x, other.centre.z);
      // Gives for example "to the north-east, an hour or so on foot", built from the centres of
      // the two places and not from where the speaker stands.
      set_topic(context, "way", fmt::format("to the {}, {}", far.direction, far.distance));
    }
  } else if (ask != TalkReply::Shops) {
    const sites::TradeSite& site = *near.front().second;
    const auto [x, z] = sites::site_position(tables, people, site);
    set_topic(context, "shop", std::string(ov_rules::trade::trades::shop_kind(site.kind).name));
    set_topic(context, "way", ov_rules::talk::way::way_words(speaker, Point{x, z}));
    // A keeper index past the persons leaves the "keeper" topic as the context had it.
    if (site.keeper < realm.persons.size()) {
      set_topic(context, "keeper", std::string(realm.text(realm.persons[site.keeper].name)));
    }
  } else {
    // `names` exists only to spot repeats; `phrases` holds what is said. They grow together, one
    // entry per shop named.
    std::vector<std::string> names;
    std::vector<std::string> phrases;
    for (const auto& [d2, site] : near) {
      // Repeats are skipped without adding a phrase, so the limit counts distinct names, not sites
      // looked at.
      if (phrases.size() == kShopsNamed) break;
      const std::string_view kind_name = ov_rules::trade::trades::shop_kind(site->kind).name;
      constexpr std::uint8_t kHerbalist = 4;
      const bool herbs = !site->building && site->kind == kHerbalist;
      std::string name = site->building ? std::string(kind_name)
                         : herbs        ? std::string("herbs")
                                        : fmt::format("{} in the market", kind_name);
      // The nearest site of a name wins. A building and a market stall of the same kind have
      // different names, so both can be told.
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      const std::string part = site->building || herbs ? fmt::format("the {}", name)
                                                       : fmt::format("a {} stall in the market", kind_name);
      // `name` is moved away here, so `part`, which may contain it, has to be formatted first.
      names.push_back(std::move(name));
      const auto [x, z] = sites::site_position(tables, people, *site);
      phrases.push_back(fmt::format("{} {}", part, ov_rules::talk::way::way_words(speaker, Point{x, z})));
    }
    std::string text;
    if (phrases.size() == 1) {
      text = phrases.front();
    } else if (!phrases.empty()) {
      // Two phrases become "A; and B", three become "A; B; and C". The last is left out of the
      // loop because it gets the "and".
      for (std::size_t i = 0; i + 1 < phrases.size(); ++i) {
        if (i > 0) text += "; ";
        text += phrases[i];
      }
      text = fmt::format("{}; and {}", text, phrases.back());
    }
    // Every phrase opens with "the" or "a": upper-casing the first byte is the full case mapping here.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    set_topic(context, "shops", std::move(text));
  }
  say_line(param, tables, player, talk, key, context, TalkMode::Answer, 0, 0, 0);
}

// The jobs ask: the watch takes the player on, or the nearest notice board is pointed out.
void answer_jobs(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk,
                 TalkContext& context, Point speaker) {
  const ov_realm::Realm& realm = *tables.realm;
  const ov_realm::RealmPerson& record = realm.persons[talk.person];
  const std::string_view role = realm.text(record.role);
  postings::Postings& postings = *param.postings;
  // Stays `JobsNone` when the person is not of the watch and their place has no board, even if a
  // board elsewhere is then pointed out through the topics.
  TalkKey key = TalkKey::JobsNone;
  if (role == "guard" || role == "watchman") {
    const auto marks = param.law->wanted.find({player, record.place});
    // A single mark in this place bars the player from watch work, even where the law does not yet
    // call them notorious.
    if (wanted_in(*param.law, player, record.place) ||
        (marks != param.law->wanted.end() && marks->second >= 1.0)) {
      key = TalkKey::JobsWanted;
    } else {
      // Raised before the visit is stored, so the visit carries the new stamp. The player's
      // earlier visit, if there is one, is replaced.
      postings.visit_stamp += 1;  // wraps
      postings.board_visits.insert_or_assign(player, postings::BoardVisit{
                                                         .x = speaker.x,
                                                         .z = speaker.z,
                                                         .place = record.place,
                                                         .stamp = postings.visit_stamp,
                                                         .watch_only = kWatchJob,
                                                     });
      key = TalkKey::JobsWatch;
    }
  } else {
    const sites::Board* here = nullptr;
    double here_d2 = 0.0;
    for (const sites::Board& board : tables.boards) {
      if (board.place != record.place) continue;
      const double dx = board.x - speaker.x;
      const double dz = board.z - speaker.z;
      const double d2 = dx * dx + dz * dz;
      // Strictly nearer, so of two boards at the same distance the one listed first stays.
      if (here == nullptr || d2 < here_d2) {
        here = &board;
        here_d2 = d2;
      }
    }
    if (here != nullptr) {
      set_topic(context, "way", ov_rules::talk::way::way_words(speaker, Point{here->x, here->z}));
      key = TalkKey::Jobs;
    } else if (!tables.boards.empty()) {
      // The board is chosen by its distance from the place's centre, so where the person stands
      // does not change which is named. The distance told is then measured from the speaker.
      const ov_realm::RealmPlace& home = realm.places[record.place];
      const sites::Board* nearest = nullptr;
      double nearest_d2 = 0.0;
      for (const sites::Board& board : tables.boards) {
        const double dx = board.x - home.centre.x;
        const double dz = board.z - home.centre.z;
        const double d2 = dx * dx + dz * dz;
        if (nearest == nullptr || d2 < nearest_d2) {
          nearest = &board;
          nearest_d2 = d2;
        }
      }
      // `nearest` can't be null, as the list was found not empty. A board whose place is past the
      // realm's places leaves "other" unset here but still gets its distance told.
      if (nearest->place < realm.places.size()) {
        set_topic(context, "other", std::string(realm.text(realm.places[nearest->place].name)));
      }
      set_topic(context, "way", ov_rules::talk::way::distance_words(speaker, Point{nearest->x, nearest->z}));
    }
  }
  say_line(param, tables, player, talk, key, context, TalkMode::Answer, 0, 0, 0);
}

// The trade ask: trade opens, is refused for a low standing, or the shop is shut.
void answer_trade(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk,
                  const TalkContext& context) {
  const std::uint8_t unseen = talk.door ? 1 : 0;
  const sites::TradeSite* site = talk.site ? sites::site_by_id(tables, *talk.site) : nullptr;
  // The serving test is repeated here because the keeper may have stopped work since the choice
  // was offered. A talk without a site, or with an id that finds none, gets the shut answer as
  // well.
  if (site == nullptr || !(talk.trade_anyway != 0 || sites::trade_talk_of(*param.people, *site))) {
    say_line(param, tables, player, talk, TalkKey::TradeShut, context, TalkMode::Answer, 0, 0, unseen);
    return;
  }
  const std::uint32_t place = tables.realm->persons[talk.person].place;
  // This limit lies below the one that makes a person cold: at standing -10 the keeper is cold but
  // still trades, at -15 trade is refused.
  if (param.people->standing_of(static_cast<std::int32_t>(place), player) <= kRefusedStanding) {
    say_line(param, tables, player, talk, TalkKey::TradeRefused, context, TalkMode::Answer, 0, 0, unseen);
    return;
  }
  talk.traded = 1;
  // The shop takes the trade from here: a keeper who trades anyway has let the player in outside the hours.
  param.shops->visits.insert_or_assign(player, shop::ShopVisit{
                                                   .site = talk.site,
                                                   .open = true,
                                                   .after_hours = talk.trade_anyway != 0,
                                                   .haggle_mood = 0,
                                               });
  // The kind changes just the key of the line; a fence opens the same visit as another shop.
  const bool fence = ov_rules::trade::trades::shop_kind(site->kind).fence != 0;
  say_line(param, tables, player, talk, fence ? TalkKey::Fence : TalkKey::Trade, context, TalkMode::TradeOpened, 0, 0,
           unseen);
}

}  // namespace talk_asks

// Each talk is taken out of `Trade` while it is answered and must be put back to go on. Leaving
// the loop body after the take without a `put` is how a talk ends, so a new early exit has to
// choose between the two.
void trade_talk(TalkParam param, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                TalkPlayers players) {
  using namespace talk_asks;
  // This copy of the shared pointer keeps the tables alive for the whole run, whatever happens to
  // the resource's own pointer.
  const std::shared_ptr<const sites::TradeTables> tables = param.data->tables;
  if (!tables) return;
  // Walking the inputs (sorted by player id) visits the players in ascending id as walking the ids would,
  // without touching the ids of players who say nothing.
  for (const resources::PlayerInput& input : inputs->list) {
    // This and the two lookups below come before the take, so skipping a player here leaves their
    // talk as it was.
    if (!input.talk) continue;
    const auto entity = ids->map.find(input.player);
    if (entity == ids->map.end()) continue;
    auto item = players.get(entity->second);
    if (!item) continue;
    auto [id, body, combat, gear, rider, health, vitals] = *item;
    const std::uint32_t player = input.player;
    std::optional<Talk> taken = param.trade->take(player);
    if (!taken) continue;
    Talk& talk = *taken;
    // An ask meant for another person is ignored, and the open talk goes back unchanged.
    if (talk.person != input.talk->person) {
      param.trade->put(player, std::move(talk));
      continue;
    }
    // The range test also protects the cast to `TalkReply` below, since the number comes from the
    // player's input.
    if (!input.talk->ask || *input.talk->ask >= kTalkAskCount) continue;  // the talk ends here
    const ov_realm::Realm& realm = *tables->realm;
    // A person the player names is checked: one past the realm's persons ends the talk.
    if (talk.person >= realm.persons.size() || realm.persons[talk.person].place >= realm.places.size()) continue;
    const TalkReply ask = static_cast<TalkReply>(*input.talk->ask);

    // Built afresh for each ask, so topics set by an earlier answer don't leak into this one.
    TalkContext context = build_talk_context(param, *tables, talk.person, gear, talk.mode);
    // Directions start from the person. The player's own position stands in when the people don't
    // have that person or the person is away.
    Point speaker{body.x, body.z};
    if (const std::optional<std::size_t> slot = param.people->find(talk.person)) {
      const people::Person& person = param.people->persons[*slot];
      if (person.gone == 0) speaker = Point{person.x, person.z};
    }
    switch (ask) {
      case TalkReply::Trade:
        answer_trade(param, *tables, player, talk, context);
        break;
      case TalkReply::Work:
        say_line(param, *tables, player, talk, TalkKey::Work, context, TalkMode::Answer, 0, 0, 0);
        break;
      case TalkReply::News:
        say_line(param, *tables, player, talk, TalkKey::News, context, TalkMode::Answer, 0, 0, 0);
        break;
      case TalkReply::Rumour:
        answer_rumour(param, *tables, player, talk, context);
        break;
      case TalkReply::Inn:
      case TalkReply::Smith:
      case TalkReply::Shops:
        answer_way(param, *tables, player, talk, context, ask, speaker);
        break;
      case TalkReply::Bye:
        // `TalkMode::Ends` leaves the line without reply choices, in step with the talk being
        // dropped just below.
        say_line(param, *tables, player, talk, TalkKey::Bye, context, TalkMode::Ends, 0, 0, talk.door ? 1 : 0);
        // Inside the switch this continues the player loop, so it passes over the `put` that a
        // `break` would reach.
        continue;  // the talk ends with the line
      case TalkReply::Jobs:
        answer_jobs(param, *tables, player, talk, context, speaker);
        break;
    }
    // Stores what the answer changed in the talk: the line count, the remembered lines and the
    // traded mark.
    param.trade->put(player, std::move(talk));
  }
}

}  // namespace ov_sim::systems::trade::talk
