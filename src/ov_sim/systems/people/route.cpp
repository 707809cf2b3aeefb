/*
 * Finds walking routes and keeps their answers. `outdoor_route_into` tries a straight line, then
 * turns both ends into graph nodes, asks `PathJobs::route` for the nodes between and straightens
 * the result. `prefetch` builds the same key ahead of time and searches on a job, which leaves its
 * answer in the outbox; `collect` moves finished answers into the cache, where `route` finds them.
 * The cache and counters are used without a lock, so only the outbox and the shared interior views
 * may be touched by jobs.
 */
#include "ov_sim/systems/people/route.hpp"

#include "ov_platform/jobs.hpp"
#include "ov_sim/systems/people/indoor.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace ov_sim::systems::people::route {

namespace {

namespace nav = ov_rules::people::nav;

bool near_and_clear(const nav::WalkGraph& graph, path::Point a, path::Point b) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  // 900 is 30 m squared. The distance is tested first, so far pairs skip the line test.
  return dx * dx + dz * dz < 900.0 && nav::clear_line(graph, a, b, 0, false);
}

void file(PathJobs& jobs, const RouteKey& key, RouteAnswer answer) {
  // Answers already handed out survive the clearing, because their holders share ownership.
  if (jobs.cache.size() >= PathJobs::kCacheLimit) jobs.cache.clear();
  jobs.cache.emplace(key, std::move(answer));  // an answer searched meanwhile stays
}

}  // namespace

// `std::once_flag` can be neither copied nor moved, which is why the slots live in an array of
// fixed size. An empty `view` after the call means the building has no interior, and that result
// is kept too.
struct InteriorViews::Slot {
  std::once_flag once;
  std::optional<indoor::InteriorView> view;
};

// `people` is declared before `count_` and so is initialized first; the count reads the member,
// not the moved-from parameter. Without a people view the count is 0 and `view` never dereferences
// it.
InteriorViews::InteriorViews(std::shared_ptr<const ov_rules::people::realm::PeopleRealm> people_view)
    : people(std::move(people_view)), count_(people ? people->realm().buildings.size() : 0) {
  slots_ = std::make_unique<Slot[]>(count_);
}

// Defaulted here because destroying the array needs the complete `Slot`.
InteriorViews::~InteriorViews() = default;

const indoor::InteriorView* InteriorViews::view(std::uint32_t building) const {
  if (building >= count_) return nullptr;
  Slot& slot = slots_[building];
  // Threads asking for the same building wait for one build, while other buildings stay
  // independent. The returned pointer is valid as long as this object lives.
  std::call_once(slot.once, [&] { slot.view = indoor::InteriorView::build(people->realm(), building); });
  return slot.view ? &*slot.view : nullptr;
}

// Uses lists of its own, so that a job never touches the working lists in `PathJobs`.
RouteAnswer search_route(const InteriorViews& views, const RouteKey& key) {
  nav::SearchScratch scratch;
  std::vector<std::uint32_t> nodes;
  return search_route(views, key, scratch, nodes);
}

RouteAnswer search_route(const InteriorViews& views, const RouteKey& key, nav::SearchScratch& scratch,
                         std::vector<std::uint32_t>& found) {
  if (key.kind == 1) {
    const indoor::InteriorView* view = views.view(key.index);
    if (view == nullptr) return nullptr;
    auto nodes = indoor::room_route(*view, key.from, key.to);
    if (!nodes) return nullptr;
    return std::make_shared<const std::vector<std::uint32_t>>(std::move(*nodes));
  }
  if (key.kind != 0 || !views.people || key.index >= views.people->place_count()) return nullptr;
  if (key.from == key.to) return std::make_shared<const std::vector<std::uint32_t>>(1, key.from);
  const nav::WalkGraph& graph = views.people->walk_graph(key.index);
  if (key.from >= graph.nodes.size() || key.to >= graph.nodes.size()) return nullptr;
  if (!nav::node_route_into(graph, key.from, key.to, scratch, found)) return nullptr;
  // Copies the route out, so `found` keeps its storage for the next search.
  return std::make_shared<const std::vector<std::uint32_t>>(found.begin(), found.end());
}

RouteAnswer PathJobs::route(const RouteKey& key) {
  if (const auto found = cache.find(key); found != cache.end()) {
    // A cached null counts as a hit: it records that no route exists and spares repeating the
    // search.
    ++hits;
    return found->second;
  }
  if (!views) return nullptr;
  ++misses;
  RouteAnswer answer = search_route(*views, key, scratch, nodes_scratch);
  if (cache.size() >= kCacheLimit) cache.clear();
  cache.insert_or_assign(key, answer);
  return answer;
}

