/*
 * Turns bodies, boats and splashes into wake sources for a water surface, and prepares the square
 * window of ground and water those wakes live in. Sources are gathered in world coordinates in
 * double precision by appending to the caller's list; only the selection step cuts them to the
 * nearest few and makes them relative to the window's origin in float. The window's origin
 * therefore has to be settled before splats are chosen or ground is sampled for it. Between calls
 * nothing is kept here but a scratch list for each thread: splash ages, the step accumulator and
 * the window's place belong to the caller.
 */
#include "ov_app/wakes.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <unordered_map>

namespace ov_app::wakes {
namespace {

constexpr float kTwoPiF = 6.28318530717958647692f;
constexpr std::uint8_t kHorseKind = 3;

// A ramp from 0 to 1 with a level start and end: 0.25 gives 0.15625, 0.5 gives 0.5. Callers write
// it as smooth((speed - start) / width), so the effect is nil up to start and full from start +
// width on.
float smooth(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3.0f - 2.0f * v);
}

// Rounds down where plain division would round towards zero: -1 and -64 give -1, -65 gives -2.
// Adding 1 before negating keeps the smallest 64-bit value from overflowing.
std::int64_t floor_div64(std::int64_t a) { return a >= 0 ? a / 64 : -((-(a + 1)) / 64) - 1; }

}  // namespace

void body_wake(const ov_sim::view::EntityView& view, double time, std::vector<WakeSource>& out) {
  const double depth = view.footing_value;
  // Written as a negated comparison so that a NaN depth is turned away as well.
  if (!(depth >= 0.03)) return;
  bool horse = false;
  // Of entities with a partner only a horse that is not itself aboard something leaves a wake, so
  // a horse and its partner do not both press the water.
  if (view.partner != 0) {
    if (view.kind != kHorseKind || view.aboard != 0) return;
    horse = true;
  } else {
    if (view.aboard != 0) return;
    horse = view.kind == kHorseKind;
  }
  const float vx = static_cast<float>(view.vel[0]);
  const float vz = static_cast<float>(view.vel[2]);
  const float speed = std::sqrt(vx * vx + vz * vz);
  const float r = static_cast<float>(std::max(view.radius, 0.3));
  const float t = static_cast<float>(time);
  // This state gets one broad source instead of legs. The squared sine swells the press between
  // 0.75 and 1.25 of its middle value, twice in each turn of the sine. Foam comes in two ramps, a
  // faint one from speed 0.2 and a strong one from 1.2, and reaches 0.75 at speed 3.
  if (view.footing_b2 != 0) {
    const float bob = std::sin(kTwoPiF * 0.8f * t);
    const float w = 0.75f + 0.5f * bob * bob;
    out.push_back({.x = view.pos[0],
                   .z = view.pos[2],
                   .vel = {vx, vz},
                   .radius = 1.6f * r,
                   .press = 0.045f * w,
                   .drag = 3.0f,
                   .foam = 0.15f * smooth((speed - 0.2f) / 0.6f) + 0.6f * smooth((speed - 1.2f) / 1.8f)});
    return;
  }
  struct Leg {
    float offset, phase;
  };
  // The two sources sit ahead of and behind the horse's centre. Their phases are a quarter turn
  // apart, and since the sine is squared below, one presses hardest just when the other presses
  // least.
  static constexpr std::array<Leg, 2> kHorseLegs{{{0.75f, 0.0f}, {-0.75f, kTwoPiF / 4.0f}}};
  static constexpr std::array<Leg, 1> kOneLeg{{{0.0f, 0.0f}}};
  const std::span<const Leg> legs = horse ? std::span<const Leg>(kHorseLegs) : std::span<const Leg>(kOneLeg);
  // At a speed of 0.1 or less the direction is zero: this avoids dividing by nothing, and both
  // horse sources then fall on the body's own position.
  const std::array<float, 2> dir = speed * speed > 0.01f ? std::array<float, 2>{vx / speed, vz / speed}
                                                         : std::array<float, 2>{0.0f, 0.0f};
  // Press and drag grow with depth up to 0.6, so a depth of 0.3 gives half. Foam uses the same
  // share but never less than 0.3, so that wading in the shallows still shows.
  const float d = static_cast<float>(std::min(depth / 0.6, 1.0));
  const float dmin = std::max(d, 0.3f);
  // At rest only the constant 0.25 of the press is left; from speed 0.4 on, base is 0.75 and the
  // press swings between 0.55 and 1.0 of k * d with the steps.
  const float base = 0.75f * smooth((speed - 0.05f) / 0.35f);
  // The stepping quickens with speed: at speed 2 the sine turns 1.3 times a second, which makes
  // 2.6 presses because it is squared.
  const float g = kTwoPiF * t * (0.6f + 0.35f * speed);
  const float gait = horse ? 1.6f * smooth((speed - 1.0f) / 2.5f) : smooth((speed - 0.7f) / 2.8f);
  const float k = horse ? 0.06f : 0.04f;
  for (const Leg& leg : legs) {
    const float s = std::sin(leg.phase + g);
    out.push_back({.x = view.pos[0] + static_cast<double>(leg.offset * dir[0]),
                   .z = view.pos[2] + static_cast<double>(leg.offset * dir[1]),
                   .vel = {vx, vz},
                   .radius = horse ? 0.55f : r,
                   .press = (0.25f + (0.4f + 0.6f * s * s) * base) * k * d,
                   .drag = 2.5f * d,
                   .foam = (0.5f + 0.8f * s * s) * gait * dmin});
  }
}

