// The talk context of a person: the standard topics, set in a fixed order, and the small values the line
// picker chooses by.
#include "ov_base/fatal.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/talk/words.hpp"
#include "ov_rules/trade/trades.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/systems/trade/talk.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace ov_sim::systems::trade::talk {

namespace talk_context {

// A camp state this near a realm camp decides whether it is cleared.
constexpr double kCampStateReach = 150.0;
// Only in this place does a person point out the fence.
constexpr std::string_view kFenceTown = "Konungsheim";
// A person who keeps no site but is a merchant keeps the produce stall's hours.
constexpr std::uint8_t kProduceStall = 5;

// The errand phrases of a trip: going out (to the destination) and coming home (to the home place).
struct ErrandWords {
  std::string_view out;
  std::string_view home;
};
// Indexed by a trip's kind, so an entry's position carries its meaning and a new pair belongs at
// the end. Kind 9 bound for a place other than home gives "to market in Konungsheim"; the same
// kind bound for a home in Lia gives "home to Lia from market". A kind of 10 or more has no pair,
// and travel_topics then sets an empty journey.
constexpr std::array<ErrandWords, 10> kErrands = {{
    {"taking the cart to market in {}", "home to {} from market, the cart lighter"},
    {"flour for the bakehouse in {}", "back to the mill at {}"},
    {"on my round, with my pack. {} next", "on my round, with my pack. {} next"},
    {"on my way to pray at Kvitkyrkja", "home to {}. I've prayed at Kvitkyrkja"},
    {"over to {} for an evening at the inn", "home to {}, and late"},
    {"carrying word from the King's hall to {}", "back to the King's hall with an answer"},
    {"cutting wood up the road", "home with the day's wood"},
    {"out after deer", "back to the hall"},
    {"down from the shieling with cheese", "back up to the shieling"},
    {"to market in {}", "home to {} from market"},
}};

// The district (the law's town) of a place; none without the law's towns or for a place without one.
std::optional<std::uint32_t> district_of_place(const law_word::LawWord& law, std::uint32_t place) {
  return law.towns ? law.towns->town_of_place(place) : std::nullopt;
}

// The district of a world point; none without the law's towns.
std::optional<std::uint32_t> district_at(const law_word::LawWord& law, double x, double z) {
  return law.towns ? law.towns->town_at(x, z) : std::nullopt;
}

// The name of place `place`; empty past the places or the texts.
std::string_view place_name(const ov_realm::Realm& realm, std::int64_t place) {
  // A trip's destination is signed and a negative one means open country, so the sign is tested
  // before the number is used as an index.
  if (place < 0 || static_cast<std::uint64_t>(place) >= realm.places.size()) return {};
  return realm.text(realm.places[static_cast<std::size_t>(place)].name);
}

// Fills `{}` of an errand phrase with `place`.
std::string errand_text(std::string_view phrase, std::string_view place) {
  std::string out(phrase);
  // Fills the first pair of braces and leaves a phrase without one as it stands: "out after deer"
  // comes back unchanged whatever the place.
  if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, place);
  return out;
}

// "camp", "campDir" and "cleared": the realm camps of the person's district.
void camp_topics(TalkContext& context, const TalkParam& param, const ov_realm::Realm& realm,
                 const ov_realm::RealmPlace& place, std::optional<std::uint32_t> district) {
  const ov_realm::RealmSite* live_site = nullptr;
  double live_d2 = 0.0;
  std::optional<std::string_view> cleared;
  for (const ov_realm::RealmSite& site : realm.sites) {
    if (realm.text(site.kind) != "camp") continue;
    // Two optionals are compared. When the law has no towns both are none and therefore equal, so
    // the camps of the whole realm count as the person's own.
    if (district_at(*param.law, site.x, site.z) != district) continue;
    bool is_cleared = false;
    for (const foes::camps::Camp& state : param.camps->camps) {
      const double dx = state.x - site.x;
      const double dz = state.z - site.z;
      // The first state within reach decides and the search stops there, even if a later one lies
      // nearer. A state at (1010, 0) against a site at (1000, 0) gives 100, below 150 squared or
      // 22500, so that site is cleared once the state has 0 remaining. A site with no state in
      // reach stays live.
      if (dx * dx + dz * dz < kCampStateReach * kCampStateReach) {
        is_cleared = state.remaining == 0;
        break;
      }
    }
    if (is_cleared) {
      // Later cleared camps overwrite earlier ones, so the last in site order is named.
      cleared = realm.text(site.name);
      continue;
    }
    const double dx = site.x - place.centre.x;
    const double dz = site.z - place.centre.z;
    const double d2 = dx * dx + dz * dz;
    // Keeps the nearest live camp by squared distance from the place's centre, not from where the
    // person stands; on a tie the earlier site stays.
    if (live_site == nullptr || d2 < live_d2) {
      live_site = &site;
      live_d2 = d2;
    }
  }
  if (live_site != nullptr) {
    set_topic(context, "camp", std::string(realm.text(live_site->name)));
    const FarPhrase far = far_phrase(place.centre.x, place.centre.z, live_site->x, live_site->z);
    set_topic(context, "campDir", fmt::format("to the {}, {}", far.direction, far.distance));
  }
  if (cleared) set_topic(context, "cleared", std::string(*cleared));
}

