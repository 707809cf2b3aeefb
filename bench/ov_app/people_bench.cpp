// The people presenter's frame (`ov_app::people::sync_people`) over a town of 50 and of 400 persons standing and
// walking within 20 m of the viewer, every one in the near tier and dressed on its own body model and rig:
// their views followed, their acts chosen and the crowd planned and stepped on the job threads. Items per
// second are persons; the aim: the time a person at 400 within 1.2× of that at 50 (the quality control pulls
// the tiers in at 400, so fewer are stepped each frame). `allocs_per_frame` counts the allocations of a warm
// frame; the aim: none. And the animals' and the carts' choice of the nearest 120 and 24
// (`BM_ChooseAnimalsAndCarts`) beside a plain loop over the same views (`BM_PlainViewLoop`); the aim: within
// 1.5×.
#include "common/counting_new.hpp"
#include "ov_anim/animal_kinds.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/people/people.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/view/people_views.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::shared_ptr<const ov_anim::PeopleClips>& clips() {
  static const auto made = std::make_shared<const ov_anim::PeopleClips>(ov_anim::build_people_clips());
  return made;
}

// The body models' joints: the humanoid bones, as the dressed bodies' are.
const std::vector<std::string>& body_joints() {
  static const std::vector<std::string>& names = *[] {
    auto* out = new std::vector<std::string>();
    for (const ov_anim::Bone& bone : clips()->rig.bones) out->emplace_back(bone.name);
    return out;
  }();
  return names;
}

struct Town {
  ov_app::people::People people;
  std::vector<ov_sim::view::PersonView> views;
  int frame = 0;

  explicit Town(std::uint32_t persons) : people(ov_app::people::make_people(clips())), views(persons) {
    // Every person dressed on its own body (man, woman or child) and rig, as the game draws them.
    std::vector<ov_app::people::BodyModel> bodies;
    for (std::uint8_t row = 0; row < 4; ++row) bodies.push_back({row, 100u + row, 40u, body_joints(), {}});
    ov_app::people::set_bodies(people, bodies);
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

// 1,000 farm animals walking within 200 m of the focus, one in eight of them a cart's ox, and 100 cart teams
// as far around: the animals' and the carts' choice of their nearest 120 and 24, beside a plain loop that
// takes each view's place and distance into a list (and each team's), the same walk without the filters and
// the selection. The aim: the choice within 1.5× of the plain loop.
struct Herd {
  std::vector<ov_sim::view::BeastView> views;
  std::vector<ov_sim::systems::people::team::Team> teams;
  Herd() {
    for (std::uint32_t i = 0; i < 1000; ++i) {
      const double a = 2.3999631 * i, r = 200.0 * std::sqrt(i / 1000.0);
      ov_sim::view::BeastView v;
      v.id = i + 1;
      v.species = i % 8 == 0 ? ov_anim::animal_kinds::kCartOx : static_cast<std::uint8_t>(i % 4);
      v.pos_a = {r * std::cos(a), r * std::sin(a)};
      v.pos_b = {v.pos_a[0] + 3.0, v.pos_a[1] - 2.0};
      v.reach = 0.9;
      v.value = i % 50;
      views.push_back(v);
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
      const double a = 1.7 * i, r = 200.0 * std::sqrt(i / 100.0);
      teams.push_back(ov_sim::systems::people::team::Team::new_team(i, r * std::cos(a), r * std::sin(a), a, 0));
    }
  }
};

const Herd& herd() {
  static const Herd& h = *new Herd();
  return h;
}

void BM_ChooseAnimalsAndCarts(benchmark::State& state) {
  const Herd& h = herd();
  ov_app::animals::FarmInput farm;
  farm.views = h.views;
  farm.ticks = 70.0;
  ov_app::carts::CartInput carts;
  carts.teams = h.teams;
  std::vector<std::pair<double, std::uint32_t>> animals_near;
  std::vector<std::pair<double, std::size_t>> carts_near;
  for (auto _ : state) {
    farm.ticks += 1.0;
    ov_app::animals::choose_farm(animals_near, farm);
    ov_app::carts::choose_carts(carts_near, carts);
    benchmark::DoNotOptimize(animals_near.data());
    benchmark::DoNotOptimize(carts_near.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(h.views.size() + h.teams.size()));
}
BENCHMARK(BM_ChooseAnimalsAndCarts);

void BM_PlainViewLoop(benchmark::State& state) {
  const Herd& h = herd();
  double ticks = 70.0;
  std::vector<std::pair<double, std::uint32_t>> animals_near;
  std::vector<std::pair<double, std::size_t>> carts_near;
  for (auto _ : state) {
    ticks += 1.0;
    animals_near.clear();
    for (std::size_t i = 0; i < h.views.size(); ++i) {
      const std::array<double, 2> p = ov_app::animals::walk_position(h.views[i], ticks);
      animals_near.emplace_back(std::hypot(p[0], p[1]), static_cast<std::uint32_t>(i));
    }
    carts_near.clear();
    for (std::size_t i = 0; i < h.teams.size(); ++i) {
      carts_near.emplace_back(std::hypot(h.teams[i].pose.hitch.x, h.teams[i].pose.hitch.z), i);
    }
    benchmark::DoNotOptimize(animals_near.data());
    benchmark::DoNotOptimize(carts_near.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(h.views.size() + h.teams.size()));
}
BENCHMARK(BM_PlainViewLoop);

}  // namespace
