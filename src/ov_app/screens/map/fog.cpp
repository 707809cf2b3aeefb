/*
 * Keeps a one-byte-a-cell copy of the explored grid and turns it into an RGBA picture on a job
 * lane, with `dirty` as the signal that a new picture is wanted. sync_fog and choose_fog_window
 * set it, request_fog clears it and starts a job on its own copy of the cells, collect_fog accepts
 * only the answer with that job's ticket, and take_fog_picture hands the result over once.
 * sync_fog has to run first, since a side of 0 makes the window choice and the request return
 * early.
 */
#include "ov_app/screens/map/fog.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ov_app::ui::screens::map::fog {

namespace {

constexpr std::string_view kLogTarget = "ov_app::ui::screens::map";

// Half of a wrapping 32-bit value read as signed, rounded towards minus infinity.
std::uint32_t half_down(std::uint32_t v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 1); }

// A float to a signed 64-bit whole number, saturating; NaN gives 0.
std::int64_t floor_to_i64(double v) {
  if (std::isnan(v)) return 0;
  return ov_base::saturating_cast<std::int64_t>(std::floor(v));
}

std::int32_t nearest_i32(double v) {
  if (std::isnan(v)) return 0;
  return ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(v));
}

// Overwrites each cell the bit grid covers with 0 or 1; cells past the end of a short bit grid
// keep their value. Cell 13 is bit 5 of byte 1.
void paint_from_bits(MapFog& fog, const Explored& explored) {
  const std::size_t cells = fog.cells.size();
  for (std::size_t k = 0; k < cells; ++k) {
    const std::size_t byte = k / 8;
    if (byte >= explored.bits.size()) break;
    fog.cells[k] = static_cast<std::uint8_t>((explored.bits[byte] >> (k % 8)) & 1u);
  }
}

}  // namespace

ov_platform::LaneMessage encode_fog_job(const FogJob& job) {
  ov_platform::wire::Writer out;
  out.write_u32(job.side);
  out.write_bytes(job.grid);
  out.write_u32(job.window.x0);
  out.write_u32(job.window.y0);
  out.write_u32(job.window.span);
  ov_platform::LaneMessage message;
  message.bytes = out.take();
  return message;
}

std::vector<std::uint8_t> encode_fog_picture(const FogPicture& picture) {
  ov_platform::wire::Writer out;
  out.write_bytes(picture);
  return out.take();
}

std::expected<FogPicture, std::string> decode_fog_picture(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint64_t n, in.read_len());
  OV_TRY(FogPicture picture, in.read_bytes(n));
  // The picture's size is not checked here; collect_fog does that.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return picture;
}

