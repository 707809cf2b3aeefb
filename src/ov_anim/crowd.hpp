// This file defines the crowd of townsfolk: `Crowd` holds one `CrowdFigure` per drawn person, each with its
// animator, this frame's `CrowdMove`, an optional clip-on model and the skinning palettes it leaves behind.
// Each frame the owner shifts the origin when it moved, writes the moves and activities, asks `plan` which
// figures are due (by distance band and frame counter, keeping the work under a budget by pulling the bands in
// and stepping the far band less often, and sorting figures that play one clip together), and then steps the
// due figures, over disjoint runs on the job threads (`run`) or in one call of `Crowd::update`.
//
// `step_figure` is one figure's frame: the lagged drawn position, feet, walk cycle against the activity clips,
// layers, posture, breathing, fidgets, leans, look, stance, reach, ladder and skinning. It writes only its own
// figure and reads the shared clip set, bodies and ground query, which must be safe to read from several
// threads. Planning, sorting, adding, removing and shifting run on the owner's thread while nothing steps.
//
// Positions are relative to the render origin. Moves come from replicated views and may hold anything: a
// move's position or heading that is not finite keeps the last finite one, and a look target, ground or ladder
// that is not finite is dropped; a ladder of no height or slope is not climbed.
#pragma once

#include "ov_anim/animator.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/look.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/skin.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_anim::crowd {

inline constexpr std::uint8_t kOutOfSight = 0xFF;
inline constexpr std::uint32_t kFreeHandle = 0xFFFFFFFFu;
inline constexpr std::uint16_t kNoClip = 0xFFFF;  // a sort key's clip when the main track plays none

// This frame's input for one figure from its owner.
struct CrowdMove {
  std::optional<Vec3> look;                   // a point to look at; absent: the figure looks where it likes
  std::optional<float> ground;                // a fixed ground height (indoors); absent: the crowd's query
  std::optional<std::array<float, 4>> ladder;  // base height, height, slope and stand-off of a ladder climbed
  Vec3 position{};
  float heading = 0.0f;     // 0 faces −Z
  std::uint8_t snap = 0;    // the person jumped: no lag, the feet replant
  std::uint8_t steady = 0;  // drawn exactly at the position
};

// A second model drawn on a figure's skeleton.
struct ClipOn {
  std::uint16_t model = 0;              // index into the bodies
  std::optional<std::vector<Mat4>> fit;  // per-joint fit of that model to the figure's rig
};

// How far the drawn figure trails the move position.
struct Lag {
  std::uint32_t has_previous = 0;
  float previous_x = 0.0f;
  float previous_z = 0.0f;
  float lag = 0.0f;           // metres
  float follow_speed = 0.0f;  // the speed the drawn figure has reached
  float direction_x = 0.0f;   // last unit direction of travel
  float direction_z = 0.0f;
};

struct CrowdFigure {
  // Set by `Crowd::add` and never empty after. Held apart from the record: the plan reorders the records
  // whenever a figure's clip changes, nearly every frame in a large crowd, and a record that only points at its
  // animator is a fraction of the size to move.
  std::unique_ptr<animator::Animator> animator;
  std::optional<ClipOn> clip_on;
  CrowdMove move;
  std::vector<Mat4> palette;          // one matrix per joint of the body model
  // The palette's pose generation (pose_generation.hpp): a new one each time `add` or a step writes it, so
  // that a figure the plan did not step this frame hands the renderer the generation it had last frame.
  std::uint64_t pose = 0;
  std::vector<Mat4> clip_on_palette;  // one per joint of the clip-on model; empty without one
  std::optional<std::vector<Mat4>> fit;
  look::Attention lean;
  std::array<float, 2> grips{};  // left, right
  Lag lag;
  std::uint32_t handle = 0;
  Vec3 shown{};     // where the figure is drawn
  float since = 0.0f;  // seconds since the last step
  std::uint16_t body = 0;
  std::uint8_t due = 0;
  std::uint8_t fresh = 0;  // stepped since it came into sight or got a new clip-on
  std::uint8_t band = kOutOfSight;
  // The main track's playing clip (`kNoClip`: none) as of the last add, `Crowd::set_activity` or step, the
  // only calls that change it: the plan sorts by it and so reads the records alone, in list order, rather than
  // each figure's animator from wherever it lies in memory.
  std::uint16_t playing = kNoClip;
};

