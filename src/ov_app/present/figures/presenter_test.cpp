#include "ov_app/present/figures/presenter.hpp"

#include "ov_anim/palette.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/figures_feed.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/riding.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace ov_app::figures {
namespace {

using ov_sim::view::EntityView;

EntityView being(std::uint32_t id, std::uint8_t kind, double x, double z = 0.0) {
  EntityView v;
  v.id = id;
  v.kind = kind;
  v.pos = {x, 0.0, z};
  v.body_flag = 1;
  return v;
}

// A presenter and its frame's inputs, one frame a call.
struct Presenter {
  Figures figures = new_figures();
  std::map<std::uint32_t, std::array<std::uint8_t, 18>> looks;
  std::array<double, 3> origin{};
  std::vector<ov_sim::events::Event> events;
  const ov_anim::GroundQuery* ground = nullptr;

  void frame(const std::vector<EntityView>& views, float dt = 1.0f / 30.0f) {
    FigureFrameInput in;
    in.ground = ground;
    in.views = views;
    in.events = events;
    in.origin = origin;
    in.dt = dt;
    in.player = 1;
    in.looks = [this](std::uint32_t id) -> std::optional<std::array<std::uint8_t, 18>> {
      const auto it = looks.find(id);
      if (it == looks.end()) return std::nullopt;
      return it->second;
    };
    step_figures(figures, in);
    events.clear();
  }
  // A figure made anew can take the address of the one it replaces, which the allocator has just been given
  // back: whether a figure was kept is told by a mark put on its map entry, which a new entry does not carry.
  static constexpr std::uint32_t kMarked = 0xFFFFFFFFu;
  void mark(std::uint32_t id) { figures.figures.at(id).id = kMarked; }
  bool marked(std::uint32_t id) const {
    const auto it = figures.figures.find(id);
    return it != figures.figures.end() && it->second.id == kMarked;
  }
  const void* figure_of(std::uint32_t id) const {
    const auto it = figures.figures.find(id);
    if (it == figures.figures.end()) return nullptr;
    return std::visit([](const auto& p) -> const void* { return p.get(); }, it->second.figure);
  }
  BeastFigure& beast(std::uint32_t id) { return *std::get<std::unique_ptr<BeastFigure>>(figures.figures.at(id).figure); }
  KnightFigure& knight(std::uint32_t id) {
    return *std::get<std::unique_ptr<KnightFigure>>(figures.figures.at(id).figure);
  }
  void hit(std::uint32_t attacker, std::uint32_t target, bool strong) {
    ov_sim::systems::combat::BlowLanded blow;
    blow.attacker = attacker;
    blow.target = target;
    blow.marked = strong;
    events.emplace_back(blow);
  }
};

TEST(FiguresPresenter, EachDrawnKindGetsItsFigureAndTheOthersNone) {
  Presenter p;
  std::vector<EntityView> views;
  for (std::uint8_t kind = 0; kind < 9; ++kind) views.push_back(being(10u + kind, kind, 2.0 * kind));
  p.frame(views);
  EXPECT_EQ(p.figures.figures.size(), 6u);
  for (const std::uint8_t kind : {4, 7, 8}) EXPECT_EQ(p.figure_of(10u + kind), nullptr) << int{kind};
  EXPECT_EQ(p.beast(11).kind, BeastRigKind::Dummy);
  EXPECT_EQ(p.beast(12).model, "wild/skeleton");
  EXPECT_EQ(p.beast(13).kind, BeastRigKind::Horse);
  EXPECT_EQ(p.beast(16).model, "wild/bear");
  EXPECT_TRUE(std::get<FoeBeastRig>(p.beast(16).rig).heavy);
  EXPECT_FALSE(std::get<FoeBeastRig>(p.beast(15).rig).heavy);
  EXPECT_NE(p.figure_of(10), nullptr);
  p.frame({views[1]});
  EXPECT_EQ(p.figures.figures.size(), 1u) << "a view gone takes its figure";
}

TEST(FiguresPresenter, AnOriginMoveShiftsEveryFigureAndRebuildsNothing) {
  Presenter p;
  const std::vector<EntityView> views{being(1, 0, 500.0, 20.0), being(2, 2, 503.0), being(3, 5, 498.0, 4.0),
                                      being(4, 3, 510.0)};
  p.frame(views);
  for (std::uint32_t id = 1; id <= 4; ++id) p.mark(id);
  const float feet_before = p.knight(1).anim.legs.feet.feet[0].position.x;
  p.origin = {480.0, 0.0, 0.0};
  p.frame(views);
  for (std::uint32_t id = 1; id <= 4; ++id) EXPECT_TRUE(p.marked(id)) << id;
  EXPECT_NEAR(p.knight(1).position.x, 20.0f, 1e-4f);
  EXPECT_NEAR(p.beast(2).position.x, 23.0f, 1e-4f);
  EXPECT_NEAR(p.knight(1).anim.legs.feet.feet[0].position.x, feet_before - 480.0f, 0.05f);
}

TEST(FiguresPresenter, AJumpPastThreeMetresMakesANewFigure) {
  const struct {
    std::uint8_t kind;
    double step;
    bool kept;
  } cases[] = {{1, 3.0, true}, {1, 3.01, false}, {0, 3.0, true}, {0, 3.01, false}};
  for (const auto& c : cases) {
    Presenter p;
    p.frame({being(5, c.kind, 0.0)});
    p.mark(5);
    p.frame({being(5, c.kind, c.step)});
    ASSERT_NE(p.figure_of(5), nullptr);
    EXPECT_EQ(p.marked(5), c.kept) << int{c.kind} << " " << c.step;
  }
}

TEST(FiguresPresenter, BoardingDropsTheFigureAndSteppingOffMakesANewOne) {
  Presenter p;
  EntityView v = being(7, 2, 1.0);
  p.frame({v});
  ASSERT_NE(p.figure_of(7), nullptr);
  v.aboard = 1;
  p.frame({v});
  EXPECT_EQ(p.figure_of(7), nullptr);
  v.aboard = 0;
  p.frame({v});
  EXPECT_NE(p.figure_of(7), nullptr);
}

TEST(FiguresPresenter, HitsPushByKindAndNeedBothViews) {
  Presenter p;
  // The attacker 2 m towards −x of each victim, all facing +z: the hits come from the left.
  const std::vector<EntityView> views{being(1, 0, -2.0),  being(2, 5, 0.0),   being(3, 6, 10.0), being(4, 2, 20.0),
                                      being(5, 3, 30.0), being(6, 0, 8.0)};
  p.frame(views);
  p.hit(1, 2, true);   // wolf: 0.7
  p.hit(6, 3, true);   // bear: 0.245
  p.hit(99, 4, true);  // no attacker view: nothing
  p.hit(1, 5, true);   // a horse does not react
  p.hit(1, 77, true);  // no victim view
  p.frame(views, 0.0f);
  EXPECT_NEAR(std::get<FoeBeastRig>(p.beast(2).rig).push, 0.7f, 1e-6f);
  EXPECT_NEAR(std::get<FoeBeastRig>(p.beast(3).rig).push, 0.245f, 1e-6f);
  EXPECT_EQ(std::get<SkeletonRig>(p.beast(4).rig).hit, 0.0f);
  // Two strong hits on one side in one frame: 0.84, then held at 1.
  std::vector<EntityView> near = views;
  near[0].pos = {18.0, 0.0, 0.0};
  p.frame(near, 0.0f);
  p.hit(1, 4, true);
  p.hit(1, 4, true);
  p.frame(near, 0.0f);
  const SkeletonRig& s = std::get<SkeletonRig>(p.beast(4).rig);
  EXPECT_EQ(std::fabs(s.side_push), 1.0f);
  EXPECT_EQ(s.hit, 1.0f);
}

TEST(FiguresPresenter, LooksDressOrRebuildAKnight) {
  Presenter p;
  std::array<std::uint8_t, 18> looks = kDefaultLooks;
  looks[5] = 200;
  looks[10] = 200;
  p.looks[1] = looks;
  p.frame({being(1, 0, 0.0)});
  p.mark(1);
  EXPECT_EQ(p.knight(1).skin, skin_tone(11));
  EXPECT_EQ(p.knight(1).hair, hair_colour(13));
  EXPECT_EQ(p.knight(1).dressings, 1u);
  p.frame({being(1, 0, 0.0)});
  EXPECT_EQ(p.knight(1).dressings, 1u) << "unchanged looks dress nothing";
  p.looks[1][0] = 1;
  p.frame({being(1, 0, 0.0)});
  EXPECT_TRUE(p.marked(1));
  EXPECT_EQ(p.knight(1).dressings, 2u);
  // Dressed through the kit's paint, the skin and hair tints, the hair parts and the gear tint set.
  {
    const KnightFigure& k = p.knight(1);
    const ov_assets::figures::FigurePaint dress = ov_assets::figures::knight::dress_knight({p.looks[1]}, knight_gear(0), 1);
    EXPECT_EQ(k.dress.tints, dress.tints);
    EXPECT_EQ(k.dress.show_word, dress.show_word);
    EXPECT_EQ(k.paint.tints, ov_assets::figures::tint_from_colour(skin_tone(11), hair_colour(13)).tints);
    EXPECT_EQ(k.hair_parts, ov_assets::figures::dressed::hair_parts(looks[6], looks[9], looks[11]));
    EXPECT_EQ(k.gear_tints, ov_anim::viewmodel::tints(0));
  }
  EntityView geared = being(1, 0, 0.0);
  geared.looks_code = 0x2B6u;  // armour 2, sword 2, shield 1, bow 3, staff 2
  p.frame({geared});
  EXPECT_EQ(p.knight(1).dressings, 3u) << "new gear re-dresses";
  const ov_assets::figures::knight::KnightGear gear = knight_gear(0x2B6u);
  EXPECT_EQ((std::array<int, 5>{gear.armour, gear.sword, gear.shield, gear.bow, gear.staff}),
            (std::array<int, 5>{2, 2, 1, 3, 2}));
  EXPECT_EQ(p.knight(1).gear_tints, ov_anim::viewmodel::tints(3));
  EXPECT_EQ(p.knight(1).dress.tints, ov_assets::figures::knight::dress_knight({p.looks[1]}, gear, 1).tints);
  p.looks[1][3] = 3;
  p.frame({being(1, 0, 0.0)});
  ASSERT_NE(p.figure_of(1), nullptr);
  EXPECT_FALSE(p.marked(1)) << "another build is another body";
  EXPECT_EQ(p.knight(1).body_key, body_key({1, 0, 0, 3, 4}));
  EXPECT_EQ(p.knight(1).body.model, "body/man_dressed");
  p.looks[1][2] = 1;
  p.frame({being(1, 0, 0.0)});
  EXPECT_EQ(p.knight(1).body.model, "body/woman_dressed");
}

// What a knight holds is what its animation shows in its hands: the bow drawn in act 5 with the animation's
// draw, held otherwise; a staff for held items 2 to 7; nothing with the sword or with the gear put away.
TEST(FiguresPresenter, AKnightsHeldGearIsWhatItsAnimationShowsInHand) {
  struct Case {
    const char* name;
    std::uint8_t held, act, stowed;
    std::uint8_t bow, staff;
    float draw;
  };
  const Case cases[] = {
      {"the bow half drawn", 1, ov_anim::player::kBowDraw, 0, kBowDrawing, 0, 0.5f},
      {"the bow in hand", 1, ov_sim::view::kNoPart, 0, kBowHeld, 0, 0.0f},
      {"the bow loosed", 1, ov_anim::player::kRecover, 0, kBowHeld, 0, 0.0f},
      {"the bow put away", 1, ov_sim::view::kNoPart, 1, kBowNone, 0, 0.0f},
      {"a staff", 4, ov_sim::view::kNoPart, 0, kBowNone, 1, 0.0f},
      {"the sword and shield", 0, ov_anim::player::kBowDraw, 0, kBowNone, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter p;
    p.looks[9] = kDefaultLooks;
    p.looks[9][4] = 1;  // a shorter knight
    EntityView knight = being(9, 0, 0.0);
    knight.combat_b15 = c.held;
    knight.state = c.act;
    knight.combat_b17 = c.stowed;
    knight.act_time = {0.5, 0.0};
    for (int i = 0; i < 3; ++i) p.frame({knight});
    const KnightFigure& k = p.knight(9);
    EXPECT_EQ(k.held.bow, c.bow);
    EXPECT_EQ(k.held.staff, c.staff);
    EXPECT_FLOAT_EQ(k.held.draw, c.draw);
    EXPECT_EQ(k.held.height, k.anim.height);
    EXPECT_EQ(k.held.grip_offset, 0.0f);
    EXPECT_EQ(k.held.bow_look, k.gear_tints);
  }
}

TEST(FiguresPresenter, GearWeightsMoveAtSixASecondAndOnlyAHorseIsRidden) {
  Presenter p;
  EntityView knight = being(9, 0, 0.0);
  knight.combat_b15 = 1;  // the bow: weights toward (1, 0)
  const EntityView wolf = being(3, 5, 1.0), horse = being(4, 3, -1.0);
  for (int i = 0; i < 5; ++i) p.frame({wolf, horse, knight}, 1.0f / 60.0f);
  EXPECT_NEAR(p.knight(9).gear_weights[1], 0.5f, 1e-5f);
  for (int i = 0; i < 5; ++i) p.frame({wolf, horse, knight}, 1.0f / 60.0f);
  EXPECT_NEAR(p.knight(9).gear_weights[1], 0.0f, 1e-5f) << "a sixth of a second";
  EXPECT_EQ(p.knight(9).gear_weights[0], 1.0f);
  EXPECT_FALSE(p.knight(9).riding);
  knight.partner = 3;
  p.frame({wolf, horse, knight});
  EXPECT_FALSE(p.knight(9).riding) << "a wolf is no mount";
  knight.partner = 4;
  p.frame({wolf, horse, knight});
  EXPECT_TRUE(p.knight(9).riding);
  // The rider sits where the horse was drawn, facing its way, though its own view stands a metre off.
  const BeastFigure& mount = p.beast(4);
  EXPECT_EQ(p.knight(9).position.x, mount.position.x);
  EXPECT_EQ(p.knight(9).position.z, mount.position.z);
  EXPECT_EQ(p.knight(9).heading, mount.heading);
  // A horse later in the view order than its rider gives last frame's saddle.
  EntityView rider = being(2, 0, 0.0);
  rider.partner = 4;
  EntityView moving = horse;
  moving.pos = {-1.5, 0.0, 0.0};
  const ov_anim::Vec3 before = mount.position;
  p.frame({rider, wolf, moving});
  EXPECT_EQ(p.knight(2).position.x, before.x);
  EXPECT_NE(p.beast(4).position.x, before.x);
  EXPECT_EQ(held_code(0), 6);
  EXPECT_EQ(held_code(2), 0);
  EXPECT_EQ(held_code(7), 5);
  EXPECT_EQ(held_code(8), 6);
}

// The knight animation's input of a knight's view: the emote while the social act runs, the swing style of the
// running attack, the climbing move of the climb state, and on a ladder the ladder flag, its foot in render
// space and its length; the ladder slope is 2.2 whatever the view.
TEST(FiguresPresenter, AKnightsViewFillsItsAnimationsInput) {
  struct Case {
    const char* name;
    std::uint8_t social, social_code, combo, climb_state;
    std::uint8_t emote, swing_style, climb_move;
    std::uint32_t ladder;
    float ladder_offset, ladder_length;
  };
  const Case cases[] = {
      {"standing", 0, 0, 0, ov_sim::view::kNoPart, 0, 0, ov_anim::player::kNone, 0, 0.0f, 0.0f},
      {"a wave, the act's second run", 1, 0x21, 0, ov_sim::view::kNoPart, 0x21, 0, ov_anim::player::kNone, 0, 0.0f,
       0.0f},
      {"a social code left from an ended act", 0, 0x25, 0, ov_sim::view::kNoPart, 0, 0, ov_anim::player::kNone, 0, 0.0f,
       0.0f},
      {"the backhand", 0, 0, 1, ov_sim::view::kNoPart, 0, 1, ov_anim::player::kNone, 0, 0.0f, 0.0f},
      {"the charged attack", 0, 0, 3, ov_sim::view::kNoPart, 0, 3, ov_anim::player::kNone, 0, 0.0f, 0.0f},
      {"a vault", 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f},
      {"a mantle", 0, 0, 0, 1, 0, 0, 1, 0, 0.0f, 0.0f},
      {"a ladder", 0, 0, 0, 2, 0, 0, 2, 1, 1.25f, 4.5f},
      {"a rock face", 0, 0, 0, 3, 0, 0, 3, 0, 0.0f, 0.0f},
      {"climb state 4", 0, 0, 0, 4, 0, 0, 1, 0, 0.0f, 0.0f},
      {"climb state 5", 0, 0, 0, 5, 0, 0, ov_anim::player::kNone, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityView v = being(9, 0, 0.0);
    v.social = c.social;
    v.social_code = c.social_code;
    v.combat_b4 = c.combo;
    v.climb_state = c.climb_state;
    v.climb_a = 105.75;  // the ledge, world height
    v.climb_b = 4.5;     // the ledge over the ladder's foot
    const ov_anim::player::PlayerInput in = knight_input(v, {0.0f, 6.0f, 0.0f}, false, 100.0);
    EXPECT_EQ(in.emote, c.emote);
    EXPECT_EQ(in.swing_style, c.swing_style);
    EXPECT_EQ(in.climb_move, c.climb_move);
    EXPECT_EQ(in.ladder, c.ladder);
    EXPECT_EQ(in.ladder_offset, c.ladder_offset);
    EXPECT_EQ(in.ladder_length, c.ladder_length);
    EXPECT_EQ(in.ladder_slope, 2.2f);
  }
}

// The largest difference between the bone rows of two poses of one rig, as the frame sync makes them.
float rows_apart(std::span<const ov_anim::Vec3> rest, const ov_anim::ModelPose& a, const ov_anim::ModelPose& b) {
  std::vector<std::uint16_t> bones(rest.size());
  for (std::size_t i = 0; i < bones.size(); ++i) bones[i] = static_cast<std::uint16_t>(i);
  const auto rows = [&](const ov_anim::ModelPose& model) {
    std::vector<ov_anim::Mat4> out(bones.size());
    ov_anim::palette::matrices(rest, model, std::nullopt, bones, out);
    return out;
  };
  const std::vector<ov_anim::Mat4> ra = rows(a), rb = rows(b);
  float most = 0.0f;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    for (std::size_t e = 0; e < 16; ++e) most = std::max(most, std::fabs(ra[i][e] - rb[i][e]));
  }
  return most;
}

float rows_apart(const KnightFigure& a, const KnightFigure& b) {
  return rows_apart(a.anim.rig.rest, a.anim.model, b.anim.model);
}

// What a knight's view asks of its pose shows in its bone rows: an emote picked on the wheel poses the knight
// away from standing; the three swing styles wind up three ways; on a ladder the hands find the rungs, which
// stand where the ladder's foot is, whatever the render origin, and the figure leans into the ladder.
TEST(FiguresPresenter, EmotesSwingStylesAndLaddersShowInTheKnightsPose) {
  // Each view is given to a presenter of its own for a second, the render origin at `origin_y`.
  const auto posed = [](const EntityView& v, double origin_y) {
    auto p = std::make_unique<Presenter>();
    p->origin = {0.0, origin_y, 0.0};
    for (int i = 0; i < 30; ++i) p->frame({v});
    return p;
  };
  const EntityView standing = being(9, 0, 0.0);

  EntityView waving = standing;
  waving.social = 1;
  waving.social_code = 0x11;  // a wave, the act's first run
  const auto still = posed(standing, 0.0), wave = posed(waving, 0.0);
  EXPECT_EQ(wave->knight(9).anim.emote.kind, static_cast<std::uint8_t>(ov_anim::player::Emote::Wave));
  EXPECT_GT(rows_apart(wave->knight(9), still->knight(9)), 0.5f) << "the wave shows";

  std::vector<std::unique_ptr<Presenter>> styles;
  for (const std::uint8_t combo : {0, 1, 2}) {
    EntityView swing = standing;
    swing.state = ov_anim::player::kWindUp;
    swing.act_time = {0.3, 0.3};
    swing.combat_b4 = combo;
    styles.push_back(posed(swing, 0.0));
  }
  for (std::size_t a = 0; a < styles.size(); ++a) {
    for (std::size_t b = a + 1; b < styles.size(); ++b) {
      EXPECT_GT(rows_apart(styles[a]->knight(9), styles[b]->knight(9)), 0.5f) << a << " and " << b;
    }
  }

  // A knight 1.5 m up a ladder 3 m long, seen from two render origins, and one whose ladder's foot is higher.
  EntityView ladder = standing;
  ladder.pos = {0.0, 1.5, 0.0};
  ladder.climb_state = 2;
  ladder.climb_progress = 0.3;
  ladder.climb_a = 3.0;
  ladder.climb_b = 3.0;
  EntityView higher = ladder;
  higher.climb_a = 3.4;
  const auto low = posed(ladder, 0.0), moved = posed(ladder, 0.5), high = posed(higher, 0.5);
  const ov_anim::player::PlayerFigure& climbing = low->knight(9).anim;
  EXPECT_NEAR(climbing.s.pending_tilt, -climbing.s.clip_weight * std::atan(1.0f / 2.2f), 1e-5f)
      << "the lean into the ladder";
  EXPECT_LT(climbing.s.pending_tilt, -0.3f);
  EXPECT_LT(rows_apart(low->knight(9), moved->knight(9)), 1e-4f) << "the same ladder from another origin";
  EXPECT_GT(rows_apart(high->knight(9), moved->knight(9)), 0.3f) << "the rungs stand elsewhere";
}

// A horse's mode byte is its animation's activity: a loose horse standing still grazes, head down, while a
// ridden horse standing still, a walking one or a being without the horse part does not.
TEST(FiguresPresenter, ALooseHorseStandingGrazesHeadDown) {
  const struct {
    std::uint8_t mode;
    std::uint8_t activity;
  } cases[] = {
      {ov_sim::view::kNoPart, 0},        // no horse part
      {ov_sim::riding::kModeWalk, 0},    // walking off loose
      {ov_sim::riding::kModeStand, 1},   // standing loose: grazing
      {ov_sim::riding::kModeRidden, 2},  // under a rider
      {ov_sim::riding::kModeCome, 3},    // coming to its owner
  };
  for (const auto& c : cases) {
    EntityView v = being(4, ov_sim::components::kKindHorse, 0.0);
    v.horse_state = c.mode;
    EXPECT_EQ(horse_frame(v, {}).activity, c.activity) << int{c.mode};
  }

  // Each horse is given to a presenter of its own for two seconds.
  const auto posed = [](std::uint8_t mode) {
    auto p = std::make_unique<Presenter>();
    EntityView v = being(4, ov_sim::components::kKindHorse, 0.0);
    v.horse_state = mode;
    for (int i = 0; i < 60; ++i) p->frame({v});
    return p;
  };
  const auto grazing = posed(ov_sim::riding::kModeStand);
  const auto ridden = posed(ov_sim::riding::kModeRidden);
  const auto& graze_rig = std::get<HorseBeastRig>(grazing->beast(4).rig);
  const auto& ridden_rig = std::get<HorseBeastRig>(ridden->beast(4).rig);
  EXPECT_GT(rows_apart(grazing->figures.horse_rig->rig.rest, graze_rig.anim.model, ridden_rig.anim.model), 0.3f);
  constexpr std::size_t kHead = 4;
  EXPECT_LT(graze_rig.anim.model.positions[kHead].y, ridden_rig.anim.model.positions[kHead].y - 0.5f)
      << "the grazing horse's head is down";
}

TEST(FiguresPresenter, GaitsAndFootfallsFollowTheSpeed) {
  // A wolf's gait: 0 at 0.15 m/s, 3 at 0.16.
  for (const auto& [speed, gait] : {std::pair{0.15, 0}, std::pair{0.16, 3}}) {
    Presenter p;
    EntityView wolf = being(3, 5, 0.0);
    wolf.speed = speed;
    p.frame({wolf});
    EXPECT_EQ(std::get<FoeBeastRig>(p.beast(3).rig).gait, gait) << speed;
  }
  // A skeleton standing records nothing; one walking at 0.8 m/s settles at w = 0.4 and steps.
  for (const double speed : {0.0, 0.8}) {
    Presenter p;
    std::uint64_t steps = 0;
    for (int i = 0; i < 150; ++i) {
      EntityView s = being(4, 2, 0.0, speed * i / 30.0);
      s.speed = speed;
      p.frame({s});
      for (const sound::Footfall& f : p.figures.footfalls) EXPECT_EQ(f.source, sound::kSkeletonFoot);
      steps += p.figures.footfalls.size();
    }
    EXPECT_NEAR(std::get<SkeletonRig>(p.beast(4).rig).gait, speed * 0.5, 1e-3) << speed;
    if (speed == 0.0) {
      EXPECT_EQ(steps, 0u);
    } else {
      EXPECT_GT(steps, 4u);
    }
    EXPECT_EQ(p.figures.footfall_count, steps);
  }
}

TEST(FiguresPresenter, RequestsTheModelsOnTheFirstPlayFrameOnly) {
  ov_ecs::World world;
  world.insert_resource(ov_world::MenusOnly{true});
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(models::new_registry(std::nullopt));
  ov_sim::OptionsRecord record;
  world.insert_resource(play::sim_host::new_sim_host(record, {0.0, 0.0, 0.0}, 0.0));
  init_figures(world);
  sync_figures(world, 0.03, {}, nullptr, {});
  EXPECT_TRUE(world.resource<models::ModelRegistry>().entries.empty()) << "behind the menus";
  world.resource_mut<ov_world::MenusOnly>().value = false;
  sync_figures(world, 0.03, {}, nullptr, {});
  sync_figures(world, 0.03, {}, nullptr, {});
  const auto& registry = world.resource<models::ModelRegistry>();
  EXPECT_EQ(registry.entries.size(), 14u);
  EXPECT_EQ(models::find_entry(registry, "baked/gear/staff.glb")->uses, 1u);
  const Figures& figures = world.resource<Figures>();
  EXPECT_EQ(figures.player, world.resource<play::sim_host::SimHost>().player);
  EXPECT_EQ(figures.figures.size(), 1u) << "the knight";
}

// The figures step reads the host's boat views for the view model: the knight at the oars of a boat being rowed
// sees no view model, and sees it again once the oars are shipped.
TEST(FiguresPresenter, TheViewModelHidesAtTheOarsOfTheHostsRowedBoat) {
  ov_ecs::World world;
  world.insert_resource(ov_world::MenusOnly{true});
  world.insert_resource(ov_world::origin::RenderOrigin{});
  ov_sim::OptionsRecord record;
  world.insert_resource(play::sim_host::new_sim_host(record, {0.0, 0.0, 0.0}, 0.0));
  init_figures(world);
  auto& host = world.resource_mut<play::sim_host::SimHost>();
  const auto own = std::ranges::find(host.views, host.player, &EntityView::id);
  ASSERT_NE(own, host.views.end());
  own->aboard = 1;
  own->aboard_id = 5;
  host.current.boats.resize(1);
  host.current.boats[0].index = 5;
  for (const std::uint8_t idle : {0, 1}) {
    world.resource_mut<play::sim_host::SimHost>().current.boats[0].oars_idle = idle;
    sync_figures(world, 0.03, {}, nullptr, {});
    EXPECT_EQ(world.resource<Figures>().view_model.shown, idle) << "oars idle " << int{idle};
  }
}

// The player's own view carries its act to the view model: frames of a forehand's strike swing the sword far
// from its rest place, and when the act is over the sword settles back to it.
TEST(FiguresPresenter, ThePlayersActSwingsTheViewModelsSword) {
  Presenter p;
  EntityView own = being(1, ov_sim::components::kKindPlayer, 0.0);
  own.state = 0;
  const auto sword = [&]() -> ov_anim::Vec3 {
    for (const ViewPiece& piece : p.figures.view_model.pieces) {
      if (piece.gear == 1) return ov_anim::transform_point(piece.transform, {});
    }
    ADD_FAILURE() << "no sword among the view model's pieces";
    return {};
  };
  p.frame({own});
  const ov_anim::Vec3 rest = sword();
  own.state = 2;  // the strike
  own.act_time = {0.06, 0.12};
  p.frame({own});
  p.frame({own});
  EXPECT_GT(ov_anim::length(sword() - rest), 0.2f);
  own.state = 0;
  own.act_time = {};
  for (int f = 0; f < 30; ++f) p.frame({own});
  EXPECT_LT(ov_anim::length(sword() - rest), 1e-3f);
}

// The bone rows of a scripted 600-frame feed of every kind, digested after each frame: two presenters give the
// same bytes, and the pinned value holds the Debug and the Release builds (the benchmark prints the same digest)
// to them.
TEST(FiguresPresenter, AScriptedFeedsBoneRowsAreTheSameEveryRunAndPinned) {
  const auto run = [] {
    Figures figures = new_figures();
    testing::FigureFeed feed(12);
    ov_base::testing::Digest all;
    std::size_t footfalls = 0;
    for (int frame = 0; frame < 600; ++frame) {
      feed.step(figures, frame);
      all.word(testing::figure_rows_digest(figures));
      footfalls += figures.footfalls.size();
    }
    EXPECT_EQ(figures.figures.size(), 12u);
    EXPECT_GT(footfalls, 100u);
    return all.value();
  };
  const std::uint64_t first = run();
  EXPECT_EQ(run(), first);
  EXPECT_EQ(first, 0x93129e619f578979u) << std::hex << first;
}

// The knights' skinning rows as the frame sync makes them from the same feed, each frame: the bits of the bone
// formula itself (`bone_matrix`, bone by bone), pinned as well, which the benchmark prints beside the other.
TEST(FiguresPresenter, AScriptedFeedsKnightRowsKeepTheBoneFormulasBitsAndArePinned) {
  const auto formula_rows = [](const Figures& figures) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, entry] : figures.figures) {
      if (std::holds_alternative<std::unique_ptr<KnightFigure>>(entry.figure)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ov_base::testing::Digest d;
    for (const std::uint32_t id : ids) {
      const ov_anim::player::PlayerFigure& anim =
          std::get<std::unique_ptr<KnightFigure>>(figures.figures.at(id).figure)->anim;
      d.word(id);
      d.word(anim.rig.bones.size());
      for (std::size_t b = 0; b < anim.rig.bones.size(); ++b) {
        const ov_anim::Mat4 m = ov_anim::palette::bone_matrix(anim.model.rotations[b], anim.model.scales[b],
                                                              anim.model.positions[b], anim.rig.rest[b]);
        for (const float v : m) d.number(v);
      }
    }
    return d.value();
  };
  Figures figures = new_figures();
  testing::FigureFeed feed(12);
  ov_base::testing::Digest all;
  for (int frame = 0; frame < 600; ++frame) {
    feed.step(figures, frame);
    const std::uint64_t rows = testing::knight_bone_rows_digest(figures);
    ASSERT_EQ(rows, formula_rows(figures)) << "frame " << frame;
    all.word(rows);
  }
  EXPECT_EQ(all.value(), 0xee6f88819c67ac99u) << std::hex << all.value();
}

// A figure's lists are sized when it is made, not when first used: no frame of the feed after its first four
// seconds allocates, the one in which a third of its skeletons first raise their shields (120) included.
TEST(FiguresPresenter, ASteadyFrameOfTwoHundredBeingsAllocatesNothing) {
  Figures figures = new_figures();
  testing::FigureFeed feed(200);
  int frame = 0;
  for (; frame < 120; ++frame) feed.step(figures, frame);
  for (const int end = frame + 240; frame < end; ++frame) {
    const std::size_t before = ov_base::testing::allocations();
    feed.step(figures, frame);
    EXPECT_EQ(ov_base::testing::allocations() - before, 0u) << "frame " << frame;
  }
}

// Each foe wears its own coat from its id: wolves take the wolf variant id mod 4, bears the bear variant
// id mod 3, each of the nine values times the foe's size, 0.94 to 1.06 in steps of 0.02 by the golden-ratio
// fraction of its id; the solver itself stays at scale 1 with that fraction as its variation.
TEST(FiguresPresenter, EveryWolfAndBearTakesTheCoatAndSizeOfItsId) {
  constexpr std::array<std::array<float, 9>, 4> kWolves{{
      {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {0.6f, 0.58f, 0.58f, 0.95f, 0.92f, 0.88f, 0.5f, 0.5f, 0.52f},
      {1.3f, 1.27f, 1.22f, 1.12f, 1.12f, 1.1f, 1.6f, 1.55f, 1.5f},
      {1.12f, 0.98f, 0.8f, 1.08f, 1.02f, 0.92f, 1.0f, 0.92f, 0.84f},
  }};
  constexpr std::array<std::array<float, 9>, 3> kBears{{
      {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {0.62f, 0.6f, 0.6f, 0.85f, 0.82f, 0.8f, 0.62f, 0.6f, 0.6f},
      {1.35f, 1.08f, 0.8f, 1.2f, 1.1f, 0.95f, 1.3f, 1.02f, 0.78f},
  }};
  // round((0.94 + 0.12 frac(0.618034 id)) × 50) / 50 for ids 0 to 7.
  constexpr std::array<float, 8> kSizes{0.94f, 1.02f, 0.96f, 1.04f, 1.0f, 0.96f, 1.02f, 0.98f};
  for (const std::uint8_t kind : {ov_sim::components::kKindWolf, ov_sim::components::kKindBear}) {
    Presenter p;
    std::vector<EntityView> views;
    for (std::uint32_t id = 0; id < 8; ++id) views.push_back(being(id, kind, 3.0 * id));
    p.frame(views);
    for (std::uint32_t id = 0; id < 8; ++id) {
      const FoeBeastRig& rig = std::get<FoeBeastRig>(p.beast(id).rig);
      const bool bear = kind == ov_sim::components::kKindBear;
      const std::array<float, 9>& coat = bear ? kBears[id % 3] : kWolves[id % 4];
      for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(rig.foe.tints[k], coat[k] * kSizes[id]) << int{kind} << " id " << id << " value " << k;
      }
      EXPECT_EQ(rig.foe.species, bear ? 1 : 0);
      EXPECT_EQ(rig.foe.beast.kind, bear ? 16 : 15);
      EXPECT_EQ(rig.foe.beast.scale, 1.0f) << "the size tints the coat, not the body";
      const double golden = 0.618034 * id;
      EXPECT_FLOAT_EQ(rig.foe.beast.variation, static_cast<float>(golden - std::floor(golden)));
    }
    const auto tints = [&](std::uint32_t id) { return std::get<FoeBeastRig>(p.beast(id).rig).foe.tints; };
    if (kind == ov_sim::components::kKindWolf) {
      EXPECT_NE(tints(0), tints(1));
      for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(tints(0)[k] / 0.94f, tints(4)[k] / 1.0f) << "one coat";
    } else {
      for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(tints(0)[k] / 0.94f, tints(3)[k] / 1.04f) << "one coat";
    }
  }
}

// A 20° slope falling toward −x, with a step 3 m high beyond x = 0.1 when `step` is set.
struct Slope final : ov_anim::GroundQuery {
  bool step = false;
  float height_at(float x, float) const override {
    return std::tan(20.0f * 3.14159265f / 180.0f) * x + (step && x > 0.1f ? 3.0f : 0.0f);
  }
};

// A wolf or bear on a slope plants each paw on the ground under it while that lies within 0.8 m of the beast's
// own height; a paw over a sudden rise (a wall top) stays at the beast's height.
TEST(FiguresPresenter, AFoesPawsStandOnTheGroundNearItsOwnHeight) {
  for (const bool step : {false, true}) {
    for (const std::uint8_t kind : {ov_sim::components::kKindWolf, ov_sim::components::kKindBear}) {
      Slope slope;
      slope.step = step;
      Presenter p;
      p.ground = &slope;
      EntityView foe = being(3, kind, 0.0);
      foe.heading = 0.5 * 3.14159265;  // facing down the slope: the fore paws downhill, the hind ones up
      for (int i = 0; i < 30; ++i) p.frame({foe});
      const ov_anim::beast::Feet& feet = std::get<FoeBeastRig>(p.beast(3).rig).foe.beast.feet;
      std::size_t on_slope = 0, held = 0;
      for (const ov_anim::beast::FootState& paw : feet.feet) {
        const float under = slope.height_at(paw.position.x, paw.position.z);
        ASSERT_EQ(paw.planted, 1);
        if (std::fabs(under) < 0.8f) {
          EXPECT_FLOAT_EQ(paw.position.y, under) << step << " " << int{kind};
          on_slope += std::fabs(under) > 0.01f ? 1 : 0;
        } else {
          EXPECT_FLOAT_EQ(paw.position.y, 0.0f) << "the reference height " << step << " " << int{kind};
          ++held;
        }
      }
      EXPECT_EQ(on_slope, step ? 2u : 4u) << int{kind};
      EXPECT_EQ(held, step ? 2u : 0u) << int{kind};
    }
  }
}

// The game's step hands the beasts the simulation's own ground: a wolf on a world sloping 20° stands with its
// paws on the slope.
TEST(FiguresPresenter, TheStepGivesTheFoesTheSimulationsGround) {
  struct SlopedWorld final : ov_sim::PlainWorld {
    double height_at(double x, double) const override { return std::tan(20.0 * 3.14159265358979 / 180.0) * x; }
  };
  ov_ecs::World world;
  world.insert_resource(ov_world::MenusOnly{true});
  world.insert_resource(ov_world::origin::RenderOrigin{});
  ov_sim::OptionsRecord record;
  world.insert_resource(play::sim_host::new_sim_host(record, {0.0, 0.0, 30.0}, 0.0));
  init_figures(world);
  auto& host = world.resource_mut<play::sim_host::SimHost>();
  ov_sim::ground::insert_ground(host.sim.world, SlopedWorld{});
  EntityView wolf = being(0xFFFFFF00u, ov_sim::components::kKindWolf, 0.0);
  wolf.heading = 0.5 * 3.14159265;
  host.views.push_back(wolf);
  for (int i = 0; i < 10; ++i) sync_figures(world, 1.0 / 30.0, {}, nullptr, {});
  const Figures& figures = world.resource<Figures>();
  const BeastFigure& beast = *std::get<std::unique_ptr<BeastFigure>>(figures.figures.at(wolf.id).figure);
  std::size_t off_flat = 0;
  for (const ov_anim::beast::FootState& paw : std::get<FoeBeastRig>(beast.rig).foe.beast.feet.feet) {
    const double under = std::tan(20.0 * 3.14159265358979 / 180.0) * paw.position.x;
    EXPECT_NEAR(paw.position.y, under, 1e-4);
    off_flat += std::fabs(under) > 0.05 ? 1 : 0;
  }
  EXPECT_EQ(off_flat, 4u);
}

TEST(FiguresPresenterDeathTest, AWorldWithoutTheResourceStops) {
  ov_ecs::World world;
  EXPECT_DEATH(sync_figures(world, 0.03, {}, nullptr, {}), "figures::init first");
}

}  // namespace
}  // namespace ov_app::figures
