/*
 * Turns one frame's burst requests into packed records in the particle state, which the recording
 * later uploads and empties. The kind table is replaced first, then the clocks move on, and only
 * then are bursts made, because their counts and lives come from the table and their end times
 * from the new clock. Ring slots and emit offsets run on from burst to burst, so the order of the
 * requests decides where their particles go.
 */
#include "ov_render/face/particles/hand_over.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/passes/particles/frame_particles.hpp"
#include "ov_render/passes/particles/particle_recording.hpp"
#include "ov_render/passes/particles/system.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ov_render::particles {

void hand_particles(FrameParticles& particles, const HandOver& handed) {
  if (!handed.record) return;
  const ParticlesRecord& record = *handed.record;
  particle_recording::ParticleState& state = particles.state;
  if (record.kinds_new) {
    particles.kinds.assign(record.kinds.begin(), record.kinds.end());
    particles.kinds_written = false;
  }
  // The two differ in lifetime: the recording sets step_time back to 0 when it uses it, while
  // clock keeps running and is what life_end is measured against.
  state.step_time += record.step;
  state.clock += record.step;
  state.wind = record.wind;
  const float fraction = std::clamp(handed.share, 0.25f, 1.0f);
  for (const BurstRequest& r : record.bursts) {
    if (r.kind >= particles.kinds.size()) continue;
    const Emitter& kind = particles.kinds[r.kind];
    std::uint32_t n = r.count;
    if (n == 0) {
      // With a base count of 8, an extra count of 12 and a strength of 0.5 this gives 14. A
      // negative sum becomes 0, and the burst is then left out below.
      n = ov_base::saturating_cast<std::uint32_t>(std::max(0.0, std::round(static_cast<double>(kind.count[0]) +
                                                                           static_cast<double>(r.strength) * kind.count[1])));
    }
    if (n > 0 && fraction < 1.0f) {
      // At a share of 0.25, 14 particles become 4 (3.5 rounded), and a single one stays one
      // instead of rounding to 0.
      n = std::max<std::uint32_t>(1, ov_base::saturating_cast<std::uint32_t>(std::round(static_cast<double>(fraction) * n)));
    }
    if (n == 0) continue;
    // The sum is taken in 64 bits so that a huge count cannot wrap past the limit. A burst that
    // does not fit is skipped whole and the loop goes on: with 8,000 emitted, 200 more are refused
    // but a later 192 still fit.
    if (state.bursts.size() >= kMaxBursts || static_cast<std::uint64_t>(state.emit_count) + n > kMaxEmitted) continue;
    // The ids are the kind, the first ring slot, the particle count and the number of particles
    // emitted before this burst in the frame.
    const Burst burst{.at = r.at,
                      .dir = r.dir,
                      .to = r.to,
                      .tint = r.tint,
                      .ids = {static_cast<std::uint32_t>(r.kind), particles.ring, n, state.emit_count}};
    particle_recording::Burst bytes;
    std::memcpy(bytes.data(), &burst, sizeof burst);
    state.bursts.push_back(bytes);
    // Slots wrap at the store's end: 100 particles from slot 32,700 leave the next burst at 32, so
    // new particles take over the oldest slots.
    particles.ring = (particles.ring + n) % kCapacity;
    state.emit_count += n;
    // Takes the longer of the kind's two life bounds plus 0.1 seconds of margin. The maximum keeps
    // a short-lived burst from pulling the end forward while older particles still live.
    state.life_end = std::max(state.life_end, state.clock + std::max(kind.life[0], kind.life[1]) + 0.1);
  }
}

}  // namespace ov_render::particles
