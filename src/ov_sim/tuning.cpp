/*
 * Turns world options into tuning values and describes the tuning table field by field, so that
 * generic code can read it without naming members. Both descriptors and reads rest on byte offsets
 * into `Tuning`, which the two assertions below guard.
 */
#include "ov_sim/tuning.hpp"

#include "ov_sim/options.hpp"

#include <cstring>
#include <type_traits>
#include <vector>

namespace ov_sim {

static_assert(std::is_trivially_copyable_v<Tuning>, "the tuning table is copied byte for byte");
static_assert(std::is_standard_layout_v<Tuning>, "field descriptors use byte offsets");

// Each value is computed from a fixed base, not from the current one, so applying the same options
// twice changes nothing more. With `enemyHealth` at 150, foes get 90, wolves 112.5 and bears 450.
void Tuning::apply_options(const WorldOptions& options) {
  // Percentages are divided by 100 before the multiplication, so 100 % gives the default exactly.
  const double health = static_cast<double>(options.enemyHealth) / 100.0;
  const double damage = static_cast<double>(options.enemyDamage) / 100.0;
  mana_regen = 6.0 * (static_cast<double>(options.manaRegen) / 100.0);
  foe_health = 60.0 * health;
  foe_damage = 10.0 * damage;
  first_wave_delay = static_cast<double>(options.firstWaveDelay);
  wave_break = static_cast<double>(options.waveBreak);
  max_alive = options.maxAlive;
  revive_health = static_cast<double>(options.reviveHealth) / 100.0;
  bleed_out = static_cast<double>(options.bleedOut);
  wave_size_per_player = options.scaleWithPlayers ? 0.5 : 0.0;
  wolf_health = 75.0 * health;
  wolf_damage = 8.0 * damage;
  bear_health = 300.0 * health;
  bear_damage = 24.0 * damage;
  bear_damage_heavy = 30.0 * damage;
}

// Any kind but `kU32` is read as a double, so a descriptor's kind must match its member. Copying
// the bytes avoids reading through a wrongly typed pointer.
double TuningField::value_in(const Tuning& tuning) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&tuning) + offset;
  if (kind == TuningKind::kU32) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<double>(value);
  }
  double value = 0.0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

namespace {

// Expands the field list once per macro; `value` is ignored here, since only the layout matters.
// The reserve merely saves reallocations.
std::vector<TuningField> make_tuning_fields() {
  std::vector<TuningField> fields;
  fields.reserve(457);
  // offsetof on a standard-layout record: the static_assert above keeps it valid.
#define OV_TUNING_F64(group, position, name, value) \
  fields.push_back({group, position, 0, #name, TuningKind::kF64, offsetof(Tuning, name)});
#define OV_TUNING_U32(group, position, name, value) \
  fields.push_back({group, position, 0, #name, TuningKind::kU32, offsetof(Tuning, name)});
// Element 2 lies 16 bytes past the array's start. The 8-bit counter needs a count of at most 255,
// or the loop would never end.
#define OV_TUNING_F64_ARRAY(group, position, name, count, ...)                                       \
  for (std::uint8_t element = 0; element < (count); ++element) {                                     \
    fields.push_back({group, position, element, #name, TuningKind::kF64,                             \
                      offsetof(Tuning, name) + std::size_t{element} * sizeof(double)});              \
  }
#include "ov_sim/tuning_fields.inc"
#undef OV_TUNING_F64
#undef OV_TUNING_U32
#undef OV_TUNING_F64_ARRAY
  return fields;
}

}  // namespace

// Built on the first call and never changed afterwards, so the returned span stays valid.
std::span<const TuningField> tuning_fields() {
  static const std::vector<TuningField> fields = make_tuning_fields();
  return fields;
}

}  // namespace ov_sim
