// Installing a realm into a new simulation: the generated large realm (3000 places, 20,000 persons) as it is,
// and the same realm with a world's worth of camps, caves, boats, waters and landmarks added. The plans'
// people view over the persons is most of the first; the second shows what the camps and the rest add.
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/install.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

ov_realm::Realm large() {
  return ov_realm::sample::large_realm({.places = 3000, .buildings_per_place = 2, .persons = 20000, .seed = 1});
}

// 600 camps, 200 caves of 40 way points each, 100 boats on 50 waters and 300 landmarks, over a 16 km realm.
ov_realm::Realm large_with_foes() {
  ov_realm::Realm realm = large();
  realm.header.half_extent = 8192;
  realm.level_grid = ov_realm::LevelGrid{};
  for (std::uint32_t i = 0; i < 600; ++i) {
    realm.camp_sites.push_back({.position = {i * 20.0, i * 7.0},
                                .size = static_cast<std::uint8_t>(i % 3),
                                .dwellers = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : i % 3)});
  }
  for (std::uint32_t i = 0; i < 200; ++i) {
    ov_realm::Cave cave{.camp_links = {{i * 3, i % 2 == 0}, {i * 3 + 1, true}}};
    for (std::uint32_t k = 0; k < 40; ++k) cave.tunnel.push_back({i + k * 2.0, -10.0, i * 3.0 + k, 2.5});
    realm.caves.push_back(std::move(cave));
  }
  for (std::uint32_t i = 0; i < 50; ++i) {
    realm.waters.push_back({.level = 1.0, .outline = {{i * 100.0, 0}, {i * 100.0 + 80, 0}, {i * 100.0 + 40, 60}}});
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    realm.landings.push_back(
        {.water = static_cast<std::int32_t>(i / 2), .spot = {i * 50.0, 0.5, 10.0}, .dir_x = 0.3, .dir_z = -0.9});
  }
  for (std::uint32_t i = 0; i < 300; ++i) realm.discovery_sites.push_back({.position = {i * 10.0, 0, i * 5.0}});
  return realm;
}

void install(benchmark::State& state, const std::shared_ptr<const ov_realm::Realm>& realm) {
  ov_sim::Simulation sim = ov_sim::new_simulation(ov_sim::OptionsRecord{});
  for (auto _ : state) {
    // Installing again replaces every resource, as the play feed does when the realm changes.
    ov_sim::install_realm(sim.world, realm);
    benchmark::ClobberMemory();
  }
}

void BM_InstallLargeRealm(benchmark::State& state) {
  static const auto realm = std::make_shared<const ov_realm::Realm>(large());
  install(state, realm);
}
BENCHMARK(BM_InstallLargeRealm)->Unit(benchmark::kMillisecond);

void BM_InstallLargeRealmWithFoes(benchmark::State& state) {
  static const auto realm = std::make_shared<const ov_realm::Realm>(large_with_foes());
  install(state, realm);
}
BENCHMARK(BM_InstallLargeRealmWithFoes)->Unit(benchmark::kMillisecond);

}  // namespace
