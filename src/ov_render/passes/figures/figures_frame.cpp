#include "ov_render/face/figures/figures_frame.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/core/view_planes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <tuple>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_render::figures {

namespace {

// The lengths of the x, y and z axes of `m`, each sqrt(v0 · v0 + v1 · v1 + v2 · v2) in that order: the three at
// once by whole registers where the processor has them, which rounds each the same.
std::array<float, 3> axis_lengths(const Columns& m) {
#if defined(__SSE2__)
  __m128 x = _mm_loadu_ps(m[0].data());
  __m128 y = _mm_loadu_ps(m[1].data());
  __m128 z = _mm_loadu_ps(m[2].data());
  __m128 t = _mm_loadu_ps(m[3].data());
  _MM_TRANSPOSE4_PS(x, y, z, t);
  const __m128 squares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
  std::array<float, 4> lengths;
  _mm_storeu_ps(lengths.data(), _mm_sqrt_ps(squares));
  return {lengths[0], lengths[1], lengths[2]};
#else
  std::array<float, 3> lengths;
  for (std::size_t k = 0; k < 3; ++k) {
    const Row& v = m[k];
    lengths[k] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return lengths;
#endif
}

// The first three rows of four columns (x, y, z axis and translation) at `r0`, `r1` and `r2`, four floats each: a
// transpose, by whole registers where the processor has them.
void write_rows(float* r0, float* r1, float* r2, const float* x_axis, const float* y_axis, const float* z_axis,
                const float* t_axis) {
#if defined(__SSE2__)
  __m128 x = _mm_loadu_ps(x_axis);
  __m128 y = _mm_loadu_ps(y_axis);
  __m128 z = _mm_loadu_ps(z_axis);
  __m128 t = _mm_loadu_ps(t_axis);
  _MM_TRANSPOSE4_PS(x, y, z, t);
  _mm_storeu_ps(r0, x);
  _mm_storeu_ps(r1, y);
  _mm_storeu_ps(r2, z);
#else
  const std::array<float*, 3> rows{r0, r1, r2};
  for (std::size_t i = 0; i < 3; ++i) {
    rows[i][0] = x_axis[i];
    rows[i][1] = y_axis[i];
    rows[i][2] = z_axis[i];
    rows[i][3] = t_axis[i];
  }
#endif
}

std::array<float, 12> rows_of(const Columns& m) {
  std::array<float, 12> out;
  write_rows(&out[0], &out[4], &out[8], m[0].data(), m[1].data(), m[2].data(), m[3].data());
  return out;
}

// Last frame's rows `rows` in this frame's render space: the translation (each row's fourth value) moved by
// −`shift`. Kept in registers, where a copy with its translation stored piecewise was read back whole.
std::array<float, 12> rows_moved(const std::array<float, 12>& rows, const Row& shift) {
  std::array<float, 12> out;
#if defined(__SSE2__)
  for (std::size_t i = 0; i < 3; ++i) {
    const __m128 row = _mm_loadu_ps(&rows[4 * i]);
    const __m128 moved = _mm_sub_ps(row, _mm_set1_ps(shift[i]));
    // The row's first three values as they were, its fourth moved: (r2, r2, m3, m3), then (r0, r1, r2, m3).
    const __m128 high = _mm_shuffle_ps(row, moved, _MM_SHUFFLE(3, 3, 2, 2));
    _mm_storeu_ps(&out[4 * i], _mm_shuffle_ps(row, high, _MM_SHUFFLE(2, 0, 1, 0)));
  }
#else
  out = rows;
  for (std::size_t i = 0; i < 3; ++i) out[4 * i + 3] -= shift[i];
#endif
  return out;
}

std::uint64_t figure_key(std::uint64_t parts, std::uint32_t motion, std::uint32_t sheet) {
  std::uint64_t key =
      (parts ^ ((std::uint64_t{motion} ^ (std::uint64_t{sheet} * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull)) *
      0x94d049bb133111ebull;
  return key ^ (key >> 31);
}

using Plane = std::array<float, 4>;

std::array<Plane, 5> unit_view_planes(const Matrix& m) {
  std::array<Plane, 5> planes = view_planes(m);
  for (Plane& p : planes) {
    const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (n > 0.0f) {
      for (float& v : p) v /= n;
    }
  }
  return planes;
}

// Up to eight planes by component (four lanes of a register each), for testing a sphere against all of them at
// once: each dot product a·x + b·y + c·z + d is summed in that order, as it is for one plane.
struct PlaneSet {
  std::array<std::array<float, 8>, 4> lanes{};  // a, b, c, d of plane j at lane j
  std::size_t count = 0;

  template <class Planes>
  explicit PlaneSet(const Planes& planes) {
    static_assert(std::tuple_size_v<Planes> <= 8, "a plane set has eight lanes");
    for (const auto& p : planes) {
      for (std::size_t k = 0; k < 4; ++k) lanes[k][count] = p[k];
      ++count;
    }
  }

  // Whether the sphere at `c` of radius `r` lies wholly outside one of the planes (its distance below −r).
  bool outside(const std::array<float, 4>& c, float r) const {
#if defined(__SSE2__)
    const __m128 x = _mm_set1_ps(c[0]);
    const __m128 y = _mm_set1_ps(c[1]);
    const __m128 z = _mm_set1_ps(c[2]);
    const __m128 limit = _mm_set1_ps(-r);
    int below = 0;
    for (std::size_t j = 0; j < count; j += 4) {
      const __m128 dot = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&lanes[0][j]), x), _mm_mul_ps(_mm_loadu_ps(&lanes[1][j]), y)),
                     _mm_mul_ps(_mm_loadu_ps(&lanes[2][j]), z)),
          _mm_loadu_ps(&lanes[3][j]));
      const int mask = count - j >= 4 ? 0xF : (1 << (count - j)) - 1;
      below |= _mm_movemask_ps(_mm_cmplt_ps(dot, limit)) & mask;
    }
    return below != 0;
#else
    for (std::size_t j = 0; j < count; ++j) {
      if (lanes[0][j] * c[0] + lanes[1][j] * c[1] + lanes[2][j] * c[2] + lanes[3][j] < -r) return true;
    }
    return false;
#endif
  }
};