void boat_wake(const BoatWakeInput& boat, std::vector<WakeSource>& out) {
  const float vx = static_cast<float>(boat.velocity[0]);
  const float vz = static_cast<float>(boat.velocity[2]);
  const float speed = std::sqrt(vx * vx + vz * vz);
  const float strength = 1.2f * smooth((speed - 0.8f) / 2.2f);
  const float radius = static_cast<float>(0.55 * boat.width);
  const double reach = 0.35 * boat.length;
  // Places a source on the boat's long axis. The forward vector has two entries, x and z, so its
  // second one goes with the position's third.
  const auto hull = [&](double along, float foam) {
    out.push_back({.x = boat.position[0] + along * boat.forward[0],
                   .z = boat.position[2] + along * boat.forward[1],
                   .vel = {vx, vz},
                   .radius = radius,
                   .press = 0.06f,
                   .drag = 3.0f,
                   .foam = foam});
  };
  // The hull is three discs in a row, at 0.35 of the length ahead, the middle and the same
  // distance behind. Only the front one foams, from speed 0.8 and fully at 3.
  hull(reach, strength);
  hull(0.0, 0.0f);
  hull(-reach, 0.0f);
  for (const Oar& oar : boat.oars) {
    if (oar.present != 1) continue;
    // An oar's wake follows the blade's own velocity, not the boat's, so rowing stirs up foam even
    // while the hull is still slow.
    const float bx = static_cast<float>(oar.velocity[0]);
    const float bz = static_cast<float>(oar.velocity[2]);
    const float blade = std::sqrt(bx * bx + bz * bz);
    out.push_back({.x = oar.position[0],
                   .z = oar.position[2],
                   .vel = {bx, bz},
                   .radius = 0.22f,
                   .press = 0.04f,
                   .drag = 12.0f,
                   .foam = 2.0f * smooth((blade - 0.5f) / 1.5f)});
  }
}

void age_splashes(std::vector<Splash>& splashes, double dt) {
  // A zero, negative or NaN step leaves the list untouched.
  if (!(dt > 0.0)) return;
  for (Splash& s : splashes) s.age += dt;
  // The negated comparison also removes a splash whose age is NaN.
  std::erase_if(splashes, [](const Splash& s) { return !(s.age < kSplashLife); });
}

WakeSource splash_source(const Splash& splash) {
  const auto s = static_cast<float>(std::clamp(splash.strength, 0.0, 1.0));
  // The fade falls in a straight line to zero at age 0.5 and is not clamped, so this slope and
  // kSplashLife must be changed together. A splash of strength 1 at age 0.25 has radius 0.7, press
  // 0.2 and foam 0.6.
  const auto fade = static_cast<float>(1.0 - 2.0 * splash.age);
  return {.x = splash.at[0],
          .z = splash.at[2],
          .vel = {},
          .radius = 0.4f * s + 0.3f,
          .press = 0.4f * s * fade,
          .drag = 0.0f,
          .foam = 1.2f * s * fade};
}

// Splits frame time into fixed steps and carries the remainder over. With time worth 2.8 steps, 2
// are run and 0.8 is kept; with 6.2, 4 are run and the rest is dropped, so that one long frame
// does not leave a backlog for the next ones. Exactly 4 whole steps still keep their fraction.
WakeSteps wake_steps(double accumulator, double dt) {
  const double n = std::clamp(std::floor((accumulator + dt) / kWakeStep), 0.0, 4294967295.0);
  WakeSteps steps;
  steps.count = static_cast<std::uint32_t>(std::min(n, 4.0));
  steps.accumulator = n > 4.0 ? 0.0 : accumulator + dt - steps.count * kWakeStep;
  return steps;
}

