/*
 * Collects one frame's figures and view-model pieces and turns them into batched instance records
 * with draw ranges. The order of calls matters: `clear_figures` first, then the push functions,
 * which append to one shared palette and hand out indices into it, then `plan_figures` once. That
 * last step culls, chooses detail levels, pairs each figure with its own record of the frame
 * before, and writes `draws`, `gpu_now` and `gpu_before`. `bone_matrix` reads a pushed figure's
 * pose back from the same palette, so it is good only until the next clear.
 */
#include "ov_render/figures_frame.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/view_planes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_render::figures {

namespace {

float length3(const Row& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Row i is (x axis[i], y axis[i], z axis[i], translation[i]), so a translation (5, 6, 7) lands in
// slots 3, 7 and 11. The dropped fourth row carries nothing for an affine matrix.
std::array<float, 12> rows_of(const Columns& m) {
  std::array<float, 12> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    out[i * 4 + 0] = m[0][i];
    out[i * 4 + 1] = m[1][i];
    out[i * 4 + 2] = m[2][i];
    out[i * 4 + 3] = m[3][i];
  }
  return out;
}

std::uint64_t figure_key(std::uint64_t parts, std::uint32_t motion, std::uint32_t sheet) {
  // The sheet is multiplied before it meets the motion key: a plain xor would give motion 1 with
  // sheet 2 the same key as motion 2 with sheet 1. The arithmetic wraps, and equal input gives
  // equal keys in every frame, which the motion matching relies on.
  std::uint64_t key =
      (parts ^ ((std::uint64_t{motion} ^ (std::uint64_t{sheet} * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull)) *
      0x94d049bb133111ebull;
  return key ^ (key >> 31);
}

using Plane = std::array<float, 4>;

std::array<Plane, 5> unit_view_planes(const Matrix& m) {
  std::array<Plane, 5> planes = view_planes(m);
  // Scaling all four numbers by the normal's length makes the plane equation a true distance,
  // which the culling compares with a radius: (0, 0, 2, 6) becomes (0, 0, 1, 3), so the origin
  // lies 3 inside. A plane with a zero normal is left as it is, to avoid dividing by zero.
  for (Plane& p : planes) {
    const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (n > 0.0f) {
      for (float& v : p) v /= n;
    }
  }
  return planes;
}

// a × b, both affine in columns.
Columns compose(const Columns& a, const Columns& b) {
  Columns out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t i = 0; i < 4; ++i) {
      // The w of each column of b decides whether a's translation is added, so directions must
      // carry 0 and the position 1.
      out[c][i] = a[0][i] * b[c][0] + a[1][i] * b[c][1] + a[2][i] * b[c][2] + a[3][i] * b[c][3];
    }
  }
  return out;
}

// Appends the three rows of each bone's matrix (the first three rows of a column-major 4 × 4): a transpose of
// its four columns, by whole registers where the processor has them. Appended rather than written over a
// zeroed stretch, which wrote each row's memory twice.
void push_bone_rows(std::vector<Row>& palette, std::span<const Matrix> bones) {
  for (const Matrix& b : bones) {
#if defined(__SSE2__)
    __m128 x = _mm_loadu_ps(&b[0]);
    __m128 y = _mm_loadu_ps(&b[4]);
    __m128 z = _mm_loadu_ps(&b[8]);
    __m128 t = _mm_loadu_ps(&b[12]);
    // After the transpose x, y and z hold the same rows as the scalar branch builds, and t holds
    // the fourth row, which is not stored.
    _MM_TRANSPOSE4_PS(x, y, z, t);
    std::array<Row, 3> rows;
    _mm_storeu_ps(rows[0].data(), x);
    _mm_storeu_ps(rows[1].data(), y);
    _mm_storeu_ps(rows[2].data(), z);
    for (const Row& r : rows) palette.push_back(r);
#else
    for (std::size_t i = 0; i < 3; ++i) palette.push_back({b[i], b[4 + i], b[8 + i], b[12 + i]});
#endif
  }
}

}  // namespace

// Keeps rows 0 and 1 for the held light, whose position `plan_figures` fills in. Calling this
// after a push would cut off palette rows whose indices have already been handed out.
void clear_figures(FigureFrame& frame) {
  frame.instances.clear();
  frame.view_model_items.clear();
  frame.palette.resize(2);
  frame.palette[0] = Row{};
  frame.palette[1] = kHeldLightColour;
}