// `m` applied to the point `p`, x, y, z and a fourth lane of no use: each m0 · p0 + m1 · p1 + m2 · p2 + m3 in
// that order.
std::array<float, 4> place_point(const Columns& m, const std::array<float, 3>& p) {
  std::array<float, 4> out;
#if defined(__SSE2__)
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m[0].data()), _mm_set1_ps(p[0])),
                                                      _mm_mul_ps(_mm_loadu_ps(m[1].data()), _mm_set1_ps(p[1]))),
                                           _mm_mul_ps(_mm_loadu_ps(m[2].data()), _mm_set1_ps(p[2]))),
                                _mm_loadu_ps(m[3].data()));
  _mm_storeu_ps(out.data(), sum);
#else
  for (std::size_t i = 0; i < 4; ++i) out[i] = m[0][i] * p[0] + m[1][i] * p[1] + m[2][i] * p[2] + m[3][i];
#endif
  return out;
}

// a × b, both affine in columns.
Columns compose(const Columns& a, const Columns& b) {
  Columns out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t i = 0; i < 4; ++i) {
      out[c][i] = a[0][i] * b[c][0] + a[1][i] * b[c][1] + a[2][i] * b[c][2] + a[3][i] * b[c][3];
    }
  }
  return out;
}

// Writes the three rows of each bone's matrix (the first three rows of a column-major 4 × 4) at `out`.
void write_bone_rows(Row* out, std::span<const Matrix> bones) {
  for (const Matrix& b : bones) {
    write_rows(out[0].data(), out[1].data(), out[2].data(), &b[0], &b[4], &b[8], &b[12]);
    out += 3;
  }
}

// The number of rows of a look.
std::size_t look_rows(const FigureLook& look) {
  return 1 + look.tints.size() + (look.coat ? 2 : 0) + (look.arms ? 4 : 0);
}

// A look's word: its tint count, with the coat and arms bits of the rows it has.
std::uint32_t look_word_of(const FigureLook& look) {
  std::uint32_t word = static_cast<std::uint32_t>(look.tints.size()) & kLookCount;
  if (look.coat) word += kLookCoat;
  if (look.arms) word |= kLookArms;
  return word;
}

// Writes a look's rows at `out` and returns its look word.
[[gnu::always_inline]] inline std::uint32_t write_look_rows(Row* out, const FigureLook& look) {
  for (std::size_t i = 0; i < 4; ++i) (*out)[i] = std::bit_cast<float>(look.shows[i]);
  ++out;
  for (const Rgb& t : look.tints) *out++ = {t[0], t[1], t[2], 1.0f};
  if (look.coat) {
    const FigureCoat& c = *look.coat;
    *out++ = {c.colour[0], c.colour[1], c.colour[2], std::bit_cast<float>(c.zones)};
    *out++ = {c.mark[0], c.mark[1], c.mark[2], c.mark_seed};
  }
  if (look.arms) {
    const FigureArms& a = *look.arms;
    *out++ = {std::bit_cast<float>(a.division), std::bit_cast<float>(a.cells[0]), std::bit_cast<float>(a.cells[1]),
              std::bit_cast<float>(a.cells[2])};
    *out++ = {a.field_a[0], a.field_a[1], a.field_a[2], 1.0f};
    *out++ = {a.field_b[0], a.field_b[1], a.field_b[2], 1.0f};
    *out++ = {a.charge[0], a.charge[1], a.charge[2], 1.0f};
  }
  return look_word_of(look);
}

// A figure's bone rows, three a bone for its `count` bones or for its sheet's joints where the sheet has more
// (zero rows for the bones it was not given). A batch mostly pushes one sheet: the last one found is kept.
class BoneRowsOf {
 public:
  explicit BoneRowsOf(const FigureFrame& frame) : sheets_(frame.sheets) {}

  std::size_t operator()(std::uint32_t sheet, std::size_t count) {
    if (!found_ || sheet != sheet_) {
      const auto known = sheets_.find(sheet);
      wanted_ = known != sheets_.end() ? known->second.bone_count : 0;
      sheet_ = sheet;
      found_ = true;
    }
    return 3 * std::max(count, wanted_);
  }

 private:
  const std::map<std::uint32_t, SheetShape>& sheets_;
  std::size_t wanted_ = 0;
  std::uint32_t sheet_ = 0;
  bool found_ = false;
};

// A figure's bone rows at `out`, `bone_rows` in all: its bones' rows, then zero rows for the sheet's others.
[[gnu::always_inline]] inline void write_bones_and_zeros(Row* out, std::span<const Matrix> bones,
                                                         std::size_t bone_rows) {
  write_bone_rows(out, bones);
  std::fill(out + 3 * bones.size(), out + bone_rows, Row{});
}

// The longest axis of a figure's transform, the scale its instance record carries (axes of no length, NaN,
// are passed over).
float longest_axis(const Columns& transform) {
  float scale = 0.0f;
  for (const float l : axis_lengths(transform)) {
    if (!std::isnan(l)) scale = std::max(scale, l);
  }
  return scale;
}

