// This file declares the section readers of the realm file, one per tag; each reads the whole payload of
// its section from the cursor and stores what it read into the record under construction.
#pragma once

#include "ov_base/try.hpp"
#include "ov_realm/read.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>

namespace ov_realm::internal {

using ov_base::Status;

// Reads the section with `tag` (1 to 23) into `realm`, replacing that section's empty default.
Status read_section(std::uint8_t tag, read::Cursor& c, Realm& realm);

Status read_strings(read::Cursor& c, Realm& realm);         // tag 1
Status read_header(read::Cursor& c, Realm& realm);          // tag 2
Status read_places(read::Cursor& c, Realm& realm);          // tag 3
Status read_buildings(read::Cursor& c, Realm& realm);       // tag 4
Status read_interiors(read::Cursor& c, Realm& realm);       // tag 5
Status read_indoor_graphs(read::Cursor& c, Realm& realm);   // tag 6
Status read_people(read::Cursor& c, Realm& realm);          // tag 7
Status read_nets(read::Cursor& c, Realm& realm);            // tag 8
Status read_way_graph(read::Cursor& c, Realm& realm);       // tag 9
Status read_place_spots(read::Cursor& c, Realm& realm);     // tag 10
Status read_link_lists(read::Cursor& c, Realm& realm);      // tag 11
Status read_index_pairs(read::Cursor& c, Realm& realm);     // tag 12
Status read_discovery_sites(read::Cursor& c, Realm& realm); // tag 13
Status read_camp_sites(read::Cursor& c, Realm& realm);      // tag 14
Status read_caves(read::Cursor& c, Realm& realm);           // tag 15
Status read_level_grid(read::Cursor& c, Realm& realm);      // tag 16
Status read_waters(read::Cursor& c, Realm& realm);          // tag 17
Status read_walls(read::Cursor& c, Realm& realm);           // tag 18
Status read_herds(read::Cursor& c, Realm& realm);           // tag 19
Status read_section_20(read::Cursor& c, Realm& realm);      // tag 20
Status read_sites(read::Cursor& c, Realm& realm);           // tag 21
Status read_places_trade(read::Cursor& c, Realm& realm);    // tag 22
Status read_named_points(read::Cursor& c, Realm& realm);    // tag 23

// One graph of section 8, as `read_nets` reads each.
Status read_net(read::Cursor& c, RealmNet& net);

// Moves `c` past the graph of section 8 at its position as `NetsReading` finds where each graph ends: the
// graph's counts read and checked, its other varints only skipped. True leaves `c` where `read_net` would
// leave it, when the graph reads; false, when a count fails or the bytes end first, leaves `c` anywhere.
bool find_net_end(read::Cursor& c);

// Reads section 8 as `read_nets` does, with the same outcome and the same error text, on more threads:
// the calling thread finds where each graph ends (its counts read and checked, its other varints only
// skipped), and hands the graphs found, in batches of about `batch_bytes`, to `workers` threads of the
// reading's own, which read them into their places. A graph whose end cannot be found that way, and those
// after it, are read on the calling thread. The calling thread is free once the ends are found: the graphs
// are all read, and the outcome known, after `finish`.
class NetsReading {
 public:
  NetsReading();
  NetsReading(const NetsReading&) = delete;
  NetsReading& operator=(const NetsReading&) = delete;
  ~NetsReading();

  // Reads the list's count from `c` and starts the reading into `nets`, which must outlive it; `c` is left
  // past the graphs found. A failed count is the outcome at once.
  Status start(read::Cursor& c, std::vector<RealmNet>& nets, unsigned workers, std::uint64_t batch_bytes);
  // Waits for the workers. The section's outcome as `read_nets` gives it; `end` is then the position the
  // reading stopped at, past the last graph on success.
  Status finish(std::uint64_t& end);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// Reads `count` elements with `read_one` into a new list; the first failing element fails the list.
template <class T, class F>
std::expected<std::vector<T>, std::string> read_elements(std::uint64_t count, F&& read_one) {
  std::vector<T> out(count);
  for (auto& element : out) OV_CHECK(read_one(element));
  return out;
}

// Reads a list: its count, checked with `min_size`, then its elements with `read_one`.
template <class T, class F>
std::expected<std::vector<T>, std::string> read_list(read::Cursor& c, std::uint64_t min_size, F&& read_one) {
  OV_TRY(const std::uint64_t n, c.count(min_size));
  return read_elements<T>(n, read_one);
}

}  // namespace ov_realm::internal