// The rows follow a fixed order: one of `shows`, one per tint, two for a coat, four for arms. The
// returned word carries the tint count and the flags, from which the later rows can be found: with
// three tints, a coat and arms, the coat starts at start + 4 and the arms at start + 6, ten rows
// in all.
std::pair<std::uint32_t, std::uint32_t> push_palette_points(FigureFrame& frame, const FigureLook* look) {
  if (look == nullptr) return {kNone, 0};
  const auto start = static_cast<std::uint32_t>(frame.palette.size());
  Row shows;
  // The integer's bits travel unchanged inside a float row; a numeric conversion would round
  // values above 2^24.
  for (std::size_t i = 0; i < 4; ++i) shows[i] = std::bit_cast<float>(look->shows[i]);
  frame.palette.push_back(shows);
  for (const Rgb& t : look->tints) frame.palette.push_back({t[0], t[1], t[2], 1.0f});
  std::uint32_t word = static_cast<std::uint32_t>(look->tints.size()) & kLookCount;
  if (look->coat) {
    const FigureCoat& c = *look->coat;
    frame.palette.push_back({c.colour[0], c.colour[1], c.colour[2], std::bit_cast<float>(c.zones)});
    frame.palette.push_back({c.mark[0], c.mark[1], c.mark[2], c.mark_seed});
    word += kLookCoat;
  }
  if (look->arms) {
    const FigureArms& a = *look->arms;
    frame.palette.push_back({std::bit_cast<float>(a.division), std::bit_cast<float>(a.cells[0]),
                             std::bit_cast<float>(a.cells[1]), std::bit_cast<float>(a.cells[2])});
    frame.palette.push_back({a.field_a[0], a.field_a[1], a.field_a[2], 1.0f});
    frame.palette.push_back({a.field_b[0], a.field_b[1], a.field_b[2], 1.0f});
    frame.palette.push_back({a.charge[0], a.charge[1], a.charge[2], 1.0f});
    word |= kLookArms;
  }
  return {start, word};
}

std::uint32_t push_figure(FigureFrame& frame, std::uint32_t sheet, std::uint64_t parts, const Columns& transform,
                          std::span<const Matrix> bones, const FigureLook* look, std::uint32_t motion_key) {
  FigureInstance f;
  f.transform = transform;
  f.parts = parts;
  f.sheet = sheet;
  f.motion_key = motion_key;
  const auto known = frame.sheets.find(sheet);
  const std::size_t wanted = known != frame.sheets.end() ? known->second.bone_count : 0;
  if (!bones.empty()) {
    // The block is padded with zero rows up to the sheet's bone count, so that reading any bone of
    // the sheet stays inside this figure's block and not in the look rows behind it. Ten bones for
    // a sheet of twelve take 36 rows, the last six zero.
    const std::size_t count = std::max(bones.size(), wanted);
    f.bone_start = static_cast<std::int32_t>(frame.palette.size());
    // Grown geometrically: reserving the exact size a figure at a time moved the whole palette for each one
    // while a crowd first grew it.
    const std::size_t need = frame.palette.size() + 3 * count;
    if (need > frame.palette.capacity()) frame.palette.reserve(std::max(need, 2 * frame.palette.capacity()));
    push_bone_rows(frame.palette, bones);
    frame.palette.resize(frame.palette.size() + 3 * (count - bones.size()), Row{});
  }
  // The look goes in after the bone rows are complete, since both starts are simply the palette's
  // size at the moment of appending.
  std::tie(f.look_start, f.look_word) = push_palette_points(frame, look);
  float scale = 0.0f;
  // The longest axis is taken so that the scaled bounding sphere still covers a figure stretched
  // unevenly: axis lengths 1, 2 and 1.5 give 2. Axes with NaN are passed over, and if none is left
  // the scale stays 0.
  for (std::size_t k = 0; k < 3; ++k) {
    const float l = length3(transform[k]);
    if (!std::isnan(l)) scale = std::max(scale, l);
  }
  f.scale = scale;
  frame.instances.push_back(f);
  return static_cast<std::uint32_t>(frame.instances.size() - 1);
}

