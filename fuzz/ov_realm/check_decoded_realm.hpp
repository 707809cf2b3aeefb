// The check both realm fuzz targets run on what the decoder gives back: an error is one line of text; a
// decoded record is walked along every link the decoder guarantees (docs/realm.md, "What a decoded realm
// guarantees"), and the lists it may leave short of the list they follow (walk records, way nodes) are read
// the way their users read them: through the people view and the guarded look-ups of travel. A link the
// checks let through that later code would index badly shows up as an out-of-bounds read or a stop.
#pragma once

#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/ways.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

// What the decoder promises of every link, read without a test.
inline void check_guaranteed_links(const ov_realm::Realm& r) {
  for (std::uint32_t p = 0; p < r.places.size(); ++p) {
    for (const auto& b : ov_realm::buildings_of(r, p)) {
      if (const auto inside = ov_realm::interior_of(r, b)) {
        if (inside->graph->offsets.size() != inside->graph->nodes.size() + 1) std::abort();
      }
    }
    for (const std::uint32_t k : r.places_persons.at(p)) (void)r.persons.at(k);
    for (const std::uint32_t h : r.places_households.at(p)) (void)r.households.at(h);
  }
  for (const auto& person : r.persons) (void)r.households.at(person.household).members.size();
  for (const auto& household : r.households) {
    for (const std::uint32_t m : household.members) (void)r.persons.at(m).id;
  }
  // Every way node there is points into the way graph; the graph may have more nodes than marks.
  for (const ov_realm::WayNode& mark : r.way_nodes) (void)r.way_graph.nodes.at(mark.first);
  for (std::uint32_t n = 0; n < r.way_graph.nodes.size(); ++n) {
    for (const std::uint32_t t : ov_realm::way_neighbours(r, n)) (void)r.way_graph.nodes.at(t);
  }
}

// The people view over the record, as the people rules and travel read it: each place's walk graph (an
// empty one past the walk records) and spots, the way index, and from a way node near the realm's centre the
// mark of each node one edge away, read only when the node has one (travel's guard).
inline void check_people_view(const std::shared_ptr<const ov_realm::Realm>& realm) {
  const ov_rules::people::realm::PeopleRealm view(realm);
  const ov_realm::Realm& r = *realm;
  // The first places only, so that one realm of many places does not take the run's time.
  constexpr std::uint32_t kMostPlaces = 64;
  for (std::uint32_t p = 0; p < std::min(view.place_count(), kMostPlaces); ++p) {
    (void)view.walk_graph(p);
    (void)view.place(p);
  }
  const double centre = static_cast<double>(r.header.centre);
  const auto start =
      ov_rules::people::ways::nearest_way_node(view.way_cells(), r.way_graph, centre, centre, 1e9, false);
  if (!start) return;
  for (const std::uint32_t n : ov_realm::way_neighbours(r, *start)) {
    if (n < r.way_nodes.size() && r.way_nodes[n].has_first) (void)r.way_graph.nodes.at(r.way_nodes[n].first);
  }
}

// Takes the decoder's answer whole: the people view needs the record behind a shared handle.
inline void check_decoded_realm(std::expected<ov_realm::Realm, std::string> realm) {
  if (!realm) {
    if (realm.error().empty() || realm.error().find('\n') != std::string::npos) std::abort();
    return;
  }
  check_guaranteed_links(*realm);
  (void)ov_realm::level_at(*realm, 12.5, -7.25);
  (void)ov_realm::near_walls(*realm, 12.5, -7.25);
  (void)ov_realm::places_at(*realm, 0, 0, 100);
  (void)realm->words();
  check_people_view(std::make_shared<const ov_realm::Realm>(std::move(*realm)));
}