// "tradeTip": a good the person's place makes, and the first other town or village that pays well for it.
void trade_tip(TalkContext& context, const ov_realm::Realm& realm, const sites::TradeTables& tables,
               std::uint32_t place, std::uint32_t seed) {
  if (place >= tables.wares.size()) ov_base::fatal("trade goods missing for a place");
  const std::vector<ov_rules::items::ItemKind>& makes = tables.wares[place].makes;
  // Leaving here also keeps the remainder below from dividing by zero.
  if (makes.empty()) return;
  // The seed is the person's record id, so the same person recommends the same good as long as the
  // list is unchanged. An id of 1000 gives 62 after the shift, and with three goods 62 % 3 = 2
  // picks the third.
  const ov_rules::items::ItemKind good = makes[(seed >> 4) % makes.size()];
  for (std::uint32_t other = 0; other < realm.places.size(); ++other) {
    if (other == place) continue;
    if (other >= tables.wares.size()) ov_base::fatal("trade goods missing for a place");
    const auto& wants = tables.wares[other].needs;
    if (std::find(wants.begin(), wants.end(), good) == wants.end()) continue;
    const std::string_view kind = realm.text(realm.places[other].kind);
    if (kind != "city" && kind != "town" && kind != "village") continue;
    set_topic(context, "tradeTip",
              fmt::format("{} is cheap in {}. They pay well for it in {}.", ov_rules::items::item_def(good).name,
                          place_name(realm, place), place_name(realm, other)));
    return;
  }
}

// "from", "onRoad", "going", "journey" and "fromNews": where a person met away from home is going.
void travel_topics(TalkContext& context, const TalkParam& param, const ov_realm::Realm& realm,
                   const ov_realm::RealmPerson& record, std::uint32_t person) {
  const people::People& people = *param.people;
  const std::optional<std::size_t> slot = people.find(person);
  if (!slot) return;
  const people::Person& walker = people.persons[*slot];
  if (walker.gone != 0) return;
  const ov_rules::people::travel::TravelWay* trip = walker.leg.get();
  if (trip == nullptr && walker.plan_entries && !walker.plan_entries->empty()) {
    const std::vector<people::PlanEntry>& steps = *walker.plan_entries;
    // Starts at the current plan step, or step 0 when none is set, and walks back to the latest
    // step that carries a trip. The index is held to the last step: with 4 steps, entry 9 starts
    // at 3. The list is known not to be empty, so size() - 1 cannot wrap.
    std::size_t i = std::min<std::size_t>(walker.plan_entry.value_or(0), steps.size() - 1);
    for (;; --i) {
      if (steps[i].link) {
        trip = steps[i].link.get();
        break;
      }
      // The index is unsigned, so the walk must stop at 0 before the loop steps down again.
      if (i == 0) break;
    }
  }
  // No trip and still at the home place means there is nothing to tell, and the travel topics stay
  // unset. Somebody away without a trip still gets "from" and "fromNews".
  if (trip == nullptr && walker.place == static_cast<std::int64_t>(record.place)) return;
  const std::string_view home = place_name(realm, record.place);
  set_topic(context, "from", std::string(home));
  if (walker.leg) set_topic(context, "onRoad", "yes");
  if (trip != nullptr) {
    set_topic(context, "going", trip->to < 0 ? std::string("the woods") : std::string(place_name(realm, trip->to)));
    if (trip->kind < kErrands.size()) {
      // A destination equal to the home place means the way back. A negative one cannot match,
      // since the home place widens to a value of 0 or more, so trips to open country take the
      // outward phrase.
      const bool going_home = trip->to == static_cast<std::int64_t>(record.place);
      const ErrandWords& words = kErrands[trip->kind];
      set_topic(context, "journey",
                going_home ? errand_text(words.home, home) : errand_text(words.out, place_name(realm, trip->to)));
    } else {
      set_topic(context, "journey", std::string());
    }
  }
  std::string news;
  // Reads topics that camp_topics and trade_tip set earlier, so both must have run on this context
  // first. A camp takes precedence over a trade tip, and with neither the news is set as an empty
  // string.
  if (const std::string* camp = topic_of(context, "camp"); camp != nullptr && !camp->empty()) {
    news = fmt::format("The dead have been seen about {}, they say.", *camp);
  } else if (const std::string* tip = topic_of(context, "tradeTip"); tip != nullptr) {
    news = *tip;
  }
  set_topic(context, "fromNews", std::move(news));
}

}  // namespace talk_context

