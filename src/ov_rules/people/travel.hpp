// This file defines the records of travel between places: `TravelWay`, the walk of one journey between
// two places (or out into open country), made once and shared by the journey stays that walk it; and the
// realm-wide lists travel reads (`PlaceLists`: named towns, villages, mills, inn places, the circuits of the
// travelling porters and merchants; `HerdSummary` per herd), built once per people view; and the day's
// travel plan (`TravelDay`, made by `plan_day`) with the cache that chains it from day to day
// (`TravelCache`). A person's stays on a travel day and the ways between places are in
// "ov_rules/people/journey.hpp".
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ov_rules::people::realm {
class PeopleRealm;
}

namespace ov_rules::people::travel {

// The way a journey walks.
struct TravelWay {
  std::vector<double> points{};   // the polyline, flat: x0, z0, x1, z1, ...
  std::vector<double> lengths{};  // cumulative length at each point, the first 0
  double length = 0.0;          // total length in metres (the last cumulative length; 0 below two points)
  double pace = 0.0;            // walking pace of the journey, by trip kind
  std::int32_t to = -1;         // destination place index; negative for open country
  std::uint32_t from = 0;       // starting place index
  std::uint8_t kind = 0;        // the trip kind of the journey (5 is walked at twice the speed)
  std::uint8_t activity = 0;    // the activity code of the journey stays
};

// Which places of the realm play which part in travel.
struct PlaceLists {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> circuits;  // traveller and circuit places
  std::vector<std::uint32_t> towns;         // "Konungsheim", "Djupgruva", "Elvestad" when found
  std::vector<std::uint32_t> villages;      // villages and hamlets of more than 3 dwellers
  std::vector<std::uint32_t> mills;         // places of kind "mill"
  std::vector<std::uint32_t> herd_hamlets;  // hamlets with a byre and a hut
  std::vector<std::uint32_t> bakehouses;    // places with a bakehouse
  std::optional<std::uint32_t> church;      // "Sankt Halvards kyrkje"
  std::optional<std::uint32_t> lodge;       // "Jaktlodgen"
  std::optional<std::uint32_t> kings_town;  // "Konungsheim"
  std::set<std::uint32_t> inn_places;       // places with an inn and dwellers

