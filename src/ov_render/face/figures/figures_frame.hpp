// This file defines the figures of one frame before they reach the GPU: `FigureFrame`, which the frame sync
// and presenters fill each frame (`push_figure` with a figure's bones, look and instance; `push_palette_points`
// for a look alone) and which `plan_figures` turns into batches: each figure culled against the main view, given
// a level of detail by its distance with a dithered cross-fade between levels, matched with its previous frame
// for motion vectors, and every drawn part added to the batch of its draw kind, sheet and primitive. The result
// is the palette rows, the two 64-byte instance records of each drawn part ("figure instances" and "figure
// instances before") and one `FigureDraw` per batch in sorted order; `prepare` (figures.hpp) uploads them.
//
// Draw kinds: 0 the main view, 1 the near sun-shadow view, 2 and 3 the view model (3 mirrored), 4 + n studio
// view n. Sheets (`SheetShape`) are what the planning reads of an uploaded sheet (figures_sheet.hpp).
//
// Palette rows are 16 bytes: rows 0 and 1 the held light, then per figure its bone rows (three a bone, the
// rows of its 3 × 4 matrix) and its look rows: the shows row (a 128-bit mask), one tint row a look part, two
// coat rows when it has a coat, and four arms rows when it has arms, after the coat rows.
#pragma once

#include "ov_base/keeping_list.hpp"
#include "ov_render/face/renderer/identity_table.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_render::figures {

using Row = std::array<float, 4>;
using Rgb = std::array<float, 3>;
using Columns = std::array<Row, 4>;  // x axis, y axis, z axis, translation
using Matrix = std::array<float, 16>;  // 4 × 4, column-major

// Palette rows; a row is written as the list grows by it, unless it holds what it held last frame: the cut at
// each frame leaves the rows beyond it as they were (`KeepingList`), for figures whose bones did not change.
using Palette = ov_base::KeepingList<Row>;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kPaletteSame = 0xFFFFFFFEu;
inline constexpr std::uint32_t kLookArms = 0x80000000u;
inline constexpr std::uint32_t kLookCoat = 0x40000000u;
inline constexpr std::uint32_t kLookCount = 0x3FFFFFFFu;
inline constexpr float kDrawDistance = 150.0f;
inline constexpr Row kHeldLightColour{0.6f, 0.44724253f, 0.31626907f, 1.0f};

// A coat of arms: the field's two colours and division, the charge's colour and cells (bit i of the 81-bit
// mask: cell i of a 9 × 9 grid).
struct FigureArms {
  Rgb field_a{};
  Rgb field_b{};
  std::uint32_t division = 0;
  Rgb charge{};
  std::array<std::uint32_t, 3> cells{};
};

// An animal's coat: its colour, the mark zones shown (bit 1: patched), the marks' colour and seed.
struct FigureCoat {
  Rgb colour{};
  std::uint32_t zones = 0;
  Rgb mark{};
  float mark_seed = 0.0f;
};

// What a figure looks like: a tint per look part, which look parts show, and an optional coat and arms.
struct FigureLook {
  std::vector<Rgb> tints;
  std::optional<FigureArms> arms;
  std::array<std::uint32_t, 4> shows{kNone, kNone, kNone, kNone};
  std::optional<FigureCoat> coat;
};

struct FigureInstance {
  Columns transform{};
  std::uint64_t parts = 0;
  std::uint32_t sheet = 0;
  float scale = 1.0f;  // the longest axis
  std::int32_t bone_start = -1;
  std::uint32_t look_start = kNone;
  std::uint32_t look_word = 0;
  std::uint32_t motion_key = 0;
  std::uint8_t shadow_only = 0;
};

// One record of "figure instances": the transform's three rows, then bone start, look start, look word and the
// flags (bits 0..23 the motion key, 24..29 the fade share q of 64, 30 the complementary dither, 31 held).
struct GpuFigure {
  std::array<float, 12> rows{};
  std::uint32_t bone_start = kNone;
  std::uint32_t look_start = kNone;
  std::uint32_t look_word = 0;
  std::uint32_t flags = 0;
};
static_assert(sizeof(GpuFigure) == 64);