// Returns how many entries of out were written; those after them keep their old contents.
std::size_t nearest_splats(std::span<const WakeSource> sources, const Window& window, std::array<double, 2> focus,
                           std::array<Splat, kMostSplats>& out) {
  // A square distance is never below zero, so its bits order as the distance does; one made of a NaN focus
  // goes last, as +inf.
  struct Keyed {
    std::uint64_t key;
    std::uint64_t index;
  };
  constexpr std::uint64_t kLast = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
  // Kept for each thread so that its memory is reused from call to call without being shared.
  static thread_local std::vector<Keyed> keyed;
  keyed.resize(sources.size());
  const double ox = static_cast<double>(window.ox), oz = static_cast<double>(window.oz);
  const double w = window.size;
  // Every source is keyed into the next place and kept by counting it only when its disc reaches into the
  // window: no branch on the window, which is most of this loop's cost when it guesses wrong.
  std::size_t inside = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const WakeSource& s = sources[k];
    const double r = s.radius;
    const double rx = s.x - ox, rz = s.z - oz;
    // A disc that merely touches the window's edge is left out, and a NaN position or radius fails
    // the comparisons. The single & evaluates all five without branching.
    const bool in = (r > 0.0) & (rx > -r) & (rz > -r) & (rx < r + w) & (rz < r + w);
    const double dx = s.x - focus[0], dz = s.z - focus[1];
    const double d2 = dx * dx + dz * dz;
    keyed[inside] = {std::isnan(d2) ? kLast : std::bit_cast<std::uint64_t>(d2), k};
    inside += static_cast<std::size_t>(in);
  }
  // Nearest first, ties in gathering order. The choice and the sort compare keys alone (one branch a
  // comparison, not three); the gathering order is then restored where it can matter: among equal keys
  // inside the 64, and, when the 64th key has equals left outside, by choosing among all in full order.
  const auto by_key = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
  const auto in_full_order = [](const Keyed& a, const Keyed& b) {
    return a.key < b.key || (a.key == b.key && a.index < b.index);
  };
  const std::size_t n = std::min(inside, kMostSplats);
  const auto first = keyed.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(n);
  const auto end = first + static_cast<std::ptrdiff_t>(inside);
  // After this choice nothing from last on has a smaller key than the cut, so looking for an equal
  // key there is enough to tell whether a tie was split arbitrarily.
  if (n < inside) {
    std::nth_element(first, last - 1, end, by_key);
    const std::uint64_t cut = (last - 1)->key;
    if (std::any_of(last, end, [cut](const Keyed& e) { return e.key == cut; })) {
      std::nth_element(first, last - 1, end, in_full_order);
    }
  }
  std::sort(first, last, by_key);
  for (auto run = first; run != last;) {
    auto run_end = run + 1;
    while (run_end != last && run_end->key == run->key) ++run_end;
    if (run_end - run > 1) std::sort(run, run_end, [](const Keyed& a, const Keyed& b) { return a.index < b.index; });
    run = run_end;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const WakeSource& s = sources[keyed[k].index];
    // The origin is taken off in double before narrowing, which keeps positions exact enough far
    // from the world's origin.
    out[k] = {.pos = {static_cast<float>(s.x - ox), static_cast<float>(s.z - oz)},
              .radius = s.radius,
              .press = s.press,
              .vel = s.vel,
              .drag = s.drag,
              .foam = s.foam};
  }
  return n;
}

std::array<std::int64_t, 2> place_window(std::optional<std::array<std::int64_t, 2>> current, double fx, double fz,
                                         float size) {
  const double w = size;
  const double half = 0.5 * w;
  if (current) {
    const double cx = static_cast<double>((*current)[0]) + half;
    const double cz = static_cast<double>((*current)[1]) + half;
    // The window stays while the focus is within a quarter of its size from the centre on both
    // axes. With size 128 and origin 0, a focus at 95 keeps it, while one at 96 moves the origin
    // to 32.
    if (std::abs(fx - cx) < 0.25 * w && std::abs(fz - cz) < 0.25 * w) return *current;
  }
  // Snapping down to eighths of the size leaves the focus at most an eighth past the new centre,
  // well within the quarter above, so the window does not move back and forth at the threshold.
  const double step = 0.125 * w;
  return {ov_base::saturating_cast<std::int64_t>(std::floor((fx - half) / step) * step),
          ov_base::saturating_cast<std::int64_t>(std::floor((fz - half) / step) * step)};
}