// Gives the bone's frame after the figure's transform, with its origin at the posed joint. Returns
// nothing for an unknown instance, sheet or joint. A bone without palette rows counts as unposed:
// the identity stands in, and the result is the figure's axes at the resting joint.
std::optional<Columns> bone_matrix(const FigureFrame& frame, std::uint32_t instance, std::uint32_t bone) {
  if (instance >= frame.instances.size() || frame.sheets.empty()) return std::nullopt;
  const FigureInstance& f = frame.instances[instance];
  const auto sheet = frame.sheets.find(f.sheet);
  if (sheet == frame.sheets.end() || bone >= sheet->second.joints.size()) return std::nullopt;
  Columns b = kIdentityColumns;
  if (f.bone_start >= 0 && bone < sheet->second.bone_count) {
    const std::size_t first = static_cast<std::size_t>(f.bone_start) + 3 * std::size_t{bone};
    // `push_figure` pads to the bone count known at that time, so a sheet that has since gained
    // bones could ask for rows past the end.
    if (first + 3 > frame.palette.size()) {
      ov_base::fatal("bone rows {}..{} of figure {} beyond the palette of {} rows", first, first + 2, instance,
                     frame.palette.size());
    }
    // Row i holds (x axis[i], y axis[i], z axis[i], translation[i]).
    for (std::size_t i = 0; i < 3; ++i) {
      const Row& row = frame.palette[first + i];
      for (std::size_t c = 0; c < 4; ++c) b[c][i] = row[c];
    }
  }
  const std::array<float, 3>& j = sheet->second.joints[bone];
  const Columns& m = f.transform;
  // M × v for a direction v (no translation).
  const auto turn = [&](float x, float y, float z) {
    return Row{m[0][0] * x + m[1][0] * y + m[2][0] * z, m[0][1] * x + m[1][1] * y + m[2][1] * z,
               m[0][2] * x + m[1][2] * y + m[2][2] * z, 0.0f};
  };
  Columns out{};
  for (std::size_t c = 0; c < 3; ++c) out[c] = turn(b[c][0], b[c][1], b[c][2]);
  // The joint is a point, so the bone's translation is added here; the figure's own is added after
  // `turn`, which leaves it out.
  const Row at{b[0][0] * j[0] + b[1][0] * j[1] + b[2][0] * j[2] + b[3][0],
               b[0][1] * j[0] + b[1][1] * j[1] + b[2][1] * j[2] + b[3][1],
               b[0][2] * j[0] + b[1][2] * j[1] + b[2][2] * j[2] + b[3][2], 1.0f};
  out[3] = turn(at[0], at[1], at[2]);
  for (std::size_t i = 0; i < 3; ++i) out[3][i] += m[3][i];
  out[3][3] = 1.0f;
  return out;
}

// The transform is relative to `view_model_frame`, which is applied only in `plan_figures`. The
// returned index counts view-model pieces, not `instances`.
std::uint32_t push_view_model_item(FigureFrame& frame, std::uint32_t sheet, std::uint64_t parts,
                                   const Columns& transform, const FigureLook* look) {
  ViewModelItem item;
  item.transform = transform;
  item.parts = parts;
  item.sheet = sheet;
  std::tie(item.look_start, item.look_word) = push_palette_points(frame, look);
  frame.view_model_items.push_back(item);
  return static_cast<std::uint32_t>(frame.view_model_items.size() - 1);
}

// Returns levels a and b and the share t of b; `distances` must rise. With distances 10 and 20 and
// a draw distance of 50, d = 5 gives {0, 0, 1}, and d = 10.1 lies in the band 9.6 to 10.4 and
// gives {0, 1, 0.625}. d = 48 gives {2, 3, 0.5}, where level 3 stands for nothing drawn.
LevelChoice choose_level(std::span<const float> distances, float draw_distance, float d) {
  const auto n = static_cast<std::uint32_t>(distances.size());
  for (std::uint32_t i = 0; i <= n; ++i) {
    const float lower = i < n ? 0.96f * distances[i] : 0.92f * draw_distance;
    const float upper = i < n ? 1.04f * distances[i] : draw_distance;
    if (lower > d) return {i, i, 1.0f};
    if (lower <= d && d < upper) return {i, i + 1, (d - lower) / (upper - lower)};
  }
  return {n + 1, n + 1, 1.0f};
}

