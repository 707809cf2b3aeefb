// The people presenter's frame (`ov_app::people::sync_people`) over a town of 50 and of 400 persons standing and
// walking within 20 m of the viewer, every one in the near tier: their views followed, their acts chosen and
// the crowd planned and stepped on the job threads. Items per second are persons; the aim: the time a person
// at 400 within 1.2× of that at 50 (the quality control pulls the tiers in at 400, so fewer are stepped each
// frame). `allocs_per_frame` counts the allocations of a warm frame; the aim: none.
#include "common/counting_new.hpp"
#include "ov_app/people/people.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const std::shared_ptr<const ov_anim::PeopleClips>& clips() {
  static const auto made = std::make_shared<const ov_anim::PeopleClips>(ov_anim::build_people_clips());
  return made;
}

struct Town {
  ov_app::people::People people;
  std::vector<ov_sim::view::PersonView> views;
  int frame = 0;

  explicit Town(std::uint32_t persons) : people(ov_app::people::make_people(clips())), views(persons) {
    std::vector<ov_app::people::dress::DressRequest> requests(persons);
    for (std::uint32_t i = 0; i < persons; ++i) {
      requests[i].person = requests[i].seed = i;
      requests[i].age = 20.0 + i % 50;
      requests[i].sex = static_cast<std::uint8_t>(i % 2);
      requests[i].role = static_cast<std::uint8_t>(i % 28);
    }
    ov_app::people::take_plans(people, nullptr, std::move(requests));
  }

  void step() {
    for (std::size_t i = 0; i < views.size(); ++i) {
      ov_sim::view::PersonView& v = views[i];
      const double a = 0.37 * static_cast<double>(i);
      const bool walks = i % 3 != 0;
      // Walkers circle the square; standers keep their spots at their work.
      const double turn = walks ? a + 0.004 * frame : a;
      v.realm_index = static_cast<std::uint32_t>(i);
      v.x = std::cos(turn) * (4.0 + static_cast<double>(i % 16));
      v.z = std::sin(turn) * (4.0 + static_cast<double>(i % 16));
      v.heading = turn;
      v.walk = walks ? 1.1 : 0.0;
      v.act = static_cast<std::uint8_t>(walks ? 0 : 1 + i % 30);
    }
    ov_app::people::PeopleFrame f;
    f.views = views;
    f.dt = 1.0 / 60.0;
    ov_app::people::sync_people(people, f);
    ++frame;
  }
};

void BM_PeopleFrame(benchmark::State& state) {
  Town town(static_cast<std::uint32_t>(state.range(0)));
  for (int i = 0; i < 240; ++i) town.step();  // warm: every member made, the quality settled, buffers grown
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    town.step();
    benchmark::DoNotOptimize(town.people.crowd.figures.data());
  }
  const std::uint64_t allocations = ov_bench::allocations() - before;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["reach"] = town.people.crowd.reach;
}
BENCHMARK(BM_PeopleFrame)->Arg(50)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
