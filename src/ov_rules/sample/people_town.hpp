// This file defines a realm of three settlements, which the sample world's people live in, for the people rules'
// day-plan tests and benchmarks: the town "Konungsheim" (an inn with a gathering place, a church, a smithy, a watch
// house and houses, with a market, benches and town spots), the village "Bakkeby" two kilometres east, and the hamlet
// "Fossheim" with a byre, huts and a herd that goes to pasture. A way network joins them (flagged between the town and
// the village) with open-country nodes beside it, and every place has a small walk graph. Persons of most roles live
// there: innkeepers, a priest, a smith, watchmen, guards, a merchant and a porter (the first circuit's traveller),
// craftsmen, farmers, goodwives, elders, children, herders and a fiddler.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>

namespace ov_rules::sample {

// The place indices of the test realm.
inline constexpr std::uint32_t kTown = 0;
inline constexpr std::uint32_t kVillage = 1;
inline constexpr std::uint32_t kHamlet = 2;

// Building numbers of the town.
inline constexpr std::int32_t kTownInn = 0;
inline constexpr std::int32_t kTownChurch = 1;
inline constexpr std::int32_t kTownSmithy = 2;
inline constexpr std::int32_t kTownWatchHouse = 3;

// The realm described above; the same record on every call.
std::shared_ptr<const ov_realm::Realm> town_realm();

}  // namespace ov_rules::sample
