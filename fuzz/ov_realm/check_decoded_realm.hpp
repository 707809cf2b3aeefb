// The check both realm fuzz targets run on what the decoder gives back: an error is one line of text; a
// decoded record is queried once everywhere the checks promise valid indices, so a link the checks let
// through that later code would index badly shows up as an out-of-bounds read.
#pragma once

#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

inline void check_decoded_realm(const std::expected<ov_realm::Realm, std::string>& realm) {
  if (!realm) {
    if (realm.error().empty() || realm.error().find('\n') != std::string::npos) std::abort();
    return;
  }
  const ov_realm::Realm& r = *realm;
  for (std::uint32_t p = 0; p < r.places.size(); ++p) {
    for (const auto& b : ov_realm::buildings_of(r, p)) {
      if (const auto inside = ov_realm::interior_of(r, b)) {
        if (inside->graph->offsets.size() != inside->graph->nodes.size() + 1) std::abort();
      }
    }
    if (r.nets.at(p).offsets.back() != r.nets[p].neighbours.size()) std::abort();
    for (const std::uint32_t k : r.places_persons.at(p)) (void)r.persons.at(k);
  }
  for (const auto& person : r.persons) (void)r.households.at(person.household).members.size();
  for (const auto& household : r.households) {
    for (const std::uint32_t m : household.members) (void)r.persons.at(m).id;
  }
  for (std::uint32_t n = 0; n < r.way_graph.nodes.size(); ++n) {
    for (const std::uint32_t t : ov_realm::way_neighbours(r, n)) (void)r.way_nodes.at(t).first;
    (void)r.way_graph.nodes.at(r.way_nodes.at(n).first);
  }
  (void)ov_realm::level_at(r, 12.5, -7.25);
  (void)ov_realm::near_walls(r, 12.5, -7.25);
  (void)ov_realm::places_at(r, 0, 0, 100);
  (void)r.words();
}