// One record of "figure instances before": the previous rows and bone start.
struct GpuBefore {
  std::array<float, 12> rows{};
  std::uint32_t bone_start = kPaletteSame;
  std::array<std::uint32_t, 3> zero{};
};
static_assert(sizeof(GpuBefore) == 64);

// What planning reads of an uploaded sheet.
struct SheetShape {
  std::vector<std::vector<std::uint32_t>> parts;  // per part its primitives, finest level first
  std::vector<std::uint32_t> index_counts;         // per primitive
  std::vector<std::array<float, 3>> joints;        // rest positions
  std::uint32_t bone_count = 0;
  std::vector<float> distances;  // level distances
  std::array<float, 3> centre{};
  float radius = 0.0f;
  float draw_distance = kDrawDistance;
  bool double_sided = false;
};

// One batch as a pass draws it: one primitive over instances [first, end).
struct FigureDraw {
  std::uint32_t sheet = 0;
  std::uint32_t primitive = 0;
  std::uint8_t kind = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const FigureDraw&, const FigureDraw&) = default;
};

struct BatchKey {
  std::uint8_t kind = 0;
  std::uint32_t sheet = 0;
  std::uint32_t primitive = 0;
  friend auto operator<=>(const BatchKey&, const BatchKey&) = default;
};