// The same height everywhere (a figure on a floor).
struct FixedGround final : GroundQuery {
  float height = 0.0f;
  explicit FixedGround(float h) : height(h) {}
  float height_at(float, float) const override { return height; }
};

// The ground of `ground` where it lies within 0.8 m of `reference`, else the reference (also without one).
struct LooseGround final : GroundQuery {
  const GroundQuery* ground = nullptr;
  float reference = 0.0f;
  LooseGround(const GroundQuery* query, float reference_height) : ground(query), reference(reference_height) {}
  float height_at(float x, float z) const override;
};
LooseGround loose_ground(const GroundQuery* ground, float reference);

// A due figure on the update's walk: where its animator lies in memory, and its place in the figure list.
struct WalkStep {
  std::uintptr_t at = 0;
  std::uint32_t index = 0;
};

// How the due figures are spread over jobs: `parts` runs of `run` figures; parts 0 runs the whole list on the
// caller's thread in one call.
struct SplitPlan {
  std::uint64_t parts = 0;
  std::uint64_t run = 0;
};
// About 64 due figures a job, at most `workers` + 1 parts.
SplitPlan split_plan(std::uint64_t count, std::uint64_t due, std::uint64_t workers);

struct Crowd {
  std::vector<CrowdFigure> figures;  // in the schedule order of the last plan
  std::vector<std::uint32_t> handles;  // handle → index in `figures`, or kFreeHandle
  std::vector<std::uint32_t> free;     // released handles, reused last first
  std::vector<palette::SkinModel> bodies;
  std::uint64_t due = 0;
  std::array<std::uint64_t, 3> band_counts{};
  std::uint32_t frame = 0;
  float budget = 360.0f;  // figures stepped per frame the crowd aims to stay under
  float reach = 1.0f;     // scale of the near and middle bands, 0.35 … 1
  std::uint32_t far_mode = 1;  // the far band is stepped every 4 × far_mode frames
  std::vector<std::uint64_t> order;  // the plan's sorting room, kept from frame to frame
  // Its counting sort's room: the figures of each key, and the sorted pairs (see `plan`).
  std::vector<std::uint32_t> key_counts;
  std::vector<std::uint64_t> sorted;
  // The last run's due figures, part by part (`walk_starts` holds where each part's share begins, and one past
  // the last), kept from frame to frame; `run` writes them, `Crowd::update` orders and steps one part's share.
  std::vector<WalkStep> walk;
  std::vector<std::uint64_t> walk_starts;
  // Every figure as (animator address, handle; `index` holds the handle) in the order the animators lie in
  // memory: the walk's order, which only `add` and `remove` change (the plan moves records, not animators).
  // Made again by the first `run` after either (`walk_order_stale`); `walk_fill` is a run's room for sharing
  // the due figures out to the parts.
  std::vector<WalkStep> walk_order;
  std::vector<std::uint32_t> walk_fill;
  bool walk_order_stale = true;
  // The joints tables of the figures' rigs, one per distinct rig (see `add`); a table no figure holds any more
  // is dropped when a new rig comes.
  std::vector<std::shared_ptr<const rig::Joints>> rigs;