// Makes room for `count` more rows at the end of the palette and returns where they start. Grown geometrically:
// reserving the exact size a figure at a time moved the whole palette for each one while a crowd first grew it.
// A move carries only the rows below the present size, so the rows last frame left beyond it are gone: a move
// here, or one since the last push (a caller's `reserve`, a copy), marks the rows as moved.
[[gnu::always_inline]] inline std::size_t grow_palette(FigureFrame& frame, std::size_t count) {
  Palette& palette = frame.palette;
  const std::size_t start = palette.size();
  const std::size_t need = start + count;
  if (need > palette.capacity()) [[unlikely]] {
    palette.reserve(std::max(need, 2 * palette.capacity()));
  }
  if (palette.moves() != frame.palette_moves) [[unlikely]] {
    frame.palette_moves = palette.moves();
    frame.rows_moved = true;
  }
  palette.resize(need);
  return start;
}

// Fetching ahead: the figure this many places on, and the palette size from which a crowd's rows are taken
// to have left the caches (4 MiB; below it, as for a crowd of a thousand, last frame's rows and bones are
// still in the shared cache and the fetches only cost).
constexpr std::size_t kFetchAhead = 3;
constexpr std::size_t kFetchAheadRows = (std::size_t{4} << 20) / sizeof(Row);
constexpr std::uintptr_t kLine = 64;

// Asks for the cache lines of [address, address + bytes), to read (`write` 0) or to write (1).
template <int write>
[[gnu::always_inline]] inline void fetch_lines(std::uintptr_t address, std::size_t bytes) {
  if (bytes == 0) return;
  for (std::uintptr_t line = address & ~(kLine - 1); line < address + bytes; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), write, 3);
  }
}

// For a figure about to write `rows` palette rows from `start` as figure `index`: fetches what the figure
// `kFetchAhead` places on took last frame and the rows it will write, unless its rows were kept then.
[[gnu::noinline]] void fetch_ahead(const FigureFrame& frame, std::size_t index, std::size_t start, std::size_t rows) {
  const std::vector<PushSource>& sources = frame.sources;
  if (index + kFetchAhead >= sources.size()) return;
  const PushSource& next = sources[index + kFetchAhead];
  // Kept last frame, it is likely kept again: its bones will not be read nor its bone rows written. (Fetching
  // the look rows it will write, or its look's tints, nearer or further ahead, gained nothing.)
  if (next.kept) return;
  fetch_lines<0>(next.bones, next.bone_bytes);
  const std::size_t first = start + kFetchAhead * rows;
  if (first + next.rows <= frame.palette.capacity()) {
    fetch_lines<1>(reinterpret_cast<std::uintptr_t>(frame.palette.data() + first), next.rows * sizeof(Row));
  }
}

// Records what figure `index` writes in its entry of `sources` and returns whether its bone rows are there
// already from last frame: the figure last frame pushed at the same place (pushed after the cut before this
// frame's) had the same bones and pose generation and wrote the same bone rows from the same start, and the
// palette has not moved since. The entry is written field by field: built whole and copied in, its copy read
// the fields back before their stores had landed, which cost a fifth of a small crowd's push.
[[gnu::always_inline]] inline bool record_source(FigureFrame& frame, std::size_t index, std::span<const Matrix> bones,
                                                 std::uint64_t pose, std::size_t start, std::size_t bone_rows,
                                                 std::size_t rows) {
  // Figures pushed without a pose generation below the fetching size add no entry of their own, so the list
  // can be more than one short of this figure's index: the entries between are unkept ones.
  if (index >= frame.sources.size()) frame.sources.resize(index + 1);
  PushSource& s = frame.sources[index];
  const auto address = reinterpret_cast<std::uintptr_t>(bones.data());
  const auto bone_bytes = static_cast<std::uint32_t>(bones.size_bytes());
  const bool kept = pose != kPoseChanged && bone_rows != 0 && !frame.rows_moved && s.cut + 1 == frame.cut &&
                    s.pose == pose && s.bones == address && s.bone_bytes == bone_bytes && s.start == start &&
                    s.bone_rows == bone_rows;
  s.bones = address;
  s.pose = pose;
  s.bone_bytes = bone_bytes;
  s.start = static_cast<std::uint32_t>(start);
  s.bone_rows = static_cast<std::uint32_t>(bone_rows);
  s.rows = static_cast<std::uint32_t>(rows);
  s.cut = frame.cut;
  s.kept = kept;
  return kept;
}

}  // namespace

void clear_figures(FigureFrame& frame) {
  frame.fetching = frame.palette.size() >= kFetchAheadRows;
  ++frame.cut;
  frame.rows_moved = false;
  frame.instances.clear();
  frame.view_model_items.clear();
  frame.studio_figures.clear();
  frame.palette.resize(2);
  frame.palette[0] = Row{};
  frame.palette[1] = kHeldLightColour;
}

std::pair<std::uint32_t, std::uint32_t> push_palette_points(FigureFrame& frame, const FigureLook* look) {
  if (look == nullptr) return {kNone, 0};
  const std::size_t start = grow_palette(frame, look_rows(*look));
  return {static_cast<std::uint32_t>(start), write_look_rows(&frame.palette[start], *look)};
}