  // The lists of the view's realm. The builder of the view's place-list cell.
  static PlaceLists build(const realm::PeopleRealm& view);
};

// What travel reads of one realm herd.
struct HerdSummary {
  std::uint64_t has_pasture = 0;  // 1 when the herd has a pasture
  std::uint32_t pasture_place = 0;
  double pasture_x = 0.0;
  double pasture_z = 0.0;
  std::optional<ov_realm::Point> home_point;
  std::uint32_t index = 0;      // the herd's index in the realm
  std::uint32_t herd_byte = 0;  // the herd's trailing byte, unchanged
  std::uint32_t home_place = 0;
  std::int32_t household = -1;  // negative for none
  std::uint32_t drive_key = 0;  // mixed into the herd drive's seed
  std::uint8_t herd_kind = 0;   // the kind byte when 0..14, else 0
};

// One summary per herd of the realm, in herd order.
std::vector<HerdSummary> build_herd_summaries(const ov_realm::Realm& realm);

// The first place at or after `from` that is a village: kind "village" or "hamlet" with more than 3
// dwellers. Nothing when there is none.
std::optional<std::uint32_t> next_village(const ov_realm::Realm& realm, std::uint32_t from);

// The first place at or after `from` that is a hamlet with a "byre" and a "hut" building.
std::optional<std::uint32_t> next_herd_hamlet(const ov_realm::Realm& realm, std::uint32_t from);

// ---- The day's travel plan ----

// What a trip is for; the code is stored in `Trip::kind`.
enum class TripKind : std::uint8_t {
  Market = 0,       // village → nearest town
  MillRun = 1,      // mill → nearest bakehouse place
  Circuit = 2,      // the next leg of a porter's or merchant's circuit
  Church = 3,       // village → the church place
  InnEvening = 4,   // village → nearest other inn place
  Courier = 5,      // the king's town → a town, city or fort
  DayOut = 6,       // village → open country
  Hunt = 7,         // the hunting lodge → open country
  HerderVisit = 8,  // herd hamlet → nearest other village
  TownVisit = 9,    // village → nearest town
  Herding = 10,     // the herd's home place → its pasture
  HerdDrive = 11,   // village → nearest other town, driving a herd to market
};

// What kind of spot a trip looks for at its destination; the code is stored in `Trip::errand`.
enum class Errand : std::uint8_t {
  TownSpot = 0,
  InnSpot = 1,
  ChurchSpot = 2,
  HallSpot = 3,       // king's hall, watch house, fort or gate
  BakehouseSpot = 4,
  OpenCountry = 5,    // a point beside a way, no place
  OtherSpot = 6,      // treated like TownSpot
  Pasture = 7,        // the trip's `spot`
};

// The destination of a trip into open country.
inline constexpr std::uint32_t kOpenCountry = 0xFFFFFFFFu;

// A herd driven to market.
struct HerdDrive {
  std::uint32_t herd_byte = 0;  // the herd summary's trailing byte, unchanged
  std::uint32_t count = 0;      // beasts driven
  std::uint32_t seed = 0;       // the herd's drive key XOR the day hash
  std::uint8_t herd_kind = 0;
  bool flag = false;
  friend bool operator==(const HerdDrive&, const HerdDrive&) = default;
};

// One person's trip of the day.
struct Trip {
  std::optional<std::pair<double, double>> spot{};  // a fixed point to go to (herding: the pasture point)
  std::optional<std::uint32_t> herd{};            // index into the herd summaries (herding only)
  std::optional<HerdDrive> drive{};               // herd drive only
  double leave = 0.0;                             // hour the person leaves home
  double back = 0.0;                              // hour the person is back home; 28.0 not back this day
  std::uint32_t person = 0;                       // realm person index
  std::uint32_t from = 0;                         // starting place
  std::uint32_t to = kOpenCountry;                // destination place; `kOpenCountry` for none
  bool overnight = false;                         // away at the end of the day
  std::uint8_t errand = 0;                        // `Errand` code
  std::uint8_t kind = 0;                          // `TripKind` code
  friend bool operator==(const Trip&, const Trip&) = default;
};

// The travel plan of one day.
struct TravelDay {
  std::map<std::uint32_t, Trip> trips;                 // today's trips by person index
  std::set<std::uint32_t> ends_away;                   // persons whose day plan ends away from home
  std::map<std::uint32_t, Trip> prev_overnight;        // input: yesterday's overnight trips
  std::set<std::uint32_t> prev_ends_away;              // input: yesterday's `ends_away`
  std::uint32_t day = 0;
  friend bool operator==(const TravelDay&, const TravelDay&) = default;
};

// The travel plan of day `day`, given yesterday's overnight trips and ends-away set (both empty for day
// 0). Pure: the same view, day and inputs give the same plan. The inputs are moved into the result.
TravelDay plan_day(const realm::PeopleRealm& view, std::uint32_t day, std::map<std::uint32_t, Trip> prev_overnight,
                   std::set<std::uint32_t> prev_ends_away);

// The inputs of the day after `today`: its overnight trips and a copy of its ends-away set.
std::pair<std::map<std::uint32_t, Trip>, std::set<std::uint32_t>> next_day_inputs(const TravelDay& today);

// Which persons of a place a kind of trip accepts, besides the checks every pick makes.
using DwellerFilter = std::function<bool(std::uint32_t person)>;

// One dweller of place `place` who may travel today and passes `filter`, drawn uniformly with one draw
// from `state`; nothing (and no draw) when nobody passes. `today` holds the trips made so far.
std::optional<std::uint32_t> pick_free_dweller(const realm::PeopleRealm& view, const TravelDay& today,
                                               std::uint32_t place, std::uint32_t& state, const DwellerFilter& filter);

// The first place at or after `from` whose kind text is "fort", "city" or "town", that is not `except` and
// has dwellers; nothing when there is none.
std::optional<std::uint32_t> next_town(const realm::PeopleRealm& view, std::uint32_t from, std::uint32_t except);

// The travel plans of a running game, chained from day 0. Keeps the last plan asked for and a few plans
// of earlier days at regular steps, so that asking for a late day (a game loaded on day 300) or going
// back does not replan every day from day 0 again. The answers are those of chaining `plan_day` from day
// 0. Safe to share between threads.
class TravelCache {
 public:
  // Plans of every `checkpoint_every`-th day are kept (besides the last one asked for).
  explicit TravelCache(std::uint32_t checkpoint_every = 32);

  // The travel plan of day `day` of the view's realm. A different view (by identity) empties the cache.
  std::shared_ptr<const TravelDay> get(const std::shared_ptr<const realm::PeopleRealm>& view, std::uint32_t day);

  // Keeps `day`, planned elsewhere (restored with a saved game, or planned off the frame while loading), as
  // the view's plan of its day: later days chain from it.
  void keep(const std::shared_ptr<const realm::PeopleRealm>& view, std::shared_ptr<const TravelDay> day);

  // How many times `plan_day` has run since the cache was made (for tests and measurements).
  std::uint64_t days_planned() const;

 private:
  const std::uint32_t every_;
  mutable std::mutex lock_;                                       // guards every member below
  std::shared_ptr<const realm::PeopleRealm> view_;                // the view the plans belong to
  std::map<std::uint32_t, std::shared_ptr<const TravelDay>> kept_;  // checkpoints and the last day asked
  std::uint64_t planned_ = 0;
};

}  // namespace ov_rules::people::travel
