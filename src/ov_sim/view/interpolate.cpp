#include "ov_sim/view/interpolate.hpp"

#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/systems/combat/blows.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::view {

namespace {

// `previous` + (`current` − `previous`) × `alpha`: exact at alpha 0.
double blend_linear(double previous, double current, double alpha) { return previous + (current - previous) * alpha; }

// current × alpha + previous × (1 − alpha), the form positions are blended in.
double blend_position(double previous, double current, double alpha) {
  return current * alpha + previous * (1.0 - alpha);
}

// The turn from `previous` to `current` brought into (−π, π], bit for bit as `ov_base::wrap_angle`
// gives it. Between two frames a being turns little, and the remainder of a value already within [0, 2π) is
// the value itself, so the usual turn skips the division that costs most of a blend.
double shortest_turn(double previous, double current) {
  const double turn = current - previous;
  const double shifted = turn + ov_base::kPi;
  if (!(shifted >= 0.0 && shifted < 2.0 * ov_base::kPi)) return ov_base::wrap_angle(turn);
  const double wrapped = shifted - ov_base::kPi;
  return wrapped <= -ov_base::kPi ? wrapped + 2.0 * ov_base::kPi : wrapped;
}

// The heading turned from `previous` toward `current` the shorter way round. The result is left unwrapped:
// a turn across ±π ends a multiple of 2π away from `current`, which draws the same.
double blend_heading(double previous, double current, double alpha) {
  return previous + shortest_turn(previous, current) * alpha;
}

// Blends `out` (a copy of `current`) from `previous`, unless the being jumped.
void blend_entity_view(const EntityView& previous, const EntityView& current, double alpha, EntityView& out) {
  const double dx = current.pos[0] - previous.pos[0];
  const double dy = current.pos[1] - previous.pos[1];
  const double dz = current.pos[2] - previous.pos[2];
  // Written as "not below" so that a NaN distance also leaves the current record.
  if (!(dx * dx + dy * dy + dz * dz < kJumpDistanceSquared)) return;
  for (std::size_t i = 0; i < 3; ++i) out.pos[i] = blend_position(previous.pos[i], current.pos[i], alpha);
  out.heading = blend_heading(previous.heading, current.heading, alpha);
  out.player_value = blend_linear(previous.player_value, current.player_value, alpha);
  // A new state restarts its clock, and a clock that ran backwards restarted too: blending either would
  // show a time the being never had.
  const bool same_state = previous.state == current.state && previous.foe_state == current.foe_state;
  if (same_state && current.act_time[0] >= previous.act_time[0]) {
    out.act_time[0] = blend_linear(previous.act_time[0], current.act_time[0], alpha);
  }
}

// The stroke phase moved from `previous` toward `current` the shorter way round the cycle, in
// [0, kStrokeCycle).
double blend_stroke_phase(double previous, double current, double alpha) {
  double step = std::fmod(current - previous, kStrokeCycle);
  if (step < 0.0) step += kStrokeCycle;
  if (step > kStrokeCycle / 2.0) step -= kStrokeCycle;
  double phase = std::fmod(previous + step * alpha, kStrokeCycle);
  if (phase < 0.0) phase += kStrokeCycle;
  // A remainder a hair below zero rounds up to the full cycle when the cycle is added back; that is the
  // start of the next stroke.
  if (phase >= kStrokeCycle) phase = 0.0;
  return phase;
}

void blend_boat(const BoatView& previous, const BoatView& current, double alpha, BoatView& out) {
  for (std::size_t i = 0; i < 3; ++i) out.pos[i] = blend_position(previous.pos[i], current.pos[i], alpha);
  out.heading = blend_heading(previous.heading, current.heading, alpha);
  out.pitch = blend_linear(previous.pitch, current.pitch, alpha);
  out.roll = blend_linear(previous.roll, current.roll, alpha);
  out.phase = blend_stroke_phase(previous.phase, current.phase, alpha);
}

// The record of `id` in a list in ascending id order, or null.
const EntityView* find_sorted_view(std::span<const EntityView> views, std::uint32_t id) {
  const auto at = std::lower_bound(views.begin(), views.end(), id,
                                   [](const EntityView& v, std::uint32_t key) { return v.id < key; });
  return at != views.end() && at->id == id ? &*at : nullptr;
}

// Blends the record of `id` into `displayed`; whether `displayed` changed.
bool merge_own_view(std::span<const EntityView> previous, std::span<const EntityView> current, double alpha,
                    std::uint32_t id, std::vector<EntityView>& displayed) {
  const EntityView* now = find_sorted_view(current, id);
  if (now == nullptr) return false;
  EntityView blended = *now;
  if (const EntityView* before = find_sorted_view(previous, id)) blend_entity_view(*before, *now, alpha, blended);
  const auto at = std::lower_bound(displayed.begin(), displayed.end(), id,
                                   [](const EntityView& v, std::uint32_t key) { return v.id < key; });
  if (at != displayed.end() && at->id == id) {
    if (*at == blended) return false;
    *at = blended;
    return true;
  }
  displayed.insert(at, blended);
  return true;
}

}  // namespace

void interpolate_views(std::span<const EntityView> previous, std::span<const EntityView> current, double alpha,
                       std::vector<EntityView>& out) {
  // Every record starts as the current one, copied in one block (cheaper than one by one), and the matched
  // ones are then blended in place.
  out.assign(current.begin(), current.end());
  // Both lists ascend by id, so one forward walk of `previous` finds every match; a previous record whose id
  // is above the current one waits for a later current record.
  std::size_t p = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const EntityView& now = current[i];
    while (p < previous.size() && previous[p].id < now.id) ++p;
    if (p < previous.size() && previous[p].id == now.id) blend_entity_view(previous[p], now, alpha, out[i]);
  }
}

void interpolate_boat_views(std::span<const BoatView> previous, std::span<const BoatView> current, double alpha,
                            std::vector<BoatView>& out) {
  out.clear();
  for (const BoatView& now : current) {
    BoatView& shown = out.emplace_back(now);
    const std::uint32_t k = now.index;
    if (k < previous.size() && previous[k].index == k) blend_boat(previous[k], now, alpha, shown);
  }
}

bool apply_own_records(std::span<const EntityView> previous, std::span<const EntityView> current, double alpha,
                       std::uint32_t own_id, std::uint32_t mount_id, std::vector<EntityView>& displayed) {
  bool changed = false;
  if (own_id != 0) changed |= merge_own_view(previous, current, alpha, own_id, displayed);
  if (mount_id != 0 && mount_id != own_id) changed |= merge_own_view(previous, current, alpha, mount_id, displayed);
  return changed;
}

}  // namespace ov_sim::view