std::uint32_t push_figure(FigureFrame& frame, std::uint32_t sheet, std::uint64_t parts, const Columns& transform,
                          std::span<const Matrix> bones, const FigureLook* look, std::uint32_t motion_key,
                          std::uint64_t pose) {
  const std::size_t bone_rows = bones.empty() ? 0 : BoneRowsOf(frame)(sheet, bones.size());
  // The bone rows, zero rows for missing bones and the look rows in one stretch, each written once in place.
  const std::size_t rows = bone_rows + (look != nullptr ? look_rows(*look) : 0);
  const std::size_t start = grow_palette(frame, rows);
  const std::size_t index = frame.instances.size();
  // Out of line: a crowd that fits the caches keeps the path it had.
  if (frame.fetching) [[unlikely]] {
    fetch_ahead(frame, index, start, rows);
  }
  // Without a pose generation nothing can be kept next frame, and below the fetching size nothing is fetched:
  // marking the entry as changed is all it needs.
  bool kept = false;
  if (pose != kPoseChanged || frame.fetching) {
    kept = record_source(frame, index, bones, pose, start, bone_rows, rows);
  } else if (index < frame.sources.size()) {
    frame.sources[index].pose = kPoseChanged;
    frame.sources[index].kept = false;
  }
  std::int32_t bone_start = -1;
  if (bone_rows != 0) {
    bone_start = static_cast<std::int32_t>(start);
    if (!kept) write_bones_and_zeros(&frame.palette[start], bones, bone_rows);
  }
  std::uint32_t look_start = kNone;
  std::uint32_t look_word = 0;
  if (look != nullptr) {
    look_start = static_cast<std::uint32_t>(start + bone_rows);
    look_word = write_look_rows(&frame.palette[look_start], *look);
  }
  // Whole, so that the record is written once.
  frame.instances.push_back(
      {transform, parts, sheet, longest_axis(transform), bone_start, look_start, look_word, motion_key, 0});
  return static_cast<std::uint32_t>(index);
}

std::uint32_t push_studio_figure(FigureFrame& frame, std::uint32_t view, std::uint32_t sheet, std::uint64_t parts,
                                 const Columns& transform, std::span<const Matrix> bones, const FigureLook* look,
                                 std::uint32_t flags) {
  const std::size_t bone_rows = bones.empty() ? 0 : BoneRowsOf(frame)(sheet, bones.size());
  const std::size_t start = grow_palette(frame, bone_rows + (look != nullptr ? look_rows(*look) : 0));
  StudioFigure figure{transform, parts, sheet, view, kNone, kNone, 0, flags};
  if (bone_rows != 0) {
    figure.bone_start = static_cast<std::uint32_t>(start);
    write_bones_and_zeros(&frame.palette[start], bones, bone_rows);
  }
  if (look != nullptr) {
    figure.look_start = static_cast<std::uint32_t>(start + bone_rows);
    figure.look_word = write_look_rows(&frame.palette[figure.look_start], *look);
  }
  frame.studio_figures.push_back(figure);
  return static_cast<std::uint32_t>(frame.studio_figures.size() - 1);
}

namespace {

// A batch of `kSplitFigures` or more is pushed in parts on the job threads, each part at least this many
// figures: a thousand persons of 24 bones write a megabyte of rows, some 80 us from memory; fewer than that
// would cost more in the hand-out than the threads gain.
constexpr std::size_t kPartFigures = kSplitFigures / 2;

// One part of a batch push: its indices [first, last), then the figures and rows it pushes, and where its
// first figure's index and rows fall.
struct BatchPart {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t figures = 0;
  std::size_t rows = 0;
  std::size_t index = 0;
  std::size_t start = 0;
};

// A batch part's first step: its figures asked for and their rows counted.
void ask_batch_part(FigureFrame& frame, FigureFill fill, BatchPart& part) {
  BoneRowsOf bone_rows_for(frame);
  // Counted here and written once: the parts' records share cache lines.
  std::size_t figures = 0;
  std::size_t all_rows = 0;
  for (std::size_t i = part.first; i < part.last; ++i) {
    FigurePush& f = frame.batch[i];
    if (!fill.call(fill.context, i, f)) {
      frame.batch_rows[i] = kNone;
      continue;
    }
    const std::size_t rows =
        (f.bones.empty() ? 0 : bone_rows_for(f.sheet, f.bones.size())) + (f.look != nullptr ? look_rows(*f.look) : 0);
    frame.batch_rows[i] = static_cast<std::uint32_t>(rows);
    ++figures;
    all_rows += rows;
  }
  part.figures = figures;
  part.rows = all_rows;
}

// A batch part's second step, with its place in the palette and the instance list known: each figure's
// keeping and record as `push_figure` decides them, its instance record and its rows. With `fetch`, the bones
// of the figure `kFetchAhead` places on within the part are asked for while this one's are written, unless
// that place was kept last frame.
void write_batch_part(FigureFrame& frame, const BatchPart& part, bool fetch) {
  BoneRowsOf bone_rows_for(frame);
  Row* const rows = frame.palette.data();
  std::size_t index = part.index;
  std::size_t start = part.start;
  const std::size_t end = part.index + part.figures;
  for (std::size_t i = part.first; i < part.last; ++i) {
    if (frame.batch_rows[i] == kNone) continue;
    const FigurePush& f = frame.batch[i];
    if (fetch && i + kFetchAhead < part.last && index + kFetchAhead < end && !frame.sources[index + kFetchAhead].kept) {
      const FigurePush& next = frame.batch[i + kFetchAhead];
      fetch_lines<0>(reinterpret_cast<std::uintptr_t>(next.bones.data()), next.bones.size_bytes());
    }
    const std::size_t bone_rows = f.bones.empty() ? 0 : bone_rows_for(f.sheet, f.bones.size());
    const bool kept = record_source(frame, index, f.bones, f.pose, start, bone_rows, frame.batch_rows[i]);
    std::int32_t bone_start = -1;
    if (bone_rows != 0) {
      bone_start = static_cast<std::int32_t>(start);
      if (!kept) write_bones_and_zeros(rows + start, f.bones, bone_rows);
    }
    std::uint32_t look_start = kNone;
    std::uint32_t look_word = 0;
    if (f.look != nullptr) {
      look_start = static_cast<std::uint32_t>(start + bone_rows);
      look_word = write_look_rows(rows + look_start, *f.look);
    }
    frame.instances[index] = {f.transform, f.parts,      f.sheet, longest_axis(f.transform), bone_start, look_start,
                              look_word,   f.motion_key, 0};
    start += frame.batch_rows[i];
    ++index;
  }
}

}  // namespace