std::uint32_t fade_bits(float v) {
  if (v == 0.0f) return 0;
  // The size takes bits 24 to 29 and the sign bit 30. The lower limit of 1 keeps a tiny fade from
  // reading as no fade, and the upper one of 63 keeps it within six bits: 0.625 becomes 40.
  const auto q = static_cast<std::uint32_t>(std::clamp(std::round(std::fabs(v) * 64.0f), 1.0f, 63.0f));
  return (q << 24) | (v < 0.0f ? (1u << 30) : 0u);
}

namespace {

constexpr std::uint64_t kIdentityMix = 0x9e3779b97f4a7c15ull;

// The rank numbers figures of equal key in push order, from 0, so that identical figures still get
// identities of their own.
std::uint64_t identity_of(std::uint64_t key, std::uint32_t rank) { return (key ^ rank) * kIdentityMix; }
std::uint64_t identity_of(const MotionEntry& e) { return identity_of(e.key, e.rank); }

// The figures of this frame before `end` counted by key: where the order of last frame breaks.
void count_occurrences(FigureFrame& frame, std::size_t end) {
  // The table may still hold counts from an earlier frame. Once refilled, its entry for a key is
  // the rank the next figure of that key gets.
  frame.occurrences.clear();
  for (std::size_t j = 0; j < end; ++j) frame.occurrences[frame.motion_rows_now[j].key] += 1;
}

// Last frame's record of `identity`, looked up by table: filled on the first lookup of the frame.
const MotionEntry* seen_before(FigureFrame& frame, bool& indexed, std::uint64_t identity) {
  if (!indexed) {
    frame.motion_before.clear();
    for (std::size_t j = 0; j < frame.motion_rows_before.size(); ++j) {
      frame.motion_before[identity_of(frame.motion_rows_before[j])] = static_cast<std::uint32_t>(j);
    }
    indexed = true;
  }
  const std::uint32_t* at = frame.motion_before.find(identity);
  return at != nullptr ? &frame.motion_rows_before[*at] : nullptr;
}

// Six top bits of a key: one bit of the mask that screens keys against the view-model pieces'.
std::uint64_t top_bit(std::uint64_t key) { return std::uint64_t{1} << (key >> 58); }

using Pair = std::pair<GpuFigure, GpuBefore>;

// The batch list of the last key asked for: consecutive parts of a crowd nearly always go to the same batch,
// where a lookup in the ordered map would compare its keys for each part. Map nodes stay put, so the list does.
struct BatchCursor {
  BatchKey key{};
  std::vector<Pair>* list = nullptr;

  std::vector<Pair>& at(FigureFrame& frame, const BatchKey& k) {
    // The null test is needed for the first call, when the default key could equal the one asked
    // for.
    if (list == nullptr || key != k) {
      key = k;
      list = &frame.batches[k];
    }
    return *list;
  }
};

}  // namespace