// The window's span must not be 0 here: request_fog has already replaced that value by the whole
// side.
FogPicture render_fog(const FogJob& job) {
  const std::uint64_t n = job.side;
  if (job.grid.size() < n * n) {
    ov_base::fatal("a fog grid of {} bytes for a side of {}", job.grid.size(), n);
  }
  FogPicture picture(kFogBytes, 0);
  const double d = static_cast<double>(job.window.span) / kFogPixels;
  // The window corner in picture pixels ties the noise to the grid, so the rim keeps its shape
  // when the window moves. At span 256, d is 0.25: pixel 0 of a window at column 32 hashes as
  // pixel 128 of a window at column 0.
  const std::int32_t bx = nearest_i32(job.window.x0 / d);
  const std::int32_t by = nearest_i32(job.window.y0 / d);
  const auto sn = static_cast<std::int64_t>(n);
  auto explored = [&](std::int64_t a, std::int64_t b) -> double {
    if (a < 0 || b < 0 || a >= sn || b >= sn) return 0.0;
    return job.grid[static_cast<std::size_t>(a + b * sn)] != 0 ? 1.0 : 0.0;
  };
  for (std::uint32_t i = 0; i < kFogPixels; ++i) {
    // Cell centres lie on whole numbers after the 0.5 shift. With d = 0.25 and y0 = 0, row 0 gives
    // y = -0.375, so cy = -1 and fy = 0.625: the blend reaches outside the grid, which counts as
    // unexplored.
    const double y = (i + 0.5) * d + job.window.y0 - 0.5;
    const std::int64_t cy = floor_to_i64(y);
    const double fy = y - static_cast<double>(cy);
    const std::uint32_t yy = static_cast<std::uint32_t>(by) + i;
    const std::uint32_t row_p = yy * 0x165667b1u;
    const std::uint32_t row_q = half_down(yy) * 0x165667b1u;
    std::uint8_t* out = picture.data() + std::size_t{i} * kFogPixels * 4;
    for (std::uint32_t j = 0; j < kFogPixels; ++j, out += 4) {
      const double x = (j + 0.5) * d + job.window.x0 - 0.5;
      const std::int64_t cx = floor_to_i64(x);
      const double fx = x - static_cast<double>(cx);
      const double e00 = explored(cx, cy), e10 = explored(cx + 1, cy);
      const double e01 = explored(cx, cy + 1), e11 = explored(cx + 1, cy + 1);
      // Bilinear blend of the four cells: with only e00 explored and fx = fy = 0.5, v is 0.25.
      const double v = e00 + (e10 - e00) * fx + (e01 - e00) * fy + (e00 - e10 - e01 + e11) * fx * fy;
      double f = 1.0;
      // The noise stays within 0.2 either way, so at v = 0 or 1 it could not change the pixel;
      // hashing is needed only along the border.
      if (v >= 1.0) {
        f = 0.0;
      } else if (v > 0.0) {
        const std::uint32_t xx = static_cast<std::uint32_t>(bx) + j;
        const std::uint32_t p = ov_base::fmix32((xx * 0x27d4eb2du) ^ row_p ^ 0x0f8d8101u);
        // Halving both coordinates gives 2 × 2 pixel blocks one value, a coarser and stronger
        // grain over the per-pixel one.
        const std::uint32_t q = ov_base::fmix32((half_down(xx) * 0x27d4eb2du) ^ row_q ^ 0x190c68d9u);
        const double noise = 0.1 * (p / 4294967296.0 - 0.5) + 0.3 * (q / 4294967296.0 - 0.5);
        f = std::clamp(1.0 - v + noise, 0.0, 1.0);
      }
      if (f < 0.62) {
        out[0] = 150;
        out[1] = 112;
        out[2] = 70;
      } else {
        const auto k = static_cast<std::uint8_t>(((5 * i + 7 * j) ^ (i * j)) % 8);
        out[0] = static_cast<std::uint8_t>(214 - k);
        out[1] = static_cast<std::uint8_t>(196 - k);
        out[2] = static_cast<std::uint8_t>(152 - k);
      }
      // Alpha climbs smoothly from 0 at f = 0.44 to 255 at f = 0.56, so brown is fully opaque from
      // there up to 0.62, where parchment takes over.
      const double t = std::clamp((f - 0.44) / 0.12, 0.0, 1.0);
      out[3] = static_cast<std::uint8_t>(std::clamp(ov_base::round_half_away(255.0 * t * t * (3.0 - 2.0 * t)), 0.0, 255.0));
    }
  }
  return picture;
}

void sync_fog(MapFog& fog, const Explored& explored) {
  if (explored.side > kMostFogSide) {
    if (!std::exchange(fog.warned_side, true)) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                   "an explored grid of {} cells a side is too large to show: the map stays fogged", explored.side);
    }
    if (fog.side != 0 || !fog.cells.empty()) {
      fog = MapFog{};
      // The reset cleared the flag; without this the warning would be logged again.
      fog.warned_side = true;
    }
    return;
  }
  const auto side = static_cast<std::uint32_t>(explored.side);
  const bool overflowed = !explored.recent.empty() && explored.recent.front() == explored.overflow;
  if (fog.side != side || explored.recent.size() < fog.seen) {
    fog.side = side;
    fog.cells.assign(std::size_t{side} * side, 0);
    fog.seen = 0;
    fog.window = {0, 0, side};
    fog.dirty = true;
    fog.shown.reset();
    paint_from_bits(fog, explored);
  } else if (overflowed && explored.recent.size() != fog.seen) {
    // More was revealed than the recent list keeps: the bit grid holds it all.
    paint_from_bits(fog, explored);
    fog.dirty = true;
  }
  for (std::size_t k = fog.seen; k < explored.recent.size(); ++k) {
    const std::uint32_t cell = explored.recent[k];
    // The bound also skips the default overflow marker, which is no cell index.
    if (cell < fog.cells.size()) fog.cells[cell] = 1;
  }
  if (explored.recent.size() > fog.seen) {
    fog.seen = explored.recent.size();
    fog.dirty = true;
  }
}

