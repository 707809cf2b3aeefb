// A mounted fighter's way-finding when its fine grid must be made afresh: a rider 30 m from its goal in a
// town yard crowded with 120 posts, fences and carts, planning a new 0.5 m grid (up to 60 m × 60 m) and the
// best-first search over it each iteration, with the coarse route kept. Target: 0.15 ms an iteration.
#include "ov_base/random.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/fighters/mounted/way_finding.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ov_sim;
using namespace ov_sim::systems::fighters::mounted;

// A yard whose solids are a list, answered by distance.
class Yard : public EmptyWorld {
 public:
  std::vector<ground::Solid> solids;
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    out.clear();
    for (const ground::Solid& s : solids) {
      if (std::hypot(s.x - x, s.z - z) < s.radius + r) out.push_back(s);
    }
  }
};

void BM_FreshFineGrid(benchmark::State& state) {
  ov_realm::Realm town;
  town.strings = {""};
  ov_realm::RealmPlace place;
  place.radius = 80.0;
  town.places.push_back(place);
  auto realm = std::make_shared<const ov_realm::Realm>(std::move(town));
  auto view = ov_rules::people::realm::PeopleRealm::create(realm);

  Yard yard;
  ov_base::Mulberry32 rng(0x51AB1E);
  for (int i = 0; i < 120; ++i) {
    ground::Solid s;
    s.x = -20.0 + 40.0 * rng.next();
    s.z = -15.0 + 30.0 * rng.next();
    s.radius = 0.3 + 1.2 * rng.next();
    s.top = 2.0;
    s.id = static_cast<std::uint32_t>(i);
    yard.solids.push_back(s);
  }
  // Keep the rider's and goal's spots free.
  std::erase_if(yard.solids, [](const ground::Solid& s) {
    return std::hypot(s.x + 15.0, s.z) < s.radius + 1.5 || std::hypot(s.x - 15.0, s.z) < s.radius + 1.5;
  });
  ground::OpenDoors open_doors;
  WayScratch scratch;
  RiderWay way;
  const components::Body body{.x = -15.0, .z = 0.0, .radius = 0.36};
  std::int64_t tick = 1000;
  for (auto _ : state) {
    // An old fine path: the call has to make a new grid.
    if (way.cells) way.cells->made_at = tick - 100;
    WayContext context{yard, open_doors, *realm, view.get(), tick, scratch};
    benchmark::DoNotOptimize(find_mounted_way(context, way, body, 15.0, 0.0, 0));
    ++tick;
  }
  state.counters["points"] = way.cells ? static_cast<double>(way.cells->points.size()) : 0.0;
  state.counters["reached"] = way.cells ? way.cells->reached : 0;
}
BENCHMARK(BM_FreshFineGrid)->Unit(benchmark::kMicrosecond);

}  // namespace