// Returns how many figures the camera sees, without shadow-only casters or view-model pieces. Each
// call moves the present records into the history, so a second call in one frame would compare the
// frame with itself.
std::uint64_t plan_figures(FigureFrame& frame, const PlanView& view) {
  const std::array<Plane, 5> planes = unit_view_planes(view.view_proj);
  // The lists are emptied but their map entries stay, which keeps their memory for the next frame;
  // lists left empty are skipped when the draws are built.
  for (auto& [key, list] : frame.batches) list.clear();
  std::array<float, 3> shift{};
  if (frame.last_origin) {
    // Positions are relative to the render origin, so last frame's must be moved into this frame's
    // space. If the origin goes from x = 100 to 108, a standing figure recorded at 20 is now at
    // 12, which is 20 − 8.
    for (std::size_t k = 0; k < 3; ++k) shift[k] = static_cast<float>(view.origin[k] - (*frame.last_origin)[k]);
  }
  frame.last_origin = view.origin;
  std::swap(frame.motion_rows_now, frame.motion_rows_before);
  frame.motion_rows_now.clear();
  frame.motion_rows_now.reserve(frame.instances.size());
  frame.held_keys.clear();
  std::uint64_t held_mask = 0;
  for (const ViewModelItem& item : frame.view_model_items) {
    frame.held_keys.push_back(figure_key(item.parts, kHeldFlags, item.sheet));
    // A clear bit proves that a figure's key belongs to no piece and spares the search through
    // `held_keys`; a set bit only calls for that search.
    held_mask |= top_bit(frame.held_keys.back());
  }

  const bool gather = view.shadow_views != 0 && (view.shadow_mask & 1u) != 0;
  std::uint64_t visible = 0;
  // True while every figure so far has the key last frame's figure at its place had: ranks are then last
  // frame's, and `occurrences` is not filled.
  bool in_order = true;
  bool indexed = false;  // `motion_before` filled this frame
  // Main and shadow batches have a cursor each, because a figure that goes to both alternates
  // between them part by part.
  BatchCursor main_batch;
  BatchCursor cast_batch;
  const SheetShape* sheet_of = nullptr;  // the sheet of `sheet_id`, null when not loaded
  std::uint32_t sheet_id = 0;
  bool sheet_known = false;
  const std::vector<MotionEntry>& before_rows = frame.motion_rows_before;
  for (std::size_t index = 0; index < frame.instances.size(); ++index) {
    const FigureInstance& f = frame.instances[index];
    const std::uint64_t key = figure_key(f.parts, f.motion_key, f.sheet);
    const MotionEntry* here = index < before_rows.size() ? &before_rows[index] : nullptr;
    if (in_order) {
      const bool held = (held_mask & top_bit(key)) != 0 &&
                        std::find(frame.held_keys.begin(), frame.held_keys.end(), key) != frame.held_keys.end();
      // Once broken, the order stays broken for the rest of the frame. If last frame's keys were
      // A, B, A and this frame starts A, A, the second figure breaks it: the recount finds one A,
      // so it gets rank 1 and matches last frame's third record. A key shared with a view-model
      // piece also breaks it, since pieces continue the same count.
      if (here == nullptr || here->key != key || held) {
        in_order = false;
        count_occurrences(frame, index);
      }
    }
    const std::uint32_t n = in_order ? here->rank : frame.occurrences[key]++;
    const std::uint64_t identity = identity_of(key, n);
    // Recorded before any culling, even without a loaded sheet: row i must belong to instance i
    // for the comparison by place, and a figure coming into view then has a past transform.
    frame.motion_rows_now.push_back({f.transform, f.bone_start, n, key});
    if (!sheet_known || f.sheet != sheet_id) {
      const auto found = frame.sheets.find(f.sheet);
      sheet_of = found != frame.sheets.end() ? &found->second : nullptr;
      sheet_id = f.sheet;
      sheet_known = true;
    }
    if (sheet_of == nullptr) continue;
    const SheetShape& sheet = *sheet_of;
    const Columns& m = f.transform;
    std::array<float, 3> c{};
    for (std::size_t i = 0; i < 3; ++i) {
      c[i] = m[0][i] * sheet.centre[0] + m[1][i] * sheet.centre[1] + m[2][i] * sheet.centre[2] + m[3][i];
    }
    const float dx = c[0] - view.eye[0], dy = c[1] - view.eye[1], dz = c[2] - view.eye[2];
    // Dividing by the scale lets larger figures keep their detail further out: at 30 m, a figure
    // of scale 2 is treated as if at 15 m. The lower limit avoids dividing by zero.
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz) / std::max(f.scale, 0.0001f);
    // Written as a negated test so that a NaN distance is dropped too.
    if (!(d <= sheet.draw_distance)) continue;
    const float r = f.scale * sheet.radius;
    bool main = f.shadow_only == 0;
    for (const Plane& p : planes) {
      // The sphere is out only when it lies wholly behind a plane: with radius 1, a centre 0.5
      // behind stays and one 1.5 behind goes.
      if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -r) main = false;
    }
    // A caster too small for two texels of the near cascade would only flicker there.
    bool caster = gather && r >= 2.0f * view.shadow_unit;
    if (caster) {
      for (const Row& p : view.shadow_planes) {
        if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] < -r) caster = false;
      }
    }
    if (!main && !caster) continue;
    if (main) visible += 1;
    const LevelChoice level = choose_level(sheet.distances, sheet.draw_distance, d);
    const bool settled = level.t >= 1.0f || level.a == level.b;
    // The caster's level: the one that dominates the cross-fade.
    const std::uint32_t dominant = level.t >= 0.5f ? level.b : level.a;

    GpuFigure now;
    now.rows = rows_of(m);
    now.bone_start = static_cast<std::uint32_t>(f.bone_start);
    now.look_start = f.look_start;
    now.look_word = f.look_word;
    GpuBefore before;
    // The record at the same place is tried first, so a frame whose figures keep their order never
    // has to fill the lookup table.
    const MotionEntry* seen =
        here != nullptr && identity_of(*here) == identity ? here : seen_before(frame, indexed, identity);
    if (seen != nullptr) {
      Columns previous = seen->transform;
      for (std::size_t k = 0; k < 3; ++k) previous[3][k] -= shift[k];
      before.rows = rows_of(previous);
      before.bone_start = static_cast<std::uint32_t>(seen->bone_start);
    } else {
      // Without a past record the present rows are used, so a figure that has just appeared shows
      // no movement of its transform.
      before.rows = now.rows;
      before.bone_start = kPaletteSame;
    }
    const auto levels = static_cast<std::uint32_t>(sheet.distances.size());
    const auto add = [&](std::uint32_t primitive, float fade) {
      GpuFigure g = now;
      // The motion key is cut to its low 24 bits and the fade starts at bit 24, so the sum cannot
      // carry from one into the other.
      g.flags = (f.motion_key & 0xFFFFFFu) + fade_bits(fade);
      main_batch.at(frame, {0, f.sheet, primitive}).emplace_back(g, before);
    };
    // A shadow is drawn whole (no fade) and has no motion of its own.
    const auto cast = [&](std::uint32_t primitive) {
      GpuFigure g = now;
      g.flags = f.motion_key & 0xFFFFFFu;
      GpuBefore still;
      still.rows = now.rows;
      still.bone_start = kPaletteSame;
      cast_batch.at(frame, {1, f.sheet, primitive}).emplace_back(g, still);
    };
    // The part mask has 64 bits, and a shift by 64 or more would be undefined.
    const std::size_t part_count = std::min<std::size_t>(sheet.parts.size(), 64);
    for (std::size_t k = 0; k < part_count; ++k) {
      if (((f.parts >> k) & 1u) == 0) continue;
      const std::vector<std::uint32_t>& list = sheet.parts[k];
      if (list.empty()) continue;
      const std::size_t last = list.size() - 1;
      // Shadows use the level one coarser than the dominant one, or the part's last if there is
      // none. Past the last level nothing is cast.
      if (caster && dominant <= levels) cast(list[std::min<std::size_t>(last, dominant + 1)]);
      if (!main) continue;
      const auto primitive_at = [&](std::uint32_t l) -> std::optional<std::uint32_t> {
        // n distances separate levels 0 to n; n + 1 means beyond the draw distance. A part with
        // fewer primitives than levels keeps using its last one.
        if (l > levels) return std::nullopt;
        return list[std::min<std::size_t>(last, l)];
      };
      // Here a is the level coming in (`level.b`) and b the one going out (`level.a`), the reverse
      // of the names in `LevelChoice`.
      const std::optional<std::uint32_t> a = primitive_at(level.b);
      const std::optional<std::uint32_t> b = primitive_at(level.a);
      const bool draw_a = a && (level.t > 0.0f || level.a == level.b);
      const bool draw_b = b && !settled;
      // When both levels end on the same primitive, as in a part with a single one, it is drawn
      // once and whole instead of twice with opposite fades.
      if (settled || (draw_a && draw_b && *a == *b)) {
        if (draw_a) add(*a, 0.0f);
        continue;
      }
      if (draw_a) add(*a, level.t);
      // Both levels carry the same fade size with opposite signs, +0.625 and −0.625 for instance.
      // At t = 0 the incoming level is not drawn, so the outgoing one is drawn whole.
      if (draw_b) add(*b, level.t > 0.0f ? -level.t : 0.0f);
    }
  }

  // The held light: ahead of, below and beside the view model's frame (its position and axes), range 2 m.
  if (frame.palette.size() >= 2) {
    const Columns& v = frame.view_model_frame;
    Row light{};
    for (std::size_t i = 0; i < 3; ++i) light[i] = v[3][i] + 0.1f * v[0][i] + 0.25f * v[1][i] + 0.2f * v[2][i];
    light[3] = 2.0f;
    frame.palette[0] = light;
    frame.palette[1] = kHeldLightColour;
  }
  // The view model's pieces: placed into render space by its frame, never culled, at the finest level; a
  // mirrored piece (its axes turning the other way) goes to the kind whose triangles wind the other way.
  std::swap(frame.view_model_now, frame.view_model_before);
  frame.view_model_now.clear();
  // In order, no figure has a piece's key (one that has breaks the order), so the pieces count among
  // themselves.
  if (in_order) frame.occurrences.clear();
  for (std::size_t i = 0; i < frame.view_model_items.size(); ++i) {
    const ViewModelItem& item = frame.view_model_items[i];
    const std::uint64_t key = frame.held_keys[i];
    const std::uint32_t n = frame.occurrences[key]++;
    const std::uint64_t identity = identity_of(key, n);
    const Columns w = compose(frame.view_model_frame, item.transform);
    // Stored before the sheet is looked up, so a piece has a past transform even if its sheet
    // loads only later.
    frame.view_model_now[identity] = w;
    const auto found = frame.sheets.find(item.sheet);
    if (found == frame.sheets.end()) continue;
    const SheetShape& sheet = found->second;
    const Row& x = w[0];
    const Row& y = w[1];
    const Row& z = w[2];
    // This is the determinant of the three axes, (y × z) · x. Flipping x alone to (−1, 0, 0) gives
    // −1 and so kind 3.
    const float turning = (y[1] * z[2] - y[2] * z[1]) * x[0] + (y[2] * z[0] - y[0] * z[2]) * x[1] +
                          (y[0] * z[1] - y[1] * z[0]) * x[2];
    const std::uint8_t kind = turning < 0.0f ? 3 : 2;
    GpuFigure now;
    now.rows = rows_of(w);
    now.bone_start = kNone;
    now.look_start = item.look_start;
    now.look_word = item.look_word;
    now.flags = kHeldFlags;
    GpuBefore before;
    if (const Columns* seen = frame.view_model_before.find(identity)) {
      Columns previous = *seen;
      for (std::size_t k = 0; k < 3; ++k) previous[3][k] -= shift[k];
      before.rows = rows_of(previous);
      before.bone_start = kNone;
    } else {
      before.rows = now.rows;
      before.bone_start = kPaletteSame;
    }
    const std::size_t part_count = std::min<std::size_t>(sheet.parts.size(), 64);
    for (std::size_t k = 0; k < part_count; ++k) {
      if (((item.parts >> k) & 1u) == 0 || sheet.parts[k].empty()) continue;
      frame.batches[{kind, item.sheet, sheet.parts[k][0]}].emplace_back(now, before);
    }
  }

  frame.sort_keys.clear();
  std::size_t total = 0;
  // Walking the ordered map fixes the order of the draws, and the total lets both instance lists
  // be reserved once.
  for (const auto& [key, list] : frame.batches) {
    if (list.empty()) continue;
    frame.sort_keys.push_back(key);
    total += list.size();
  }
  frame.draws.clear();
  frame.gpu_now.clear();
  frame.gpu_before.clear();
  frame.gpu_now.reserve(total);
  frame.gpu_before.reserve(total);
  FigureStats stats;
  stats.pushed = frame.instances.size();
  stats.visible = visible;
  for (const BatchKey& key : frame.sort_keys) {
    const auto& list = frame.batches.at(key);
    const auto sheet = frame.sheets.find(key.sheet);
    // Only sheets found earlier in this call put anything into a list, so a missing one here means
    // that rule was broken.
    if (sheet == frame.sheets.end()) ov_base::fatal("no entry found for key");
    const auto first = static_cast<std::uint32_t>(frame.gpu_now.size());
    for (const auto& [now, before] : list) {
      frame.gpu_now.push_back(now);
      frame.gpu_before.push_back(before);
    }
    // `gpu_now` and `gpu_before` grow in step, so one range serves both: lists of 3 and 2
    // instances give [0, 3) and [3, 5).
    frame.draws.push_back({key.sheet, key.primitive, key.kind, first, first + static_cast<std::uint32_t>(list.size())});
    if (key.kind == 1) {
      stats.shadow_batches += 1;
      stats.shadow_instances += list.size();
    } else {
      stats.main_batches += 1;
      stats.main_instances += list.size();
      // A primitive without a known index count adds no triangles to the statistics; its draw is
      // still listed.
      const std::uint32_t indices =
          key.primitive < sheet->second.index_counts.size() ? sheet->second.index_counts[key.primitive] : 0;
      stats.main_triangles += list.size() * (indices / 3);
    }
  }
  stats.palette_bytes = frame.palette.size() * 16;
  frame.stats = stats;
  return visible;
}

}  // namespace ov_render::figures
