// This file defines how a deed reaches the law: `witnesses_of`, the persons who see a player now, nearest
// first; and `report_deed`, which makes a seen deed known at once (fine, standing, regard, notice, the
// witness's cry, the bystanders, the victim household, a guard sent) or files a `CrimeReport` for later.
//
// Realm fields by the realm's names (docs/realm.md): a person's household role word is `kin`, its life class
// `age`, its second flag byte `day_order`; a household's home building is `value_a` and its number `value_b`;
// its second building and plot outline are read as the people systems read them (`fields::kept_building`,
// `value_d`, and `fields::plot`, `value_c`); a room's household number is `link`.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::law {

// Per crime kind: the fine base (gold), the loss of standing and regard, the regard kind and the situation of
// the witness's cry.
struct DeedCosts {
  double fine = 0.0;
  double loss = 0.0;
  std::uint8_t regard = 0;
  std::uint8_t cry = 0;
};
const DeedCosts& deed_costs(CrimeKind kind);

// The persons who see the player of `entry` now, within 32 m, nearest first, then by person index.
std::vector<std::uint32_t> witnesses_of(const LawStep& step, const PlayerEntry& entry);

// Reports `kind` done by `player` at `place` worth `value`. `witnesses` absent: they are looked for.
// `regard_done`: the caller has lowered the regard already; standing and regard are left alone.
void report_deed(LawStep& step, std::uint32_t player, CrimeKind kind, std::uint32_t place, double value,
                 std::optional<std::vector<std::uint32_t>> witnesses, bool regard_done);

}  // namespace ov_sim::systems::law