void push_figures(FigureFrame& frame, std::size_t count, FigureFill fill) {
  // As many parts as the job threads and the caller, but no more than six: the memory, not the processors,
  // bounds a crowd's push, and past a few threads the writes only queue for it (two threads took four fifths
  // of the time off that thirteen did).
  std::array<BatchPart, 6> parts{};
  const std::size_t split =
      count < kSplitFigures
          ? 1
          : std::min<std::size_t>({std::size_t{ov_platform::jobs::workers()} + 1, count / kPartFigures, parts.size()});
  // In one part the figures are pushed as they come, with no list between.
  if (split <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      FigurePush f;
      if (fill.call(fill.context, i, f)) {
        push_figure(frame, f.sheet, f.parts, f.transform, f.bones, f.look, f.motion_key, f.pose);
      }
    }
    return;
  }
  if (frame.batch.size() < count) {
    frame.batch.resize(count);
    frame.batch_rows.resize(count);
  }
  for (std::size_t p = 0; p < split; ++p) parts[p] = {.first = count * p / split, .last = count * (p + 1) / split};
  // The instance records to be written and their entries are made room for beside the parts, as the one
  // more part: the list's zeroing was a fifth of a crowd's push when done before or after them. Room for every
  // index, given back once the figures are counted.
  const std::size_t base = frame.instances.size();
  ov_platform::jobs::split(split + 1, [&](std::uint64_t p) {
    if (p < split) {
      ask_batch_part(frame, fill, parts[p]);
      return;
    }
    frame.instances.resize(base + count);
    if (frame.sources.size() < base + count) frame.sources.resize(base + count);
  });
  // The parts' places, and room for all their rows at once: a move of the palette is then seen before any
  // figure's keeping is decided.
  std::size_t figures = 0;
  std::size_t rows = 0;
  for (std::size_t p = 0; p < split; ++p) {
    parts[p].index = base + figures;
    figures += parts[p].figures;
    rows += parts[p].rows;
  }
  std::size_t next = grow_palette(frame, rows);
  for (std::size_t p = 0; p < split; ++p) {
    parts[p].start = next;
    next += parts[p].rows;
  }
  // A batch too large for the caches asks for its bones ahead.
  const bool fetch = rows >= kFetchAheadRows;
  ov_platform::jobs::split(split, [&](std::uint64_t p) { write_batch_part(frame, parts[p], fetch); });
  frame.instances.resize(base + figures);
}

