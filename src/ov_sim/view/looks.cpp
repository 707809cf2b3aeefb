/*
 * Packs worn gear into one number: two bits from `tier_bits` for each tiered place, then three
 * from `charm_code` for each trinket place. The bit ranges do not overlap, so combining them with
 * OR loses nothing.
 */
#include "ov_sim/view/looks.hpp"

#include <iterator>

namespace ov_sim::view {

namespace {

namespace items = ov_rules::items;

// The charms in the order of their code 1 to 6, which is also their order in the item table.
constexpr items::ItemKind kFirstCharm = items::kRingVigour;
constexpr items::ItemKind kLastCharm = items::kSwiftfootBand;
static_assert(kLastCharm - kFirstCharm == 5 && items::kFrostCharm == kFirstCharm + 3,
              "the six charm codes follow the item table");

std::uint32_t tier_bits(items::ItemKind kind) {
  if (kind == items::kNoItem) return 0;
  return items::item_def(kind).tier & 3u;
}

std::uint32_t charm_code(items::ItemKind kind) {
  // Testing the range first keeps other kinds out of the subtraction; `kFrostCharm` gives 3 + 1 =
  // 4.
  if (kind < kFirstCharm || kind > kLastCharm) return 0;
  return static_cast<std::uint32_t>(kind - kFirstCharm) + 1;
}

}  // namespace

std::uint32_t gear_looks_code(std::span<const items::ItemKind, items::kWornPlaceCount> worn) {
  using P = items::WornPlace;
  // The order here fixes the bits: the sword is shifted by 0, the armour by 8.
  constexpr P kTiered[] = {P::Sword, P::Shield, P::Bow, P::Staff, P::Armour};
  std::uint32_t code = 0;
  for (std::uint32_t i = 0; i < std::size(kTiered); ++i) {
    code |= tier_bits(worn[static_cast<std::size_t>(kTiered[i])]) << (2 * i);
  }
  code |= charm_code(worn[static_cast<std::size_t>(P::Trinket1)]) << 10;
  code |= charm_code(worn[static_cast<std::size_t>(P::Trinket2)]) << 13;
  return code;
}

}  // namespace ov_sim::view
