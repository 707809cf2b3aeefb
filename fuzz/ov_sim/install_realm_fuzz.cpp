// Any realm file that decodes installs into a simulation without a crash, and without an allocation past the
// realm's own limits: the camps, caves, ways, boats and waters it builds are bounded by the decoded lists,
// and the explored grid by its 256 MiB limit. The game's options (its type and density) are taken from the
// realm's seed, so each realm is also installed as a waves game and at each density over the run.
//
// The nearest respawn place is then asked for at points the input decides (the realm's own landmarks and
// place centres) and at points no realm should have (not-a-number, infinities, the largest doubles), with
// every landmark found and every place discovered, and an index past each list, so that every candidate and
// every skip is walked.
#include "ov_realm/decode.hpp"
#include "ov_realm/respawn.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/options.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace {

constexpr std::size_t kGames = 6;  // two game types by three densities

// One simulation per game, built once: installing again replaces everything a former input installed.
ov_sim::Simulation& simulation_for(std::uint32_t seed) {
  static std::array<std::unique_ptr<ov_sim::Simulation>, kGames> games = [] {
    std::array<std::unique_ptr<ov_sim::Simulation>, kGames> built;
    for (std::size_t i = 0; i < kGames; ++i) {
      ov_sim::WorldOptions options;
      options.type = i < 3 ? ov_sim::GameType::Exploration : ov_sim::GameType::Waves;
      options.density = static_cast<ov_rules::options::Density>(i % 3);
      built[i] = std::make_unique<ov_sim::Simulation>(
          ov_sim::new_simulation(ov_sim::OptionsRecord{.seed = static_cast<std::uint32_t>(i), .options = options}));
    }
    return built;
  }();
  return *games[seed % kGames];
}

// Caps on the lists walked per input, so that one large realm does not take the run's time: the query is a
// walk over every found and discovered index, and it is asked once per point.
constexpr std::size_t kMostIndices = 256;
constexpr std::size_t kMostRealmPoints = 32;

void ask_respawn_places(const ov_realm::Realm& realm) {
  std::vector<std::uint32_t> found;
  const std::size_t landmarks = std::min(realm.discovery_sites.size(), kMostIndices);
  for (std::size_t i = 0; i <= landmarks; ++i) found.push_back(static_cast<std::uint32_t>(i));
  std::set<std::uint32_t> discovered;
  const std::size_t places = std::min(realm.places.size(), kMostIndices);
  for (std::size_t i = 0; i <= places; ++i) discovered.insert(static_cast<std::uint32_t>(i));
  discovered.insert(std::numeric_limits<std::uint32_t>::max());

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kMax = std::numeric_limits<double>::max();
  std::vector<ov_realm::Point> points = {{0.0, 0.0}, {kNaN, 0.0}, {0.0, kNaN}, {kInf, -kInf}, {kMax, -kMax}};
  for (std::size_t i = 0; i < std::min(realm.discovery_sites.size(), kMostRealmPoints); ++i) {
    points.push_back({realm.discovery_sites[i].position.x, realm.discovery_sites[i].position.z});
  }
  for (std::size_t i = 0; i < std::min(realm.places.size(), kMostRealmPoints); ++i) {
    points.push_back(realm.places[i].centre);
  }
  for (const ov_realm::Point& p : points) {
    (void)ov_realm::nearest_respawn_place(&realm, found, discovered, p.x, p.z);
  }
  (void)ov_realm::nearest_respawn_place(nullptr, found, discovered, 0.0, 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto realm = ov_realm::decode::decode_realm(std::span<const std::uint8_t>(data, size));
  if (!realm) return 0;
  auto shared = std::make_shared<const ov_realm::Realm>(std::move(*realm));
  ov_sim::install_realm(simulation_for(shared->header.seed).world, shared);
  ask_respawn_places(*shared);
  return 0;
}
