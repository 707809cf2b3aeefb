/*
 * Turns walkers' positions into ground stamps, one step at a time. The map remembers where each
 * walker last left a mark; `step_trail` compares the new position with it and, once a full step
 * has been covered, moves the mark one step and pushes the stamps of the walker's kind. It is to
 * be called for a walker once a frame, with the context carrying the viewer, the frame number, the
 * map and the receiver of the stamps.
 */
#include "ov_app/trails.hpp"

#include "ov_base/fatal.hpp"

#include <cmath>

namespace ov_app::trails {

Trails::Trails() {
  // 1024 buckets filled to seven eighths: the room for the first trails of a game, allocated once here.
  walkers.max_load_factor(0.875f);
  // `rehash` takes buckets, not entries: 1024 × 0.875 = 896, which is `kTrailRoom`, so these
  // numbers must change together.
  walkers.rehash(1024);
}

void init_trails(ov_ecs::World& play_world) { play_world.init_resource<Trails>(); }

namespace {

// Metres between two marks. Kind 2 grows with size: size 2 gives 0.25 × 2 + 0.35 = 0.85. Any kind
// above 3 is fatal, even for a walker out of reach, because `step_trail` asks for the length
// first.
double step_length(std::uint32_t kind, float size) {
  switch (kind) {
    case 0:
      return 0.72;
    case 1:
      return 0.8;
    case 2:
      return 0.25 * static_cast<double>(size) + 0.35;
    case 3:
      return 0.25;
    default:
      ov_base::fatal("trail kind {} (0 to 3)", kind);
  }
}

}  // namespace

void step_trail(TrailContext& context, std::uint64_t key, double x, double z, std::uint32_t kind, float size) {
  const double length = step_length(kind, size);
  // Leaves the entry as it was, `last_seen` included, so a walker coming back is measured from its
  // old mark.
  if (std::hypot(x - context.viewer_x, z - context.viewer_z) > kTrailReach) return;
  auto& walkers = context.trails.walkers;
  auto it = walkers.find(key);
  if (it == walkers.end()) {
    if (walkers.size() >= kMostWalkers) return;
    // A new mark lies under the walker, so the distance below is 0 and the first sighting stamps
    // nothing.
    it = walkers.emplace(key, TrailEntry{x, z, context.frame, 0}).first;
  }
  TrailEntry& entry = it->second;
  entry.last_seen = context.frame;
  double dx = x - entry.x;
  double dz = z - entry.z;
  const double distance = std::hypot(dx, dz);
  if (distance > kTrailJump) {
    entry.x = x;
    entry.z = z;
    return;
  }
  // For sizes from 0 up the length is positive, so this also keeps a zero distance out of the
  // divisions.
  if (distance < length) return;
  dx /= distance;
  dz /= distance;
  // One step along the way, not to the walker: a walker two steps ahead catches up one step a frame.
  entry.x += length * dx;
  entry.z += length * dz;
  const std::uint8_t foot = entry.foot;
  entry.foot ^= 1;
  const double px = entry.x;
  const double pz = entry.z;
  const auto fx = static_cast<float>(dx);
  const auto fz = static_cast<float>(dz);
  // p + s × d⊥ with d⊥ = (d.z, −d.x).
  const auto stamp = [&](double along, double across, float width, float len, float strength) {
    // Going along +x, d⊥ is (0, -1): a positive `across` lowers z. Foot 0 passes -0.11 and so
    // lands at z + 0.11.
    context.push(TrailStamp{px + along * dx + across * dz, pz + along * dz - across * dx, width, len, fx, fz, strength});
  };
  const auto l = static_cast<double>(size);
  switch (kind) {
    case 0: {
      stamp(-length / 2.0, 0.0, 0.5f, 0.17f, 0.45f);
      const double side = foot == 0 ? 0.11 : -0.11;
      stamp(0.0, -side, 0.16f, 0.075f, 1.0f);
      break;
    }
    case 1:
      stamp(-0.4, 0.0, 0.55f, 0.26f, 0.4f);
      stamp(0.0, 0.17, 0.09f, 0.085f, 1.0f);
      stamp(0.0, -0.17, 0.09f, 0.085f, 1.0f);
      break;
    case 2: {
      const auto width = static_cast<float>(0.05 * l + 0.03);
      const auto len = static_cast<float>(0.04 * l + 0.03);
      stamp(0.0, 0.07 * l, width, len, 0.8f);
      stamp(0.0, -0.07 * l, width, len, 0.8f);
      break;
    }
    default:
      // The offset is the whole size to each side, so size 0.62 puts the marks 1.24 apart.
      stamp(0.0, l, 0.2f, 0.06f, 0.75f);
      stamp(0.0, -l, 0.2f, 0.06f, 0.75f);
      break;
  }
}

}  // namespace ov_app::trails