// A stretch of consecutive instance records of one batch, in the order planning wrote them.
struct BatchRun {
  std::uint32_t slot = 0;  // the batch's index in `FigureBatches::keys`
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

// How planning gathers a frame's batches. Each instance record is written once, where planning reaches it, at
// the end of `gpu_now` and `gpu_before`, and consecutive records of one batch make a run. A crowd drawn at one
// level writes its runs in batch order already, and each run is a draw; otherwise (casters beside the seen
// figures, cross-fades between two levels) the runs are gathered batch by batch into the spare lists, which then
// trade places with `gpu_now` and `gpu_before`. A key keeps its slot across frames, so that a steady frame
// allocates nothing.
struct FigureBatches {
  std::map<BatchKey, std::uint32_t> slots;  // key → slot, walked in key order to gather
  std::vector<BatchKey> keys;               // by slot
  std::vector<BatchRun> runs;
  std::vector<std::uint32_t> first_run;  // by slot, while gathering; kNone for none
  std::vector<std::uint32_t> last_run;   // by slot, while gathering
  std::vector<std::uint32_t> next_run;   // by run: the next run of its batch, or kNone
  std::vector<GpuFigure> spare_now;
  std::vector<GpuBefore> spare_before;
};

// A figure's motion record of one frame, in planning order: its transform (as the instance record's three rows)
// and bone start, found again next frame by identity = (key ^ rank) × 0x9e3779b97f4a7c15, where rank counts the
// figures of that key before it.
struct MotionEntry {
  std::array<float, 12> rows{};
  std::int32_t bone_start = -1;
  std::uint32_t rank = 0;
  std::uint64_t key = 0;
};
static_assert(sizeof(MotionEntry) == 64);

// The counters of the last planning, in this order.
struct FigureStats {
  std::uint64_t pushed = 0;
  std::uint64_t visible = 0;
  std::uint64_t main_instances = 0;
  std::uint64_t main_batches = 0;
  std::uint64_t main_triangles = 0;
  std::uint64_t shadow_batches = 0;
  std::uint64_t shadow_instances = 0;
  std::uint64_t palette_bytes = 0;
  friend bool operator==(const FigureStats&, const FigureStats&) = default;
};

// One rigid piece of the first-person view model, which the frame sync writes: its transform in camera space,
// the parts it shows, its sheet and its look rows. Never culled, always drawn at the sheet's finest level, by
// the held light.
struct ViewModelItem {
  Columns transform{};
  std::uint64_t parts = 0;
  std::uint32_t sheet = 0;
  std::uint32_t look_start = kNone;
  std::uint32_t look_word = 0;
};

// One figure of a studio view n (a portrait, drawn under kind 4 + n): placed in the studio's own space, every
// shown part at its sheet's finest level, never culled and without motion. Its bone and look rows are in the
// frame's palette with the world's (`push_studio_figure`).
struct StudioFigure {
  Columns transform{};
  std::uint64_t parts = 0;
  std::uint32_t sheet = 0;
  std::uint32_t view = 0;  // 0..3
  std::uint32_t bone_start = kNone;
  std::uint32_t look_start = kNone;
  std::uint32_t look_word = 0;
  std::uint32_t flags = 0;
};

// A figure's pose generation as its poser hands it to `push_figure`: a number the poser gives its bones each
// time it writes them, never given to any other bones (`ov_anim::next_pose` hands them out). `kPoseChanged`
// says the poser keeps no such number: the rows are written every frame.
inline constexpr std::uint64_t kPoseChanged = 0;

// One figure of a batch push (`push_figures`): what `push_figure` is given for it. The bones and the look are
// borrowed until the push returns.
struct FigurePush {
  Columns transform{};
  std::span<const Matrix> bones;
  const FigureLook* look = nullptr;
  std::uint64_t parts = 0;
  std::uint64_t pose = kPoseChanged;
  std::uint32_t sheet = 0;
  std::uint32_t motion_key = 0;
};

// What a figure pushed last frame wrote, by push order: where its bones came from (address, length and pose
// generation), where its rows start, how many of them are bone rows (with the zero rows of missing bones) and
// how many in all, after which cut, and whether its bone rows were kept rather than written. The address is
// compared and fetched ahead by, never read through: what it pointed at may be gone.
struct PushSource {
  std::uintptr_t bones = 0;
  std::uint64_t pose = kPoseChanged;
  std::uint32_t bone_bytes = 0;
  std::uint32_t start = 0;
  std::uint32_t bone_rows = 0;
  std::uint32_t rows = 0;
  std::uint32_t cut = 0;  // the frame's cut count when it was pushed
  bool kept = false;
};

inline constexpr Columns kIdentityColumns{Row{1.0f, 0.0f, 0.0f, 0.0f}, Row{0.0f, 1.0f, 0.0f, 0.0f},
                                          Row{0.0f, 0.0f, 1.0f, 0.0f}, Row{0.0f, 0.0f, 0.0f, 1.0f}};
// The flags word of a view-model piece: held (bit 31), no motion key.
inline constexpr std::uint32_t kHeldFlags = 0x80000000u;

struct FigureFrame {
  std::optional<std::array<double, 3>> last_origin;
  // The view model: the frame that carries its items from camera space into render space, the items, and
  // each item's world transform by identity this frame and last.
  Columns view_model_frame = kIdentityColumns;
  std::vector<ViewModelItem> view_model_items;
  std::vector<StudioFigure> studio_figures;  // this frame's portraits' figures, in view order
  IdentityTable<Columns> view_model_now;
  IdentityTable<Columns> view_model_before;
  std::map<std::uint32_t, SheetShape> sheets;
  // Motion records this frame and last in planning order. A crowd is mostly pushed in the order of its last
  // frame, so planning first reads last frame's record at the same place: while every key so far is the one
  // last frame had there, the rank is last frame's too, and no table is read. Where the order breaks, the
  // figures so far are counted into `occurrences` (key → figures seen) and last frame's records into
  // `motion_before` (identity → index, a later record of an identity replacing an earlier one); both tables are
  // filled only then, and keep their slots across frames. Random reads of tables as large as a crowd missed
  // the cache for nearly every figure.
  std::vector<MotionEntry> motion_rows_now;
  std::vector<MotionEntry> motion_rows_before;
  IdentityTable<std::uint32_t> motion_before;
  IdentityTable<std::uint32_t> occurrences;
  // The keys of this frame's view-model pieces, and a mask of their top six bits: a figure with one of those
  // keys is counted in `occurrences`, as the pieces' ranks follow the figures'.
  std::vector<std::uint64_t> held_keys;
  FigureBatches batches;
  FigureStats stats;
  std::vector<FigureInstance> instances;
  Palette palette{Row{}, kHeldLightColour};
  // What each figure pushed wrote (`PushSource`), by push order, each entry rewritten as its figure is pushed
  // and marked with the cut it followed. Between two cuts rows are only ever appended, and a cut leaves the
  // rows of the frame before in place beyond the two held-light rows (a `KeepingList` shows them again as it
  // grows within its capacity). So a figure pushed at the same place, with the same bones source, bone rows
  // and pose generation as the figure an entry of the last frame describes finds its bone rows already there,
  // and neither reads its bones nor writes them. An entry older than the last frame (its index filled since
  // by an instance appended without `push_figure`) describes rows that may have been written over, and is
  // never kept. A palette that moved, as it grew or in its owner's hands between frames, carries only the rows
  // below its size (`rows_moved`, seen by its count of moves): no figure keeps after that in the frame.
  std::vector<PushSource> sources;
  std::uint32_t cut = 0;  // cuts so far
  bool rows_moved = false;          // the palette moved since the cut, or since the frame before's last push
  std::uint64_t palette_moves = 0;  // the palette's `moves()` as the last push left it
  // A crowd too large for the caches: its bones come from memory and its rows are written to lines that have
  // left the caches, and the processor's own fetching leaves much of that waiting exposed. As a crowd is
  // mostly pushed in last frame's order, `push_figure` fetches the bones that the figure three places on took
  // last frame, and the rows it will write, while it writes this one's; a figure whose rows were kept last
  // frame is likely kept again and is not fetched. `fetching` is set at the cut when last frame's palette held
  // 4 MiB of rows or more; below that (a crowd of a thousand) the rows and bones are still in the shared cache
  // and the fetches would only cost.
  bool fetching = false;
  // A batch push's figures as its caller gave them, and each one's rows (`kNone`: no figure at that index):
  // lists kept between frames, never cut, so that a batch of the size of the last writes no more than its
  // figures.
  std::vector<FigurePush> batch;
  std::vector<std::uint32_t> batch_rows;
  // What the last planning leaves for the upload: the draws and their instance records in draw order.
  std::vector<FigureDraw> draws;
  std::vector<GpuFigure> gpu_now;
  std::vector<GpuBefore> gpu_before;
};

// The frame sync's cut at the frame start: no figures, no view-model items and no studio figures, the palette
// back to the two held-light rows.
void clear_figures(FigureFrame& frame);

// Appends a view-model piece with its look (none: no look rows) and returns its index.
std::uint32_t push_view_model_item(FigureFrame& frame, std::uint32_t sheet, std::uint64_t parts,
                                   const Columns& transform, const FigureLook* look);

// Appends a figure of studio view `view` with its bone rows (padded to its sheet's bones as `push_figure` pads
// them) and look rows, always written, and returns its index among the studio figures. `flags` is its
// instance's flags word.
std::uint32_t push_studio_figure(FigureFrame& frame, std::uint32_t view, std::uint32_t sheet, std::uint64_t parts,
                                 const Columns& transform, std::span<const Matrix> bones, const FigureLook* look,
                                 std::uint32_t flags);

// Appends a look's rows; (kNone, 0) without one.
std::pair<std::uint32_t, std::uint32_t> push_palette_points(FigureFrame& frame, const FigureLook* look);

// Appends a figure with its bones (rows of each 4 × 4 column-major matrix), look and motion key and returns its
// index. When its sheet is known and has more joints than bones were given, zero rows fill the rest, so the
// sheet's joints never read another figure's rows.
//
// `pose` is the bones' pose generation (`kPoseChanged`: none). When the figure pushed at this place in last
// frame's order had the same bones (address and count), the same pose generation other than `kPoseChanged`,
// the same bone rows and started its rows where this one starts, its bone rows are left as they are: the
// bones are not read. Anything else (another order, other bones, a new generation, a palette cut short or
// moved) writes them. A caller must give its bones a new generation whenever it writes them: bones changed
// under an unchanged generation are drawn as they were last frame. Look rows are always written.
std::uint32_t push_figure(FigureFrame& frame, std::uint32_t sheet, std::uint64_t parts, const Columns& transform,
                          std::span<const Matrix> bones, const FigureLook* look, std::uint32_t motion_key,
                          std::uint64_t pose = kPoseChanged);

// How a batch push asks its caller for figure `index` of the batch: written into `out`, or false for none at
// that index.
struct FigureFill {
  void* context = nullptr;
  bool (*call)(void* context, std::size_t index, FigurePush& out) = nullptr;
};

// Pushes figures 0..count-1 of a batch as `fill` gives them, in that order, as `push_figure` one after the
// other would: the same instance records, the same rows where it puts them, the same bone rows kept; the first
// figure takes the next index. A batch of a few thousand figures or more is asked for and written on the job
// threads as well, in parts of its indices, each figure by one thread, so the bytes are those of one writer:
// `fill` is then called from several threads at once, once for each index, and writes nothing but its `out`
// and what belongs to that index alone.
void push_figures(FigureFrame& frame, std::size_t count, FigureFill fill);

// Batches of fewer figures than this are pushed on the caller's thread, each as it comes.
inline constexpr std::size_t kSplitFigures = 2048;

template <class Fill>
requires std::is_invocable_r_v<bool, Fill&, std::size_t, FigurePush&>
void push_figures(FigureFrame& frame, std::size_t count, Fill&& fill) {
  if (count < kSplitFigures) {
    for (std::size_t i = 0; i < count; ++i) {
      FigurePush f;
      if (fill(i, f)) push_figure(frame, f.sheet, f.parts, f.transform, f.bones, f.look, f.motion_key, f.pose);
    }
    return;
  }
  using Function = std::remove_reference_t<Fill>;
  // Borrowed until the push returns; the call restores the fill's own type.
  void* context = const_cast<void*>(static_cast<const void*>(&fill));
  push_figures(frame, count, FigureFill{context, [](void* erased, std::size_t index, FigurePush& out) -> bool {
                                          return (*static_cast<Function*>(erased))(index, out);
                                        }});
}

// The same for figures already listed.
inline void push_figures(FigureFrame& frame, std::span<const FigurePush> figures) {
  push_figures(frame, figures.size(), [figures](std::size_t index, FigurePush& out) {
    out = figures[index];
    return true;
  });
}

// The world frame of joint `bone` of figure `instance` pushed this frame: axes = M × (the bone matrix B's axis
// columns), origin = M × (B × (j, 1)) + t, with (M, t) the figure's transform and j the joint's rest position
// in its sheet. B is read from the figure's bone rows when it has them and the joint is one of the sheet's
// bones, else it is the identity (a rigid figure's joints stay at rest). None when the figure, its sheet or
// the joint is unknown. Bone rows beyond the palette are a broken invariant and stop the program.
std::optional<Columns> bone_matrix(const FigureFrame& frame, std::uint32_t instance, std::uint32_t bone);

// The main view as planning reads it, and the sun-shadow views of the frame: the first is the near cascade,
// the only one figures cast into (its six box planes, inside when dot(normal, p) + distance >= 0, and its
// metres a texel). Casters are gathered only when there is a shadow view and bit 0 of the mask (the near
// cascade drawn this frame) is set.
struct PlanView {
  Matrix view_proj{};
  std::array<float, 3> eye{};
  std::array<double, 3> origin{};
  std::array<Row, 6> shadow_planes{};
  float shadow_unit = 0.0f;
  std::uint64_t shadow_views = 0;
  std::uint8_t shadow_mask = 0;
};

// Culls, picks levels, matches motion and fills `draws`, `gpu_now` and `gpu_before`; returns the number of
// figures visible in the main view. A figure whose bounding sphere lies in the near shadow cascade and spans
// at least two of its texels casts (draw kind 1) at one level coarser than it is seen, whether or not the
// main view sees it.
std::uint64_t plan_figures(FigureFrame& frame, const PlanView& view);

// The level-of-detail choice of a figure at `distance` (over its scale): levels a and b and the share t of b.
struct LevelChoice {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  float t = 1.0f;
  friend bool operator==(const LevelChoice&, const LevelChoice&) = default;
};
LevelChoice choose_level(std::span<const float> distances, float draw_distance, float distance);

// The fade share of a level drawn at fade `v` (0: none) in the flags' bits 24..30.
std::uint32_t fade_bits(float v);

}  // namespace ov_render::figures
