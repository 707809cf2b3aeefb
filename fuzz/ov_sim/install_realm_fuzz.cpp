// Any realm file that decodes installs into a simulation without a crash, and without an allocation past the
// realm's own limits: the camps, caves, ways, boats and waters it builds are bounded by the decoded lists,
// and the explored grid by its 256 MiB limit. The game's options (its type and density) are taken from the
// realm's seed, so each realm is also installed as a waves game and at each density over the run.
#include "ov_realm/decode.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto realm = ov_realm::decode::decode_realm(std::span<const std::uint8_t>(data, size));
  if (!realm) return 0;
  auto shared = std::make_shared<const ov_realm::Realm>(std::move(*realm));
  ov_sim::install_realm(simulation_for(shared->header.seed).world, shared);
  return 0;
}