void PathJobs::prefetch(std::uint32_t place, double x0, double z0, double x1, double z1) {
  if (!views || !views->people || place >= views->people->place_count()) return;
  const nav::WalkGraph& graph = views->people->walk_graph(place);
  // These steps must match those of `outdoor_route_into`. If the keys differed, the prepared
  // answer would never be found.
  if (near_and_clear(graph, {x0, z0}, {x1, z1})) return;
  const auto from = nav::nearest_node(graph, {x0, z0});
  const auto to = nav::nearest_node(graph, {x1, z1});
  if (!from || !to) return;
  const RouteKey key{0, place, *from, *to};
  if (cache.contains(key) || pending.size() >= kMaxPending) return;
  // `pending` is ordered by tag, so finding a key takes a scan, bounded by `kMaxPending`.
  for (const auto& [tag, waiting] : pending) {
    if (waiting == key) return;
  }
  const std::uint64_t tag = next_tag++;
  ++in_flight;
  pending.emplace(tag, key);
  // The job holds copies and shared pointers, not `this`, so views and outbox outlive a `reset` or
  // the end of this object.
  ov_platform::jobs::spawn([key, tag, shared = views, box = outbox]() {
    RouteAnswer answer = search_route(*shared, key);
    // Locked only after the search, so jobs do not hold each other up.
    std::lock_guard guard(box->lock);
    box->results.push_back({tag, key, std::move(answer)});
  });
}

void PathJobs::collect() {
  std::vector<RouteOutbox::Result> taken;
  {
    std::unique_lock guard(outbox->lock);
    bool first = true;
    // The first request runs even with no budget left, so the queue always moves on.
    while (!outbox->requests.empty() && (first || ov_platform::jobs::frame_budget_left())) {
      first = false;
      RouteOutbox::Request request = std::move(outbox->requests.front());
      outbox->requests.pop_front();
      // Released during the search so that jobs can deliver meanwhile; the loop condition is
      // checked under the lock again.
      guard.unlock();
      const auto began = std::chrono::steady_clock::now();
      RouteAnswer answer = request.views ? search_route(*request.views, request.key, scratch, nodes_scratch) : nullptr;
      ov_platform::jobs::spend_frame_budget(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
      guard.lock();
      outbox->results.push_back({request.tag, request.key, std::move(answer)});
    }
    taken.swap(outbox->results);
  }
  // Results of queued requests arrive in the same list, though `prefetch` counts only its own
  // jobs. The minimum keeps the unsigned count from wrapping: 1 in flight and 2 taken gives 0.
  in_flight -= std::min<std::uint64_t>(in_flight, taken.size());
  for (RouteOutbox::Result& result : taken) {
    pending.erase(result.tag);
    file(*this, result.key, std::move(result.answer));
  }
}

void PathJobs::reset(std::shared_ptr<const InteriorViews> new_views) {
  views = std::move(new_views);
  cache.clear();
}

std::vector<path::Point> outdoor_route(std::uint32_t place, double x0, double z0, double x1, double z1,
                                       PathJobs& jobs) {
  std::vector<path::Point> out;
  outdoor_route_into(out, place, x0, z0, x1, z1, jobs);
  return out;
}

void outdoor_route_into(std::vector<path::Point>& out, std::uint32_t place, double x0, double z0, double x1, double z1,
                        PathJobs& jobs) {
  const path::Point start{x0, z0};
  const path::Point end{x1, z1};
  out.clear();
  const auto straight = [&] { out.assign({start, end}); };
  if (!jobs.views || !jobs.views->people || place >= jobs.views->people->place_count()) return straight();
  const nav::WalkGraph& graph = jobs.views->people->walk_graph(place);
  if (near_and_clear(graph, start, end)) return straight();
  const auto from = nav::nearest_node(graph, start);
  const auto to = nav::nearest_node(graph, end);
  if (!from || !to) return straight();
  const RouteAnswer nodes = jobs.route({0, place, *from, *to});
  if (!nodes) return straight();
  // The route's points are the start, the nodes and the end, read in place. The kept points (each the
  // farthest of the next four in clear line of the last, or the next) go straight into the result, which
  // drops a point within 0.1 m of the last one it holds.
  const std::size_t last = nodes->size() + 1;
  // With 11 nodes, 0 is the start, 1 to 11 are the nodes and 12, `last`, is the end.
  const auto raw = [&](std::size_t i) -> path::Point {
    if (i == 0) return start;
    if (i == last) return end;
    return graph.nodes[(*nodes)[i - 1]];
  };
  out.reserve(last + 1);
  out.push_back(start);
  std::size_t j = 0;
  while (j < last) {
    std::size_t next = j + 1;
    // Tries the farthest point first and stops at j + 2, since j + 1 is the fallback and needs no
    // test. If every line is clear with `last` at 12, the kept indices are 0, 4, 8 and 12. The cap
    // at `last` makes the outer loop end exactly there.
    for (std::size_t k = std::min(j + 4, last); k >= j + 2; --k) {
      if (nav::clear_line(graph, raw(j), raw(k), 0, false)) {
        next = k;
        break;
      }
    }
    const path::Point kept = raw(next);
    const double dx = kept.x - out.back().x;
    const double dz = kept.z - out.back().z;
    if (dx * dx + dz * dz > 0.01) out.push_back(kept);
    j = next;
  }
  // When every later point lay within 0.1 m of the start, only the start is left; callers still
  // get two points.
  if (out.size() < 2) straight();
}

}  // namespace ov_sim::systems::people::route
