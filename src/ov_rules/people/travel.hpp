// This file defines the records of travel between places: `TravelWay`, the walk of one journey between
// two places (or out into open country), made once and shared by the journey stays that walk it; and the
// realm-wide lists travel reads (`PlaceLists`: named towns, villages, mills, inn places, the circuits of the
// travelling porters and merchants; `HerdSummary` per herd), built once per people view. (The rules that
// build the day's trips and their ways come with the travel day.)
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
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
  std::vector<double> points;   // the polyline, flat: x0, z0, x1, z1, ...
  std::vector<double> lengths;  // cumulative length at each point, the first 0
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

}  // namespace ov_rules::people::travel