void choose_fog_window(MapFog& fog, const FogView& view) {
  const std::uint32_t n = fog.side;
  if (n == 0) return;
  const double c = view.extent / n;
  const double ax = (view.x0 - view.origin) / c, az = (view.z0 - view.origin) / c;
  const double bx = (view.x1 - view.origin) / c, bz = (view.z1 - view.origin) / c;
  // The view's corners may come in either order.
  const double lo_x = std::min(ax, bx), hi_x = std::max(ax, bx);
  const double lo_z = std::min(az, bz), hi_z = std::max(az, bz);
  FogWindow window{0, 0, n};
  if (n > kWindowCells && hi_x - lo_x < 153.6 && hi_z - lo_z < 153.6) {
    auto holds = [&](const FogWindow& w) {
      return w.span == kWindowCells && w.x0 <= lo_x && hi_x <= static_cast<double>(w.x0) + w.span && w.y0 <= lo_z &&
             hi_z <= static_cast<double>(w.y0) + w.span;
    };
    std::optional<FogWindow> kept;
    // A job in flight takes precedence over the shown picture, which its result will replace.
    // Keeping a window that still holds the view avoids a new picture at each small pan.
    if (fog.job) {
      if (holds(fog.job->window)) kept = fog.job->window;
    } else if (fog.shown && holds(*fog.shown)) {
      kept = *fog.shown;
    }
    if (kept) {
      window = *kept;
    } else {
      // Centres the window on the view, then snaps down: a view of 300 to 400 gives 222, then 192.
      // Snapping moves it by under 32 cells, less than the 51 spare on each side.
      auto corner = [&](double lo, double hi) {
        const double start = std::max(std::floor((lo + hi) * 0.5 - 128.0), 0.0);
        const double snapped = std::floor(start / kWindowStep) * kWindowStep;
        // The last corner need not be a multiple of 32: on a side of 300 it is 44.
        return static_cast<std::uint32_t>(std::min(snapped, static_cast<double>(n - kWindowCells)));
      };
      window = {corner(lo_x, hi_x), corner(lo_z, hi_z), kWindowCells};
    }
  }
  if (window != fog.window) {
    fog.window = window;
    fog.dirty = true;
  }
}

void collect_fog(MapFog& fog, FogLane& lane) {
  for (auto& [ticket, picture] : lane.collect(&render_fog)) {
    if (!fog.job || fog.job->ticket != ticket) continue;
    const FogWindow window = fog.job->window;
    // Forgetting the job before the size check lets request_fog start another after a bad answer.
    fog.job.reset();
    if (picture.size() != kFogBytes) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "a fog picture of {} bytes is not shown", picture.size());
      fog.dirty = true;
      continue;
    }
    fog.picture = MapFog::Finished{std::move(picture), window};
  }
}

std::optional<FogPicture> take_fog_picture(MapFog& fog) {
  if (!fog.picture) return std::nullopt;
  MapFog::Finished finished = std::move(*fog.picture);
  // A moved-from optional still holds a value, so without the reset a second call would return an
  // emptied picture.
  fog.picture.reset();
  fog.shown = finished.window;
  return std::move(finished.picture);
}

}  // namespace ov_app::ui::screens::map::fog
