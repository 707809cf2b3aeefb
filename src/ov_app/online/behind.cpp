/*
 * An estimated offset between the host's tick time and the local clock decides which buffered
 * snapshots are shown. `push` updates that estimate first and the buffer second, and `sample`
 * reads both without changing them. The buffer stays in ascending tick order, which the search in
 * `sample` relies on.
 */
#include "ov_app/online/behind.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/view/client_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::online::behind {
namespace {

using ov_sim::view::EntityView;
using ov_sim::view::find_view;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

EntityView blend(const EntityView& earlier, const EntityView& later, double t) {
  EntityView out = later;
  double squared = 0.0;
  for (int i = 0; i < 3; ++i) squared += (later.pos[i] - earlier.pos[i]) * (later.pos[i] - earlier.pos[i]);
  // Squared distances are compared: 7 m gives 49 and jumps for any `t`, while exactly 6 m gives 36
  // and still slides.
  if (squared > kJumpSquared) return out;
  for (int i = 0; i < 3; ++i) {
    out.pos[i] = lerp(earlier.pos[i], later.pos[i], t);
    out.vel[i] = lerp(earlier.vel[i], later.vel[i], t);
  }
  // From 3.1 to −3.1 the difference of −6.2 wraps to about 0.083. The sum is not wrapped again, so
  // it can pass pi.
  out.heading = earlier.heading + ov_base::wrap_angle(later.heading - earlier.heading) * t;
  out.player_value = lerp(earlier.player_value, later.player_value, t);
  out.speed = lerp(earlier.speed, later.speed, t);
  const bool same_clip = earlier.state == later.state && earlier.foe_state == later.foe_state;
  // A clock that went back means the same state started over; blending it would play the animation
  // backwards.
  if (same_clip && later.act_time[0] >= earlier.act_time[0]) {
    out.act_time[0] = lerp(earlier.act_time[0], later.act_time[0], t);
  } else if (t < 0.5) {
    // Clock, value and both state bytes move together, so one state's clock is not paired with
    // another state. From 0.5 on, the later copy already in `out` stands.
    out.act_time = earlier.act_time;
    out.act_value = earlier.act_value;
    out.state = earlier.state;
    out.foe_state = earlier.foe_state;
  }
  return out;
}

}  // namespace

// With 30 ticks a second, 0.1 s of jitter gives 0.2 × 30 + 2 = 8 ticks.
double delay_ticks(double jitter) { return std::min(2.0 * jitter / ov_sim::kTickSeconds + 2.0, 10.0); }

double target_tick(const Behind& behind, double now) {
  return (now + behind.offset) / ov_sim::kTickSeconds - delay_ticks(behind.jitter);
}

void push(play::sim_host::SimHost& host, const ov_ecs::World& world, std::uint32_t tick) {
  if (!host.catch_up) return;
  Behind& behind = *host.catch_up;
  behind.applied = true;
  ov_sim::view::client_view(world, host.current);
  // This span points into `host.current`, so it is taken after the rebuild above.
  const std::span<const EntityView> current = host.current.entities;
  const EntityView* own = find_view(current, host.player);
  const std::uint32_t ridden = own ? own->partner : 0;

  const double sample = tick * ov_sim::kTickSeconds - host.online_clock;
  // A late snapshot gives a smaller sample. Tick 31 arriving at 1.1 s with offset 0 gives −0.0667,
  // moving the jitter to 0.0033 and the offset to −0.0013. The jitter comes first because it
  // measures against the offset before it moves.
  if (behind.offset_known && sample <= behind.offset) {
    behind.jitter += ((behind.offset - sample) - behind.jitter) * 0.05;
    behind.offset += (sample - behind.offset) * 0.02;
  } else {
    behind.offset = sample;
  }
  behind.offset_known = true;

  // An old or repeated tick still counted for the estimate above, but buffering it would break the
  // ascending order.
  if (!behind.buffer.empty() && behind.buffer.back().tick >= tick) return;
  std::vector<EntityView> list;
  if (behind.buffer.size() >= kBuffered) {
    list = std::move(behind.buffer.front().views);
    behind.buffer.pop_front();
  } else if (!behind.spare.empty()) {
    list = std::move(behind.spare.back());
    behind.spare.pop_back();
  }
  // A recycled list still holds its old views; clearing drops them and keeps the capacity.
  list.clear();
  for (const EntityView& view : current) {
    if (view.id == host.player || (ridden != 0 && view.id == ridden)) continue;
    list.push_back(view);
  }
  behind.buffer.push_back({std::move(list), tick});
}

void sample(const Behind& behind, double now, std::span<EntityView> views, std::uint32_t own_id,
            std::uint32_t ridden_id) {
  if (!behind.offset_known || behind.buffer.empty()) return;
  const double target = target_tick(behind, now);
  const BufferedSnapshot* earlier = &behind.buffer.back();
  const BufferedSnapshot* later = earlier;
  // For ticks 9 and 11 and a target of 10 the pair is 9 and 11. A target before the first tick
  // puts both pointers on the oldest, one past the last leaves both on the newest, and `t` stays
  // 0.
  for (std::size_t i = 0; i < behind.buffer.size(); ++i) {
    if (behind.buffer[i].tick > target) {
      later = &behind.buffer[i];
      earlier = i == 0 ? later : &behind.buffer[i - 1];
      break;
    }
  }
  double t = 0.0;
  if (earlier->tick < later->tick) {
    t = std::clamp((target - earlier->tick) / static_cast<double>(later->tick - earlier->tick), 0.0, 1.0);
  }
  for (EntityView& view : views) {
    if ((own_id != 0 && view.id == own_id) || (ridden_id != 0 && view.id == ridden_id)) continue;
    const EntityView* a = find_view(earlier->views, view.id);
    const EntityView* b = find_view(later->views, view.id);
    // A being found in one snapshot is shown from it unblended; one found in neither keeps the
    // view passed in.
    if (a && b) {
      view = blend(*a, *b, t);
    } else if (b) {
      view = *b;
    } else if (a) {
      view = *a;
    }
  }
}

void sample(play::sim_host::SimHost& host, double now, std::vector<EntityView>& views, std::uint32_t own_id,
            std::uint32_t ridden_id) {
  if (host.catch_up) sample(*host.catch_up, now, std::span<EntityView>(views), own_id, ridden_id);
}

}  // namespace ov_app::online::behind