TalkContext build_talk_context(const TalkParam& param, const sites::TradeTables& tables, std::uint32_t person,
                               const fighting::Gear& gear, std::uint8_t mode) {
  using namespace talk_context;
  const ov_realm::Realm& realm = *tables.realm;
  // An index past the realm is fatal here, so callers must have ruled out unknown persons
  // beforehand.
  if (person >= realm.persons.size()) ov_base::fatal("talk person past the realm's persons");
  const ov_realm::RealmPerson& record = realm.persons[person];
  if (record.place >= realm.places.size()) ov_base::fatal("talk person's place past the realm's places");
  const ov_realm::RealmPlace& place = realm.places[record.place];
  const people::People& people = *param.people;

  TalkContext context;
  set_topic(context, "place", std::string(realm.text(place.name)));
  set_topic(context, "name", std::string(realm.text(record.name)));
  set_topic(context, "craft", std::string(realm.text(record.name_d)));

  const std::optional<std::uint32_t> district = district_of_place(*param.law, record.place);
  std::optional<std::string> district_name =
      district && param.law->towns ? param.law->towns->town_name(*district) : std::nullopt;
  set_topic(context, "valley", district_name ? std::move(*district_name) : std::string("the valley"));

  const sites::TradeSite* kept = tables.keeper_site(person);
  // A keeper out of trade counts as keeping nothing: no shop topic, no hours of that shop, and a
  // keeper value of 0.
  if (kept != nullptr && sites::keeper_out_of_trade(people, kept->keeper)) kept = nullptr;
  const std::string_view role = realm.text(record.role);
  if (kept != nullptr) {
    set_topic(context, "shop", std::string(ov_rules::trade::trades::shop_kind(kept->kind).name));
    set_topic(context, "hours", ov_rules::talk::words::hours_text(kept->kind));
  } else if (role == "merchant") {
    set_topic(context, "hours", ov_rules::talk::words::hours_text(kProduceStall));
  }

  camp_topics(context, param, realm, place, district);

  if (param.law->alert.contains(record.place)) {
    set_topic(context, "theft", "yes");
    set_topic(context, "theftWhere", "neighbours");
  }
  trade_tip(context, realm, tables, record.place, record.id);

  if (realm.text(place.name) == kFenceTown) {
    // The range is half open, and the walk stops at the first fence site. When its keeper is the
    // person speaking, no topic is set, so the fence does not point to himself.
    const auto [first, last] = tables.site_range(record.place);
    for (std::uint64_t i = first; i < last; ++i) {
      const sites::TradeSite& site = tables.sites[i];
      if (ov_rules::trade::trades::shop_kind(site.kind).fence == 0) continue;
      if (site.keeper != person) set_topic(context, "fence", std::string(realm.text(realm.persons[site.keeper].name)));
      break;
    }
  }
  travel_topics(context, param, realm, record, person);

  context.role = std::string(role);
  context.place_kind = std::string(realm.text(place.kind));
  context.place_name = std::string(realm.text(place.name));
  context.speaker_id = record.id;
  context.woman = record.flag_a ? 1 : 0;
  // The fence still gets the shop and hours topics above but is not counted as a keeper here.
  context.keeper = kept != nullptr && ov_rules::trade::trades::shop_kind(kept->kind).fence == 0 ? 1 : 0;
  context.tip = false;
  // A stack bound to someone else is stolen: the lowest bit of its state.
  for (const ov_rules::items::ItemStack& stack : gear.bag) {
    if ((static_cast<std::uint32_t>(stack.state) & 1u) != 0) context.tip = true;
  }
  context.attitude = mode;
  context.life_stage = record.age;
  context.time_of_day = ov_rules::talk::converse::time_of_day(people.last_hour);
  const combat::status::PlayWeather& weather = *param.weather;
  context.weather = ov_rules::talk::converse::weather_of(weather.wind, weather.rain, weather.fog, weather.clouds);
  return context;
}

}  // namespace ov_sim::systems::trade::talk
