/*
 * Feeds the figures code a repeatable crowd and condenses the resulting poses into digests that
 * tests can compare. The crowd depends only on the frame number and the number of beings, so equal
 * runs give equal input. The figures themselves carry state from step to step, so comparable
 * digests need the same sequence of frames. Both digests visit figures in id order and hash raw
 * numbers, so a changed value or order is meant to show.
 */
#include "ov_app/testing/figures_feed.hpp"

#include "ov_anim/palette.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <variant>

namespace ov_app::testing {
namespace {

// Beings take these in turn and start over after twelve: being 13 gets entry 1, which is kind 2.
constexpr std::array<std::uint8_t, 12> kKinds{0, 2, 5, 3, 0, 6, 2, 0, 5, 3, 2, 1};

void digest_pose(ov_base::testing::Digest& d, const ov_anim::ModelPose& pose) {
  d.word(pose.positions.size());
  for (const ov_anim::Vec3& p : pose.positions) {
    d.number(p.x);
    d.number(p.y);
    d.number(p.z);
  }
  for (const ov_anim::Quat& q : pose.rotations) {
    d.number(q.x);
    d.number(q.y);
    d.number(q.z);
    d.number(q.w);
  }
}

void digest_matrix(ov_base::testing::Digest& d, const ov_anim::Mat4& m) {
  for (const float v : m) d.number(v);
}

// Sorting keeps the digests independent of the order in which the container yields its entries.
std::vector<std::uint32_t> sorted_ids(const figures::Figures& figures) {
  std::vector<std::uint32_t> ids;
  ids.reserve(figures.figures.size());
  for (const auto& [id, entry] : figures.figures) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// Views are sized and room for the one possible event is reserved here, so that steps reuse this
// storage.
FigureFeed::FigureFeed(std::size_t beings) : beings_(beings) {
  views_.resize(beings);
  events_.reserve(1);
}

void FigureFeed::step(figures::Figures& figures, int frame) {
  const double t = frame / 30.0;
  for (std::size_t k = 0; k < beings_; ++k) {
    ov_sim::view::EntityView& v = views_[k];
    // Clears what the previous frame left, so that fields not set below hold their defaults.
    v = {};
    v.id = static_cast<std::uint32_t>(10 + k);
    v.kind = kKinds[k % kKinds.size()];
    // A circle of radius 2 to 5 m about the being's own centre on a grid 14 m apart, walked at 0.3 to 2.1 rad a
    // second, one being in eight standing.
    const double cx = 14.0 * static_cast<double>(k % 16), cz = 14.0 * static_cast<double>(k / 16);
    const double radius = 2.0 + static_cast<double>(k % 4);
    // Beings 7, 15, 23 and so on stand still. The others differ in pace by index: being 0 walks at
    // 0.3 rad a second, being 9 at 2.1.
    const double pace = (k % 8 == 7) ? 0.0 : 0.3 + 0.2 * static_cast<double>(k % 10);
    const double a = pace * t + 0.7 * static_cast<double>(k);
    v.pos = {cx + radius * std::cos(a), 0.0, cz + radius * std::sin(a)};
    // The heading follows the direction of travel, the circle's tangent (-sin a, cos a) in x and
    // z. At a = 0 the being moves along +z and its heading is 0. A standing being is turned 1 rad
    // away from the tangent.
    v.heading = std::atan2(-std::sin(a), std::cos(a)) + (pace > 0.0 ? 0.0 : 1.0);
    // Speed along the circle, in agreement with the positions: being 0 with radius 2 goes 0.6 m a
    // second.
    v.speed = radius * pace;
    v.body_flag = 1;
    // Steps through 0, 1 and 2, changing every 120 frames (4 s), with neighbours offset by one.
    v.combat_b15 = static_cast<std::uint8_t>((frame / 120 + k) % 3);
    // Each being has state 1 for 75 frames (2.5 s) out of every 300; being 3 starts in it.
    v.state = static_cast<std::uint8_t>((frame / 75 + k) % 4 == 3 ? 1 : 0);
  }
  events_.clear();
  // A blow lands on the last frame of each 45. Frame 44 has being 0 strike being 1, frame 89 being
  // 1 strike being 2, and the last being strikes the first. With a single being attacker and
  // target would be the same, so none is sent.
  if (frame % 45 == 44 && beings_ > 1) {
    ov_sim::systems::combat::BlowLanded blow;
    const std::size_t from = static_cast<std::size_t>(frame / 45) % beings_;
    blow.attacker = static_cast<std::uint32_t>(10 + from);
    blow.target = static_cast<std::uint32_t>(10 + (from + 1) % beings_);
    blow.marked = true;
    events_.emplace_back(blow);
  }
  figures::FigureFrameInput in;
  in.views = views_;
  in.events = events_;
  in.dt = 1.0f / 30.0f;
  // Ids in the feed start at 10, so none of the beings is the player.
  in.player = 1;
  figures::step_figures(figures, in);
}

std::uint64_t figure_rows_digest(const figures::Figures& figures) {
  ov_base::testing::Digest d;
  for (const std::uint32_t id : sorted_ids(figures)) {
    d.word(id);
    const figures::FigureEntry& entry = figures.figures.at(id);
    if (const auto* k = std::get_if<std::unique_ptr<figures::KnightFigure>>(&entry.figure)) {
      const figures::KnightFigure& knight = **k;
      digest_pose(d, knight.anim.model);
      d.number(knight.position.x);
      d.number(knight.position.z);
      d.number(knight.heading);
      // Knights are done here; the lines below expect a beast figure, and `std::get` throws on
      // anything else.
      continue;
    }
    const figures::BeastFigure& b = *std::get<std::unique_ptr<figures::BeastFigure>>(entry.figure);
    d.number(b.position.x);
    d.number(b.position.z);
    d.number(b.heading);
    for (const ov_anim::Mat4& m : b.bones) digest_matrix(d, m);
    for (const figures::HeldProp& p : b.props) digest_matrix(d, p.transform);
    if (const auto* horse = std::get_if<figures::HorseBeastRig>(&b.rig)) digest_pose(d, horse->anim.model);
    if (const auto* foe = std::get_if<figures::FoeBeastRig>(&b.rig)) {
      for (const ov_anim::Mat4& m : foe->foe.beast.bones) digest_matrix(d, m);
    }
    if (const auto* s = std::get_if<figures::SkeletonRig>(&b.rig)) {
      for (const ov_anim::feet::Foot& foot : s->feet.feet) {
        d.number(foot.position.x);
        d.number(foot.position.z);
      }
    }
  }
  // The count goes in before the positions, so that a different number of footfalls changes the
  // digest's input.
  d.word(figures.footfalls.size());
  for (const sound::Footfall& f : figures.footfalls) {
    d.number(f.position[0]);
    d.number(f.position[2]);
  }
  return d.value();
}

// Hashes the matrices computed from each knight's rest rig and current pose, where the digest
// above takes the pose itself. Other figures are skipped, and the two buffers are reused from
// knight to knight.
std::uint64_t knight_bone_rows_digest(const figures::Figures& figures) {
  ov_base::testing::Digest d;
  std::vector<std::uint16_t> bones;
  std::vector<ov_anim::Mat4> rows;
  for (const std::uint32_t id : sorted_ids(figures)) {
    const auto* k = std::get_if<std::unique_ptr<figures::KnightFigure>>(&figures.figures.at(id).figure);
    if (k == nullptr) continue;
    const ov_anim::player::PlayerFigure& anim = (*k)->anim;
    bones.resize(anim.rig.bones.size());
    // Lists all bones in rig order, 0, 1, 2 and on, so each row belongs to the bone of the same
    // index.
    std::iota(bones.begin(), bones.end(), std::uint16_t{0});
    rows.resize(bones.size());
    ov_anim::palette::matrices(anim.rig.rest, anim.model, std::nullopt, bones, rows);
    d.word(id);
    d.word(rows.size());
    for (const ov_anim::Mat4& m : rows) digest_matrix(d, m);
  }
  return d.value();
}

}  // namespace ov_app::testing