  // Adds a figure with its prepared animator and returns its handle. The animator's rig and posture are taken
  // as they are now, for good: its `joints` are the crowd's table for that rig (one for all figures whose rigs
  // match bit for bit) and its `posture_bones` the bones its posture moves. A body outside `bodies`, or a
  // posture with fewer offsets than rotations, stops the program.
  std::uint32_t add(animator::Animator animator, std::uint16_t body, Vec3 position, float heading, Vec3 shown,
                    std::optional<std::vector<Mat4>> fit, std::optional<ClipOn> clip_on);
  void remove(std::uint32_t handle);
  void set_clip(std::uint32_t handle, std::optional<ClipOn> clip_on);
  void set_move(std::uint32_t handle, const CrowdMove& move);
  void set_activity(const clip::ClipSet& set, std::uint32_t handle, std::uint16_t activity);
  void shift_origin(Vec3 delta);
  // Decides the due figures for a viewer (render space) and a frame of `dt` seconds, adapts reach and far
  // mode, and sorts the figures by (playing clip, band).
  void plan(Vec3 viewer, float dt);
  // The plan's sort of `order`, its (key, list position) pairs, into key order.
  void sort_order();

  // The crowd's joints table for `rig`, made when no table matches it.
  std::shared_ptr<const rig::Joints> joints_of(const Rig& rig);

  CrowdFigure& figure(std::uint32_t handle);
  const CrowdFigure& figure(std::uint32_t handle) const;

  // Steps the figures of `figures` that `walk` names, in the order their animators lie in memory rather than
  // the plan's: each step writes only its own figure, so the order changes no byte, and in a crowd larger than
  // the caches the walk then runs forward through memory instead of jumping across it (`walk` is sorted so
  // unless it comes in that order, as `run` gives it). An index outside `figures` or a named figure out of sight
  // stops the program.
  static void update(const GroundQuery* ground, const clip::ClipSet& set, std::span<const palette::SkinModel> bodies,
                     std::span<CrowdFigure> figures, std::span<WalkStep> walk);
};

// Steps the due figures after a plan, split as `split_plan` says for this machine's job threads.
void run(Crowd& crowd, const GroundQuery* ground, const clip::ClipSet& set);
// The same with a given split (parts 0: everything on the caller's thread).
void run(Crowd& crowd, const GroundQuery* ground, const clip::ClipSet& set, SplitPlan split);

// The main track's playing clip, `kNoClip` when it plays none.
std::uint16_t playing_clip(const animator::Animator& animator);

// One due figure's step, with `ground` the query its feet and lag use (none: the move's heights). With `next`,
// the figure stepped after it, the step asks the memory for the lists that figure's step writes late
// (`fetch_step_lists` parts 1 and 2) part way through its own, rather than all of them at once before it.
void step_figure(CrowdFigure& figure, const GroundQuery* ground, const clip::ClipSet& set,
                 std::span<const palette::SkinModel> bodies, const CrowdFigure* next = nullptr);

// Asks the memory for one part of the lists `figure`'s next step reads and writes, a hint that changes no
// value: part 0 those its track and walk cycle use first, 1 its solved pose and posture, 2 its palettes.
void fetch_step_lists(const CrowdFigure& figure, const clip::ClipSet& set, int part);

// Fills the bone fields of `set` that the figure step reads with the bones of the humanoid rig `rig`, the
// walk clip "walk", the ladder activity "climb" when the set has one, and the talk group "talk".
void fill_bone_fields(clip::ClipSet& set, const Rig& rig);

// A person's animator for `set` on a rig of `proportions`, as the crowd's owner prepares it: seed, speed,
// swing, bounce, breath rate, crouch, foot and limb measures, a small posture and the run clip drawn from
// `seed` (the ranges are in docs/anim.md); a look state for every person.
animator::Animator person_animator(const clip::ClipSet& set, std::uint32_t seed, const BodyProportions& proportions);
// The same for a person whose tracks prefer the activities' alternative variants (`prefers_alternative` 1).
animator::Animator person_animator(const clip::ClipSet& set, std::uint32_t seed, const BodyProportions& proportions,
                                   std::uint8_t prefers_alternative);

}  // namespace ov_anim::crowd

namespace ov_anim {
using crowd::Crowd;
using crowd::loose_ground;
}  // namespace ov_anim