std::optional<Columns> bone_matrix(const FigureFrame& frame, std::uint32_t instance, std::uint32_t bone) {
  if (instance >= frame.instances.size() || frame.sheets.empty()) return std::nullopt;
  const FigureInstance& f = frame.instances[instance];
  const auto sheet = frame.sheets.find(f.sheet);
  if (sheet == frame.sheets.end() || bone >= sheet->second.joints.size()) return std::nullopt;
  Columns b = kIdentityColumns;
  if (f.bone_start >= 0 && bone < sheet->second.bone_count) {
    const std::size_t first = static_cast<std::size_t>(f.bone_start) + 3 * std::size_t{bone};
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
  const Row at{b[0][0] * j[0] + b[1][0] * j[1] + b[2][0] * j[2] + b[3][0],
               b[0][1] * j[0] + b[1][1] * j[1] + b[2][1] * j[2] + b[3][1],
               b[0][2] * j[0] + b[1][2] * j[1] + b[2][2] * j[2] + b[3][2], 1.0f};
  out[3] = turn(at[0], at[1], at[2]);
  for (std::size_t i = 0; i < 3; ++i) out[3][i] += m[3][i];
  out[3][3] = 1.0f;
  return out;
}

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

namespace {

// `choose_level`, inlined where planning calls it a figure at a time.
inline LevelChoice level_at(std::span<const float> distances, float draw_distance, float d) {
  const auto n = static_cast<std::uint32_t>(distances.size());
  for (std::uint32_t i = 0; i <= n; ++i) {
    const float lower = i < n ? 0.96f * distances[i] : 0.92f * draw_distance;
    const float upper = i < n ? 1.04f * distances[i] : draw_distance;
    if (lower > d) return {i, i, 1.0f};
    if (lower <= d && d < upper) return {i, i + 1, (d - lower) / (upper - lower)};
  }
  return {n + 1, n + 1, 1.0f};
}

}  // namespace

LevelChoice choose_level(std::span<const float> distances, float draw_distance, float d) {
  return level_at(distances, draw_distance, d);
}

std::uint32_t fade_bits(float v) {
  if (v == 0.0f) return 0;
  const auto q = static_cast<std::uint32_t>(std::clamp(std::round(std::fabs(v) * 64.0f), 1.0f, 63.0f));
  return (q << 24) | (v < 0.0f ? (1u << 30) : 0u);
}

namespace {

constexpr std::uint64_t kIdentityMix = 0x9e3779b97f4a7c15ull;

std::uint64_t identity_of(std::uint64_t key, std::uint32_t rank) { return (key ^ rank) * kIdentityMix; }
std::uint64_t identity_of(const MotionEntry& e) { return identity_of(e.key, e.rank); }

// The figures of this frame before `end` counted by key: where the order of last frame breaks. This and the two
// below are kept out of the figure loop, which a crowd in order runs without them and which they would only crowd.
[[gnu::noinline, gnu::cold]] void count_occurrences(FigureFrame& frame, std::size_t end) {
  frame.occurrences.clear();
  for (std::size_t j = 0; j < end; ++j) frame.occurrences[frame.motion_rows_now[j].key] += 1;
}

// Last frame's record of `identity`, looked up by table: filled on the first lookup of the frame.
[[gnu::noinline]] const MotionEntry* seen_before(FigureFrame& frame, bool& indexed, std::uint64_t identity) {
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

// The slot of a batch key, given one the first time the key is seen.
[[gnu::noinline]] std::uint32_t slot_of(FigureBatches& batches, const BatchKey& key) {
  const auto [at, added] = batches.slots.try_emplace(key, static_cast<std::uint32_t>(batches.keys.size()));
  if (added) batches.keys.push_back(key);
  return at->second;
}

// Writes instance records at the end of the frame's lists, with the batch of the last key asked for: consecutive
// parts of a crowd nearly always go to the same batch, where a lookup in the ordered map would compare its keys
// for each part.
struct BatchCursor {
  BatchKey key{};
  std::uint32_t slot = kNone;

  // `now` with its flags word `flags`, and `before`.
  [[gnu::always_inline]] void add(FigureFrame& frame, const BatchKey& k, const GpuFigure& now, std::uint32_t flags,
                                  const GpuBefore& before) {
    if (slot == kNone || key != k) [[unlikely]] {
      key = k;
      slot = slot_of(frame.batches, k);
    }
    std::vector<BatchRun>& runs = frame.batches.runs;
    const auto at = static_cast<std::uint32_t>(frame.gpu_now.size());
    if (runs.empty() || runs.back().slot != slot) [[unlikely]] {
      runs.push_back({slot, at, at});
    }
    runs.back().end = at + 1;
    frame.gpu_now.push_back(now);
    frame.gpu_now.back().flags = flags;
    frame.gpu_before.push_back(before);
  }
};

// The draws of the frame's runs in key order, each batch's records in the order they were written: moved batch by
// batch into the spare lists unless the runs are in key order already.
void gather_draws(FigureFrame& frame) {
  FigureBatches& b = frame.batches;
  frame.draws.clear();
  bool sorted = true;
  for (std::size_t r = 1; r < b.runs.size() && sorted; ++r) {
    sorted = b.keys[b.runs[r - 1].slot] < b.keys[b.runs[r].slot];
  }
  if (sorted) {
    for (const BatchRun& run : b.runs) {
      const BatchKey& key = b.keys[run.slot];
      frame.draws.push_back({key.sheet, key.primitive, key.kind, run.first, run.end});
    }
    return;
  }
  b.first_run.assign(b.keys.size(), kNone);
  b.last_run.assign(b.keys.size(), kNone);
  b.next_run.assign(b.runs.size(), kNone);
  for (std::size_t r = 0; r < b.runs.size(); ++r) {
    const std::uint32_t slot = b.runs[r].slot;
    if (b.first_run[slot] == kNone) {
      b.first_run[slot] = static_cast<std::uint32_t>(r);
    } else {
      b.next_run[b.last_run[slot]] = static_cast<std::uint32_t>(r);
    }
    b.last_run[slot] = static_cast<std::uint32_t>(r);
  }
  b.spare_now.clear();
  b.spare_before.clear();
  for (const auto& [key, slot] : b.slots) {
    const auto first = static_cast<std::uint32_t>(b.spare_now.size());
    for (std::uint32_t r = b.first_run[slot]; r != kNone; r = b.next_run[r]) {
      const BatchRun& run = b.runs[r];
      b.spare_now.insert(b.spare_now.end(), frame.gpu_now.begin() + run.first, frame.gpu_now.begin() + run.end);
      b.spare_before.insert(b.spare_before.end(), frame.gpu_before.begin() + run.first,
                            frame.gpu_before.begin() + run.end);
    }
    const auto end = static_cast<std::uint32_t>(b.spare_now.size());
    if (end > first) frame.draws.push_back({key.sheet, key.primitive, key.kind, first, end});
  }
  std::swap(frame.gpu_now, b.spare_now);
  std::swap(frame.gpu_before, b.spare_before);
}

// Figures are placed a block at a time before they are planned: each one's centre and its distance from the eye
// over its scale. The square root and quotient of one figure's distance took longer than the rest of its planning
// could hide; a block's are taken four at a time, each rounded as one figure's alone.
constexpr std::size_t kPlacedBlock = 8;

// Left unwritten where it is made (its lanes are each written before they are read): zeroing it for every block
// took about 6 % of planning.
struct PlacedBlock {
  std::array<const SheetShape*, kPlacedBlock> sheets;  // null: not loaded (not planned)
  std::array<std::array<float, 4>, kPlacedBlock> centres;
  std::array<float, kPlacedBlock> distances;
  // The centres' components and the scales by lane, for `measure`.
  std::array<float, kPlacedBlock> x, y, z, scale;

  void add(std::size_t slot, const FigureInstance& f, const SheetShape* sheet) {
    sheets[slot] = sheet;
    centres[slot] = sheet != nullptr ? place_point(f.transform, sheet->centre) : std::array<float, 4>{};
    x[slot] = centres[slot][0];
    y[slot] = centres[slot][1];
    z[slot] = centres[slot][2];
    scale[slot] = f.scale;
  }

  // Each distance: |centre − eye| / max(scale, 0.0001), the squares summed x, y, z in that order. Lanes from
  // `count` on measure zeros.
  void measure(std::size_t count, const std::array<float, 3>& eye) {
    for (std::size_t j = count; j < kPlacedBlock; ++j) x[j] = y[j] = z[j] = scale[j] = 0.0f;
#if defined(__SSE2__)
    for (std::size_t j = 0; j < kPlacedBlock; j += 4) {
      const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&x[j]), _mm_set1_ps(eye[0]));
      const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&y[j]), _mm_set1_ps(eye[1]));
      const __m128 dz = _mm_sub_ps(_mm_loadu_ps(&z[j]), _mm_set1_ps(eye[2]));
      const __m128 length =
          _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
      // max(0.0001, s) keeps s when s is not a number, as std::max(s, 0.0001) does.
      const __m128 over = _mm_max_ps(_mm_set1_ps(0.0001f), _mm_loadu_ps(&scale[j]));
      _mm_storeu_ps(&distances[j], _mm_div_ps(length, over));
    }
#else
    for (std::size_t j = 0; j < kPlacedBlock; ++j) {
      const float dx = x[j] - eye[0], dy = y[j] - eye[1], dz = z[j] - eye[2];
      distances[j] = std::sqrt(dx * dx + dy * dy + dz * dz) / std::max(scale[j], 0.0001f);
    }
#endif
  }
};

}  // namespace

