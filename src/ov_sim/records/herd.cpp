#include "ov_sim/records/herd.hpp"

#include "ov_base/fatal.hpp"

namespace ov_sim::systems::life {

namespace {

// clang-format off
// One row per kind, 0 to 14: sheep, cattle, goat, pig, ox, horse, dog, farm horse, hen, lamb, calf, kid,
// piglet, foal, chick. The get-up time is 2.2 s for cattle and oxen, 1 s for goats, 1.2 s for pigs, else 1 s.
constexpr BeastKind kKinds[] = {
    // young      radius health alarm shyM shyF shy_speed range height worth walk  trot run  wander get_up
    {9,           0.4,   25, 12, 9, 5.5, 1.275, 9,  0.72, 8,  0.75, 1.9, 4.6, 0.3,  30},
    {10,          0.65,  70,  8, 6, 3.6, 1.445, 12, 1.28, 30, 0.85, 2.0, 4.4, 0.35, 66},
    {11,          0.35,  22, 10, 7, 4.2, 1.36,  11, 0.7,  7,  0.8,  2.1, 4.8, 0.2,  30},
    {12,          0.42,  35,  6, 5, 2.8, 1.02,  5,  0.66, 10, 0.6,  1.6, 3.6, 0.4,  36},
    {kNoYoung,    0.75,  90,  5, 4, 2.5, 1.53,  12, 1.5,  45, 0.9,  1.8, 3.6, 0.3,  66},
    {kNoYoung,    0.7,   80,  6, 4, 2.5, 1.7,   12, 1.62, 60, 1.0,  2.6, 6.0, 0.05, 30},
    {kNoYoung,    0.3,   20,  0, 0, 0,   2.04,  30, 0.55, 6,  1.2,  3.0, 6.5, 0.3,  30},
    {13,          0.7,   80, 10, 6, 3.4, 1.7,   14, 1.48, 50, 1.0,  2.6, 6.0, 0.08, 30},
    {14,          0.18,   6,  5, 4, 2.2, 0.935, 4,  0.38, 2,  0.55, 1.4, 3.2, 0.05, 30},
    {kNoYoung,    0.29,  10, 10, 8, 4.8, 1.275, 9,  0.54, 3,  0.75, 1.9, 4.4, 0.45, 30},
    {kNoYoung,    0.48,  30,  8, 6, 3.6, 1.445, 12, 0.95, 12, 0.85, 2.1, 4.6, 0.5,  30},
    {kNoYoung,    0.27,   9, 10, 7, 4.2, 1.36,  11, 0.5,  3,  0.8,  2.1, 4.8, 0.4,  30},
    {kNoYoung,    0.19,   6,  6, 5, 2.6, 1.02,  5,  0.3,  3,  0.6,  1.7, 3.4, 0.55, 30},
    {kNoYoung,    0.53,  30, 10, 6, 3.4, 1.7,   14, 1.12, 20, 1.0,  2.6, 5.5, 0.35, 30},
    {kNoYoung,    0.08,   2,  4, 3, 1.8, 0.765, 3,  0.11, 1,  0.45, 1.2, 2.4, 0.2,  30},
};
// clang-format on
static_assert(std::size(kKinds) == kKindCount);

}  // namespace

const BeastKind& beast_kind(std::uint8_t kind) {
  if (kind >= kKindCount) ov_base::fatal("beast kind {} past the table", kind);
  return kKinds[kind];
}

double spread_of(std::uint8_t kind) { return 0.45 * beast_kind(kind).range; }

std::uint8_t HerdView::young_kind() const {
  const std::uint8_t young = beast_kind(kind()).young;
  return young == kNoYoung ? kind() : young;
}

bool operator==(const Beast& a, const Beast& b) {
  const bool same_path = a.path == b.path || (a.path && b.path && *a.path == *b.path);
  return same_path && a.lying_since == b.lying_since && a.slot == b.slot && a.from_x == b.from_x &&
         a.from_z == b.from_z && a.target_x == b.target_x && a.target_z == b.target_z &&
         a.phase_start == b.phase_start && a.speed == b.speed && a.heading == b.heading &&
         a.next_think == b.next_think && a.health == b.health && a.life_id == b.life_id && a.herd == b.herd &&
         a.seed == b.seed && a.path_step == b.path_step && a.penned == b.penned && a.state == b.state &&
         a.kind == b.kind && a.looks == b.looks;
}

}  // namespace ov_sim::systems::life
