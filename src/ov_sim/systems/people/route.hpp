// This file defines the route searches of the persons: `PathJobs`, the resource that caches every graph
// search answer of the current realm by `RouteKey` and runs searches that persons will need soon as
// background jobs, and `outdoor_route`, the walkable polyline between two points of a place over the
// place's walk graph. A search needed at once and not cached runs at once on the caller's thread, so an
// answer never depends on when a background job lands.
//
// Names: a place's "way graph" and its `access_node`, `open_between` and `find_route` are the people rules'
// walk graph (`PeopleRealm::walk_graph`) and its `nearest_node`, `clear_line` and `node_route`.
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_sim/records/people_path.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace ov_sim::systems::people::indoor {
struct InteriorView;
}

namespace ov_sim::systems::people::route {

// What the searches read of the current realm: its people view and the interior view of each building,
// built on first use under a once-guard per building (a route job may be the first user). Shared with the
// route jobs.
class InteriorViews {
 public:
  explicit InteriorViews(std::shared_ptr<const ov_rules::people::realm::PeopleRealm> people);
  ~InteriorViews();
  InteriorViews(const InteriorViews&) = delete;
  InteriorViews& operator=(const InteriorViews&) = delete;

  std::shared_ptr<const ov_rules::people::realm::PeopleRealm> people;

  // The view of realm building `building`; null when out of range or without an interior.
  const indoor::InteriorView* view(std::uint32_t building) const;

 private:
  struct Slot;
  std::unique_ptr<Slot[]> slots_;
  std::size_t count_ = 0;
};

// One graph search: kind 0 is a place's walk graph (index = place), kind 1 a room's walking graph
// (index = realm building). Ordered by kind, index, from, to.
struct RouteKey {
  std::uint8_t kind = 0;
  std::uint32_t index = 0;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  friend auto operator<=>(const RouteKey&, const RouteKey&) = default;
};

// An answer: the nodes from `from` to `to`, both included; null for no route.
using RouteAnswer = std::shared_ptr<const std::vector<std::uint32_t>>;

// Where route jobs leave their answers. Guarded by `lock`.
struct RouteOutbox {
  struct Result {
    std::uint64_t tag = 0;
    RouteKey key;
    RouteAnswer answer;
  };
  struct Request {
    std::uint64_t tag = 0;
    RouteKey key;
    std::shared_ptr<const InteriorViews> views;
  };
  std::mutex lock;
  std::vector<Result> results;   // guarded by lock
  std::deque<Request> requests;  // guarded by lock; run by `collect` on the simulation thread
};

// The route cache and the background route jobs.
struct PathJobs {
  static constexpr std::size_t kCacheLimit = 8192;  // a full cache is emptied before the next insertion
  static constexpr std::size_t kMaxPending = 64;

  std::shared_ptr<RouteOutbox> outbox = std::make_shared<RouteOutbox>();
  std::uint64_t next_tag = 0;
  std::uint64_t in_flight = 0;
  std::shared_ptr<const InteriorViews> views;  // null until the people system built them
  std::map<RouteKey, RouteAnswer> cache;       // every answer computed for this realm
  std::map<std::uint64_t, RouteKey> pending;   // jobs out, at most `kMaxPending`
  std::uint64_t misses = 0;
  std::uint64_t hits = 0;
  // The working lists of the searches run on the simulation thread (`route`, `collect`).
  ov_rules::people::nav::SearchScratch scratch;
  std::vector<std::uint32_t> nodes_scratch;

  // The answer for `key`: cached, or searched now and cached; null without views.
  RouteAnswer route(const RouteKey& key);
  // Starts a background search for the outdoor route of `place` from (x0, z0) to (x1, z1) when a graph
  // search would be needed, both ends have access nodes, it is neither cached nor pending and fewer than
  // 64 jobs are out.
  void prefetch(std::uint32_t place, double x0, double z0, double x1, double z1);
  // Runs queued requests within the frame budget (one at least) and files every finished answer.
  void collect();
  // Makes `views` the current realm's views and empties the cache.
  void reset(std::shared_ptr<const InteriorViews> views);
};

// The search itself; pure apart from the people view's once-built parts, safe on a job thread.
RouteAnswer search_route(const InteriorViews& views, const RouteKey& key);

// The same search with working lists kept by the caller (one thread's own): `nodes` holds the walk graph
// route while it is searched.
RouteAnswer search_route(const InteriorViews& views, const RouteKey& key, ov_rules::people::nav::SearchScratch& scratch,
                         std::vector<std::uint32_t>& nodes);

// The walkable polyline of place `place` from (x0, z0) to (x1, z1): the straight pair when the ends lie
// under 30 m apart with a clear line or when no graph route joins their access nodes; else through the
// graph, straightened by jumps of up to four points. Never fewer than the two ends.
std::vector<path::Point> outdoor_route(std::uint32_t place, double x0, double z0, double x1, double z1, PathJobs& jobs);

// `outdoor_route` written into `out` (emptied first), whose storage it reuses.
void outdoor_route_into(std::vector<path::Point>& out, std::uint32_t place, double x0, double z0, double x1, double z1,
                        PathJobs& jobs);

}  // namespace ov_sim::systems::people::route