std::uint64_t plan_figures(FigureFrame& frame, const PlanView& view) {
  const PlaneSet planes(unit_view_planes(view.view_proj));
  const PlaneSet shadow_planes(view.shadow_planes);
  frame.batches.runs.clear();
  frame.gpu_now.clear();
  frame.gpu_before.clear();
  Row shift{};
  if (frame.last_origin) {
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
    held_mask |= top_bit(frame.held_keys.back());
  }

  const bool gather = view.shadow_views != 0 && (view.shadow_mask & 1u) != 0;
  std::uint64_t visible = 0;
  // True while every figure so far has the key last frame's figure at its place had: ranks are then last
  // frame's, and `occurrences` is not filled.
  bool in_order = true;
  bool indexed = false;  // `motion_before` filled this frame
  BatchCursor main_batch;
  BatchCursor cast_batch;
  const SheetShape* sheet_of = nullptr;  // the sheet of `sheet_id`, null when not loaded
  std::uint32_t sheet_id = 0;
  bool sheet_known = false;
  const std::vector<MotionEntry>& before_rows = frame.motion_rows_before;
  for (std::size_t block = 0; block < frame.instances.size(); block += kPlacedBlock) {
    const std::size_t block_end = std::min(frame.instances.size(), block + kPlacedBlock);
    PlacedBlock placed;
    for (std::size_t index = block; index < block_end; ++index) {
      const FigureInstance& f = frame.instances[index];
      if (!sheet_known || f.sheet != sheet_id) {
        const auto found = frame.sheets.find(f.sheet);
        sheet_of = found != frame.sheets.end() ? &found->second : nullptr;
        sheet_id = f.sheet;
        sheet_known = true;
      }
      placed.add(index - block, f, sheet_of);
    }
    placed.measure(block_end - block, view.eye);
    for (std::size_t index = block; index < block_end; ++index) {
      const FigureInstance& f = frame.instances[index];
      const std::uint64_t key = figure_key(f.parts, f.motion_key, f.sheet);
      const MotionEntry* here = index < before_rows.size() ? &before_rows[index] : nullptr;
      if (in_order) {
        const bool held = (held_mask & top_bit(key)) != 0 &&
                          std::find(frame.held_keys.begin(), frame.held_keys.end(), key) != frame.held_keys.end();
        if (here == nullptr || here->key != key || held) {
          in_order = false;
          count_occurrences(frame, index);
        }
      }
      const std::uint32_t n = in_order ? here->rank : frame.occurrences[key]++;
      const std::uint64_t identity = identity_of(key, n);
      const std::array<float, 12> rows = rows_of(f.transform);
      frame.motion_rows_now.push_back({rows, f.bone_start, n, key});
      const std::size_t slot = index - block;
      if (placed.sheets[slot] == nullptr) continue;
      const SheetShape& sheet = *placed.sheets[slot];
      const std::array<float, 4>& c = placed.centres[slot];
      const float d = placed.distances[slot];
      if (!(d <= sheet.draw_distance)) continue;
      const float r = f.scale * sheet.radius;
      const bool main = f.shadow_only == 0 && !planes.outside(c, r);
      // A caster too small for two texels of the near cascade would only flicker there.
      const bool caster = gather && r >= 2.0f * view.shadow_unit && !shadow_planes.outside(c, r);
      if (!main && !caster) continue;
      if (main) visible += 1;
      const LevelChoice level = level_at(sheet.distances, sheet.draw_distance, d);
      const bool settled = level.t >= 1.0f || level.a == level.b;
      // The caster's level: the one that dominates the cross-fade.
      const std::uint32_t dominant = level.t >= 0.5f ? level.b : level.a;

      GpuFigure now;
      now.rows = rows;
      now.bone_start = static_cast<std::uint32_t>(f.bone_start);
      now.look_start = f.look_start;
      now.look_word = f.look_word;
      GpuBefore before;
      const MotionEntry* seen =
          here != nullptr && identity_of(*here) == identity ? here : seen_before(frame, indexed, identity);
      if (seen != nullptr) {
        before.rows = rows_moved(seen->rows, shift);
        before.bone_start = static_cast<std::uint32_t>(seen->bone_start);
      } else {
        before.rows = now.rows;
        before.bone_start = kPaletteSame;
      }
      const auto levels = static_cast<std::uint32_t>(sheet.distances.size());
      const std::uint32_t motion_bits = f.motion_key & 0xFFFFFFu;
      const auto add = [&](std::uint32_t primitive, float fade) __attribute__((always_inline)) {
        main_batch.add(frame, {0, f.sheet, primitive}, now, motion_bits + fade_bits(fade), before);
      };
      // A shadow is drawn whole (no fade) and has no motion of its own.
      GpuBefore still;
      if (caster) {
        still.rows = now.rows;
        still.bone_start = kPaletteSame;
      }
      const auto cast = [&](std::uint32_t primitive) __attribute__((always_inline)) {
        cast_batch.add(frame, {1, f.sheet, primitive}, now, motion_bits, still);
      };
      const std::size_t part_count = std::min<std::size_t>(sheet.parts.size(), 64);
      const std::uint64_t shown = part_count < 64 ? f.parts & ((std::uint64_t{1} << part_count) - 1) : f.parts;
      for (std::uint64_t bits = shown; bits != 0; bits &= bits - 1) {
        const std::vector<std::uint32_t>& list = sheet.parts[static_cast<std::size_t>(std::countr_zero(bits))];
        if (list.empty()) continue;
        const std::size_t last = list.size() - 1;
        if (caster && dominant <= levels) cast(list[std::min<std::size_t>(last, dominant + 1)]);
        if (!main) continue;
        const auto primitive_at = [&](std::uint32_t l) -> std::optional<std::uint32_t> {
          if (l > levels) return std::nullopt;
          return list[std::min<std::size_t>(last, l)];
        };
        const std::optional<std::uint32_t> a = primitive_at(level.b);
        const std::optional<std::uint32_t> b = primitive_at(level.a);
        const bool draw_a = a && (level.t > 0.0f || level.a == level.b);
        const bool draw_b = b && !settled;
        if (settled || (draw_a && draw_b && *a == *b)) {
          if (draw_a) add(*a, 0.0f);
          continue;
        }
        if (draw_a) add(*a, level.t);
        if (draw_b) add(*b, level.t > 0.0f ? -level.t : 0.0f);
      }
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
  BatchCursor held_batch;
  for (std::size_t i = 0; i < frame.view_model_items.size(); ++i) {
    const ViewModelItem& item = frame.view_model_items[i];
    const std::uint64_t key = frame.held_keys[i];
    const std::uint32_t n = frame.occurrences[key]++;
    const std::uint64_t identity = identity_of(key, n);
    const Columns w = compose(frame.view_model_frame, item.transform);
    frame.view_model_now[identity] = w;
    const auto found = frame.sheets.find(item.sheet);
    if (found == frame.sheets.end()) continue;
    const SheetShape& sheet = found->second;
    const Row& x = w[0];
    const Row& y = w[1];
    const Row& z = w[2];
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
      before.rows = rows_moved(rows_of(*seen), shift);
      before.bone_start = kNone;
    } else {
      before.rows = now.rows;
      before.bone_start = kPaletteSame;
    }
    const std::size_t part_count = std::min<std::size_t>(sheet.parts.size(), 64);
    for (std::size_t k = 0; k < part_count; ++k) {
      if (((item.parts >> k) & 1u) == 0 || sheet.parts[k].empty()) continue;
      held_batch.add(frame, {kind, item.sheet, sheet.parts[k][0]}, now, kHeldFlags, before);
    }
  }
  // The portraits' figures: in the same instance buffers and palette as the world's, so the studio passes bind
  // what the frame's passes bind; they stand still.
  BatchCursor studio_batch;
  for (const StudioFigure& figure : frame.studio_figures) {
    const auto found = frame.sheets.find(figure.sheet);
    if (found == frame.sheets.end()) continue;
    const SheetShape& sheet = found->second;
    GpuFigure now;
    now.rows = rows_of(figure.transform);
    now.bone_start = figure.bone_start;
    now.look_start = figure.look_start;
    now.look_word = figure.look_word;
    GpuBefore still;
    still.rows = now.rows;
    still.bone_start = kPaletteSame;
    const auto kind = static_cast<std::uint8_t>(4 + figure.view);
    const std::size_t part_count = std::min<std::size_t>(sheet.parts.size(), 64);
    for (std::size_t k = 0; k < part_count; ++k) {
      if (((figure.parts >> k) & 1u) == 0 || sheet.parts[k].empty()) continue;
      studio_batch.add(frame, {kind, figure.sheet, sheet.parts[k][0]}, now, figure.flags, still);
    }
  }

  gather_draws(frame);
  FigureStats stats;
  stats.pushed = frame.instances.size();
  stats.visible = visible;
  for (const FigureDraw& draw : frame.draws) {
    const auto sheet = frame.sheets.find(draw.sheet);
    if (sheet == frame.sheets.end()) ov_base::fatal("no entry found for key");
    const std::uint64_t count = draw.end - draw.first;
    if (draw.kind == 1) {
      stats.shadow_batches += 1;
      stats.shadow_instances += count;
    } else {
      stats.main_batches += 1;
      stats.main_instances += count;
      const std::uint32_t indices =
          draw.primitive < sheet->second.index_counts.size() ? sheet->second.index_counts[draw.primitive] : 0;
      stats.main_triangles += count * (indices / 3);
    }
  }
  stats.palette_bytes = frame.palette.size() * 16;
  frame.stats = stats;
  return visible;
}

}  // namespace ov_render::figures