// Tells which chunks under the window have grids, one bit each, x running fastest. The far edge
// counts: origin 0 and size 128 cover chunks 0 to 2 on each axis, nine bits. A bit's meaning
// depends on the origin, so masks compare only for the same window; chunks past the 64th are not
// asked for.
std::uint64_t chunk_mask(std::int64_t ox, std::int64_t oz, float size, const GridsOf& grids) {
  const std::int64_t wi = ov_base::saturating_cast<std::int64_t>(size);
  std::uint64_t mask = 0;
  std::uint32_t k = 0;
  for (std::int64_t j = floor_div64(oz); j <= floor_div64(oz + wi) && k < 64; ++j) {
    for (std::int64_t i = floor_div64(ox); i <= floor_div64(ox + wi) && k < 64; ++i, ++k) {
      const auto ci = ov_base::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
      const auto cj = ov_base::clamp<std::int64_t>(j, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
      if (grids(static_cast<std::int32_t>(ci), static_cast<std::int32_t>(cj))) mask |= std::uint64_t{1} << k;
    }
  }
  return mask;
}

std::vector<GroundSample> window_ground(std::int64_t ox, std::int64_t oz, std::uint32_t n, const GridsOf& grids) {
  struct CellHash {
    std::size_t operator()(std::int64_t key) const { return std::hash<std::int64_t>{}(key); }
  };
  std::unordered_map<std::int64_t, std::optional<ChunkGrids>, CellHash> cache;
  const std::size_t side = n;
  std::vector<GroundSample> grid(side * side);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t r = 0; r < side; ++r) {
    const std::int64_t z = oz + static_cast<std::int64_t>(r);
    const std::int64_t j = floor_div64(z);
    for (std::size_t c = 0; c < side; ++c) {
      const std::int64_t x = ox + static_cast<std::int64_t>(c);
      const std::int64_t i = floor_div64(x);
      // Packs both chunk indices into one key. A chunk without grids is cached too, so grids is
      // called once for each chunk and not for each sample.
      const std::int64_t key = (i << 32) ^ (j & 0xFFFFFFFF);
      auto found = cache.find(key);
      if (found == cache.end()) {
        found = cache.emplace(key, grids(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j))).first;
      }
      GroundSample& s = grid[r * side + c];
      if (!found->second) {
        s = {kNoGround, kNoWater};
        continue;
      }
      // Rows of a chunk's grid are 65 samples long although chunks are 64 apart, hence the two
      // factors. For x = -1 and z = 70 the chunk is (-1, 1), the local place (63, 6) and the index
      // 453.
      const std::size_t k = static_cast<std::size_t>(x - 64 * i) + 65 * static_cast<std::size_t>(z - 64 * j);
      s = {found->second->heights[k], found->second->water[k]};
      if (!(s.water == s.water)) s.water = nan;
    }
  }
  std::vector<float> copy(grid.size());
  // Water is spread into NaN cells from their highest known neighbour, one cell a pass. Reading
  // from the copy is what limits it: in place, a value would run on along the scan. With water up
  // to column 5, columns 6 to 8 are filled and column 9 is not.
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t k = 0; k < grid.size(); ++k) copy[k] = grid[k].water;
    for (std::size_t r = 0; r < side; ++r) {
      for (std::size_t c = 0; c < side; ++c) {
        GroundSample& s = grid[r * side + c];
        // Cells whose ground is above 1000 or NaN are not filled.
        if (!std::isnan(copy[r * side + c]) || !(s.ground <= 1000.0f)) continue;
        float best = nan;
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            const auto rr = static_cast<std::ptrdiff_t>(r) + dr, cc = static_cast<std::ptrdiff_t>(c) + dc;
            if (rr < 0 || cc < 0 || rr >= static_cast<std::ptrdiff_t>(side) || cc >= static_cast<std::ptrdiff_t>(side)) {
              continue;
            }
            const float v = copy[static_cast<std::size_t>(rr) * side + static_cast<std::size_t>(cc)];
            if (!std::isnan(v) && (std::isnan(best) || v > best)) best = v;
          }
        }
        s.water = best;
      }
    }
  }
  for (GroundSample& s : grid) {
    // Whatever the three passes did not reach counts as having no water.
    if (std::isnan(s.water)) s.water = kNoWater;
  }
  return grid;
}

}  // namespace ov_app::wakes
