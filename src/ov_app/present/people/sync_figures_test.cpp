#include "ov_app/present/people/sync_figures.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/figure_rigs.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/figures/wild_animals.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/acts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_assets/paths.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::people {

namespace box_figures = ov_anim::box_figures;

namespace {

// A person's call plays the gesture the simulation names it by: the warmer acknowledgement waves and the
// wordless one nods (the presenter numbers these the other way round), an alarm cry flinches, a loud line
// shouts and a line said plays nothing.
// The reach is answered as the root of the squares answers it, within a hair of the reach too: these points lie
// 152 m off to the root and a shade beyond to the plain sum of squares.
TEST(SyncFigures, ThePersonsBeyondTheReachAreThoseTheRootPutsBeyond) {
  struct Case {
    double dx, dz, reach;
    bool beyond;
  };
  const double just_over = std::nextafter(152.0, 200.0);
  const Case cases[] = {
      {100.0, 100.0, kFigureReach, false},
      {120.0, 100.0, kFigureReach, true},
      {-152.0, 0.0, kFigureReach, false},
      {0.0, just_over, kFigureReach, true},
      {101.32165307090138, 113.30455692062833, kFigureReach, false},
      {150.67571388154784, 20.020720423749406, kFigureReach, false},
      {-137.59580368831212, -64.586336073255282, kFigureReach, false},
      {0.0, 0.0, 0.0, false},
      {0.0, 1e-300, 0.0, true},
      {0.0, 0.0, -1.0, true},
      {1e-160, 1e-161, 1e-160, true},
      {1e200, 0.0, 1e150, true},
      {std::numeric_limits<double>::infinity(), 0.0, kFigureReach, true},
      {std::numeric_limits<double>::quiet_NaN(), 0.0, kFigureReach, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(beyond_reach(c.dx, c.dz, c.reach), c.beyond) << c.dx << ", " << c.dz << " of " << c.reach;
  }
}

TEST(SyncFigures, APersonsCallPlaysTheGestureItIsNamedFor) {
  namespace heed = ov_sim::systems::people;
  const std::uint8_t wave = 0, nod = 1, flinch = 2, shout = 4;
  EXPECT_EQ(reaction_of_call(heed::kCallWave), wave);
  EXPECT_EQ(reaction_of_call(heed::kCallNod), nod);
  EXPECT_EQ(reaction_of_call(heed::kCallAlarm), flinch);
  EXPECT_EQ(reaction_of_call(heed::kCallLoud), shout);
  EXPECT_EQ(reaction_of_call(heed::kCallSaid), std::nullopt);
  EXPECT_EQ(people::acts::reaction_gesture(*reaction_of_call(heed::kCallWave)), people::acts::kWave);
  EXPECT_EQ(people::acts::reaction_gesture(*reaction_of_call(heed::kCallNod)), people::acts::kNod);
}

TEST(SyncFigures, ACrowdPosedMannequinStandsWhereItsPersonStands) {
  const ov_anim::PeopleClips clips = ov_anim::build_people_clips();
  ov_anim::Crowd crowd;
  crowd.bodies.push_back(box_figures::mannequin_skin(clips.rig));
  const ov_anim::Vec3 at{10.0f, 2.0f, 5.0f};
  const float heading = 0.5f;
  const std::uint32_t handle = crowd.add(ov_anim::crowd::person_animator(clips.set, 7, ov_anim::people_measures()), 0, at,
                                         heading, at, std::nullopt, std::nullopt);
  ov_anim::crowd::CrowdMove move;
  move.position = at;
  move.heading = heading;
  move.ground = at.y;
  for (int i = 0; i < 5; ++i) {
    crowd.set_move(handle, move);
    crowd.plan(at, 1.0f / 30.0f);
    ov_anim::crowd::run(crowd, nullptr, clips.set, {});
  }
  const ov_anim::crowd::CrowdFigure& f = crowd.figure(handle);
  ASSERT_EQ(f.palette.size(), clips.rig.bones.size());
  const ov_render::figures::Columns place = figure_place(f.shown, f.move.heading);
  // The head's rest point through its palette matrix, then the figure's place.
  const std::size_t head = *clips.rig.find("head");
  const ov_anim::Vec3 r = clips.rig.rest[head];
  const ov_anim::Mat4& m = f.palette[head];
  const std::array<float, 3> model{m[0] * r.x + m[4] * r.y + m[8] * r.z + m[12],
                                   m[1] * r.x + m[5] * r.y + m[9] * r.z + m[13],
                                   m[2] * r.x + m[6] * r.y + m[10] * r.z + m[14]};
  std::array<float, 3> world{};
  for (std::size_t i = 0; i < 3; ++i) {
    world[i] = place[0][i] * model[0] + place[1][i] * model[1] + place[2][i] * model[2] + place[3][i];
  }
  EXPECT_NEAR(world[0], at.x, 0.3f);
  EXPECT_NEAR(world[2], at.z, 0.3f);
  EXPECT_NEAR(world[1], at.y + r.y, 0.25f);

  // The figure faces its heading: the feet's toes lie ahead, along (−sin h, −cos h).
  const ov_render::figures::Columns turned = figure_place({0, 0, 0}, heading);
  EXPECT_NEAR(-turned[2][0], -std::sin(heading), 1e-6f);
  EXPECT_NEAR(-turned[2][2], -std::cos(heading), 1e-6f);

  // The mannequin's sheet: one part, skinned on every bone of the rig.
  const ov_render::figures::SheetMesh sheet =
      ov_render::figures::build_sheet_mesh(box_figures::mannequin_model(clips.rig));
  EXPECT_EQ(sheet.shape.bone_count, clips.rig.bones.size());
  EXPECT_EQ(sheet.shape.parts.size(), 1u);
  EXPECT_NEAR(sheet.shape.joints[head][1], r.y, 1e-5f);
  EXPECT_GT(sheet.vertices.size(), 300u);
}

// The beasts' stand-in sheets stand on their feet: a beast's lower legs (and a horse's hooves) hang from no
// other bone, so they get boxes of their own down to the ground, not stopping at the knees.
TEST(SyncFigures, TheBeastStandInsReachTheGroundAndEveryBoneDrivesABox) {
  const auto lowest = [](const ov_assets::model::Model& model) {
    float low = 1e9f;
    for (const auto& p : model.meshes[0].positions) low = std::min(low, p[1]);
    return low;
  };
  for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{7}, std::uint8_t{8}, std::uint8_t{15}}) {
    const ov_assets::model::Model model = farm_stand_in_model(kind);
    const ov_anim::beast::Proportions& p = ov_anim::beast::proportions(kind);
    // The rest feet stand on y = 0; a box reaches a little past its end by its half width.
    EXPECT_LT(lowest(model), 0.06f * p.ride_height / 0.6f + 0.03f) << int{kind};
    std::vector<std::uint8_t> driven(ov_anim::beast::kBeastBones, 0);
    for (const auto& j : *model.meshes[0].joints) driven.at(j[0]) = 1;
    for (std::size_t b = 0; b < driven.size(); ++b) EXPECT_EQ(driven[b], 1) << int{kind} << " bone " << b;
  }
  // Each lower leg's box hangs from its knee to its foot: on the ground, under its own hip and on its own
  // side of the body. Carrying a bent leg on along its thigh splayed the feet of the big beasts a quarter to
  // two fifths of a metre out fore and aft.
  for (std::uint8_t kind = 0; kind <= 16; ++kind) {
    const ov_assets::model::Model model = farm_stand_in_model(kind);
    const ov_anim::beast::BeastBones rest = ov_anim::beast::Beast::rest_pose(kind);
    const ov_anim::beast::Proportions& p = ov_anim::beast::proportions(kind);
    const float across = 0.42f * p.half_width;
    const auto& mesh = model.meshes[0];
    // The hind half (behind the trunk's joint, +z) of a beast rises no more than a box's width over the back:
    // the tail hangs from its root rather than standing over the croup as a pole.
    const ov_anim::Rig rig = ov_anim::figure_rigs::beast_stand_in_rig(kind);
    const float back = std::max(rig.rest[0].y, rig.rest[5].y);
    float high = -1e9f;
    for (const auto& v : mesh.positions) {
      if (v[2] > rig.rest[0].z) high = std::max(high, v[1]);
    }
    const bool bird = kind == 8 || kind == 14;  // the hen and the chick carry their tails raised
    if (!bird) {
      EXPECT_LE(high, back + 1.5f * across) << int{kind};
    }
    for (std::size_t leg = 0; leg < 4; ++leg) {
      const std::uint16_t bone = static_cast<std::uint16_t>(10 + leg);
      ov_anim::Vec3 low{0.0f, 1e9f, 0.0f};
      for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        if ((*mesh.joints)[v][0] != bone || mesh.positions[v][1] >= low.y) continue;
        low = {mesh.positions[v][0], mesh.positions[v][1], mesh.positions[v][2]};
      }
      ASSERT_LT(low.y, 1e8f) << int{kind} << " leg " << leg;
      const ov_anim::Mat4& hip = rest[6 + leg];
      EXPECT_NEAR(low.y, 0.0f, 1.5f * across) << int{kind} << " leg " << leg;
      EXPECT_NEAR(low.z, hip[14], across + 0.02f) << int{kind} << " leg " << leg;
      EXPECT_NEAR(low.x, hip[12], 1.5f * across) << int{kind} << " leg " << leg;
    }
  }
  const ov_anim::horse_rig::HorseRig horse = ov_anim::horse_rig::HorseRig::make();
  const ov_assets::model::Model stick = box_figures::stick_model(horse.rig, 0.1f);
  EXPECT_LT(lowest(stick), -0.1f) << "the rest hooves reach below their joints";
  // Its root, the chest, is the ground point: nothing rises from the ground between the fore and hind legs.
  std::size_t between = 0;
  for (const auto& p : stick.meshes[0].positions) between += p[1] < 0.5f && std::fabs(p[2]) < 0.3f ? 1 : 0;
  EXPECT_EQ(between, 0u);
}

// The realm the sample world is played with reads back through the game's decoder, and a few ticks after the
// knight comes into play the town's persons stand and walk within the figures' reach of him.
TEST(SamplePeople, TheTownsPersonsComeIntoPlayWithinTheFiguresReachOfTheKnight) {
  play::sim_host::SimHost host = testing::sample_town_game(30);
  ASSERT_FALSE(host.current.entities.empty());
  const auto& knight = host.current.entities.front().pos;
  EXPECT_NEAR(knight[0], sample::kPeopleStartX, 0.5);
  EXPECT_NEAR(knight[2], sample::kPeopleStartZ, 0.5);
  std::size_t near = 0;
  for (const ov_sim::view::PersonView& p : host.current.people) {
    if (std::hypot(p.x - knight[0], p.z - knight[2]) <= kFigureReach) ++near;
  }
  EXPECT_GE(near, 8u) << host.current.people.size() << " persons in play";
  // The flock grazes within the farm animals' reach of him.
  std::size_t sheep = 0;
  for (const ov_sim::view::BeastView& b : host.current.beasts) {
    if (std::hypot(b.pos_a[0] - knight[0], b.pos_a[1] - knight[2]) <= animals::kFarmReach) ++sheep;
  }
  EXPECT_GE(sheep, 5u) << host.current.beasts.size() << " beasts in play";
  // The wildlife about him is presented: every living listed animal is shown once it has faded in.
  std::size_t living = 0;
  for (const ov_sim::view::WildView& w : host.current.wildlife) living += w.state != 9 ? 1 : 0;
  EXPECT_GE(living, 5u) << host.current.wildlife.size() << " wild animals in play";
  animals::WildMap wild;
  animals::WildInput in;
  in.current = host.current.wildlife;
  in.previous = host.previous.wildlife;
  in.alpha = host.alpha;
  in.dt = 1.0 / 30.0;
  for (int f = 0; f < 15; ++f) {
    in.frame = static_cast<std::uint64_t>(f + 1);
    animals::step_wild(wild, in);
  }
  std::size_t shown = 0;
  for (const auto& [id, animal] : wild) shown += animal.visible && animal.visibility > 0.99f ? 1 : 0;
  EXPECT_EQ(shown, living);
}

// The figure step over a play world: of three persons, the two within reach are posed and pushed, and drawn by
// the figure pipelines on lavapipe they cover what the shader's twin covers, in their look's tints (shirt above
// the hips, trousers below). One renderer for the suite.
class SyncFiguresPicture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 128;

  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kSide, kSide).release();
    ov_render::FrameInput in = ov_render::shots::light_input(kSide, kSide, ov_render::shots::Look::Anchor);
    in.camera.eye = {0.0f, 1.0f, 0.0f};
    in.camera.view_proj = ov_render::shots::look_at_perspective(in.camera.eye, {0.0f, 0.9f, -5.0f}, 1.0f, 1.0f);
    in.light.sun_dir = {0.3f, 0.7f, 0.6f};
    input = new ov_render::FrameInput(in);
    ov_render::write_frame_views(*r, in, nullptr);
  }
  static void TearDownTestSuite() {
    delete r;
    delete input;
    r = nullptr;
    input = nullptr;
  }

  static ov_render::figures::PlanView plan_view() {
    ov_render::figures::PlanView v;
    std::copy(input->camera.view_proj.begin(), input->camera.view_proj.end(), v.view_proj.begin());
    v.eye = input->camera.eye;
    return v;
  }

  static std::vector<std::array<float, 4>> draw() {
    ov_render::figures::take_figures(*r);  // the sheets the presenters queued
    ov_render::figures::Figures& f = r->figures;
    ov_render::figures::prepare(f, r->device, r->queue, plan_view());
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("people pictures");
    {
      ov_gpu::RenderPass pass = ov_render::begin_scene_pass(*r, "depth figures", encoder, r->hdr_scene_view,
                                                            {.clear = true, .clear_color = {-1.0, -1.0, -1.0, 1.0}});
      ov_render::figures::draw_camera(f, pass, ov_render::figures::CameraPass::Depth);
      pass.end();
    }
    ov_render::figures::record_figures_pass(*r, encoder, f);
    ov_render::submit(r->queue, {encoder.finish()});
    return ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  }

  static inline ov_render::Renderer* r = nullptr;
  static inline ov_render::FrameInput* input = nullptr;
};

// The sample town's game a second into play in `world`, its view focused where the knight stands.
void put_sample_town(ov_ecs::World& world) {
  play::sim_host::SimHost host = testing::sample_town_game(30);
  const auto knight = host.current.entities.front().pos;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.spawn(ov_world::WorldPos{knight[0], knight[1], knight[2]}, ov_world::streaming::StreamFocus{});
  world.insert_resource(std::move(host));
}

// The sample town's persons near the knight are dressed from the day plans' people view and drawn.
TEST_F(SyncFiguresPicture, TheSampleTownsPersonsNearTheKnightAreDrawnDressedFromTheirRealm) {
  ov_ecs::World world;
  put_sample_town(world);
  for (int frame = 0; frame < 2; ++frame) testing::sync_figures_span(world, *r);
  const people::People& folk = world.resource<game::TownFigures>().people;
  EXPECT_NE(folk.snapshot, nullptr);
  EXPECT_FALSE(folk.requests.empty());
  std::size_t townsfolk = 0;
  for (const auto& inst : r->figures.frame.instances) townsfolk += inst.sheet == kMannequinSheet ? 1 : 0;
  EXPECT_GE(townsfolk, 8u);
  std::size_t women = 0;
  for (const people::PersonRecord& p : folk.persons) women += p.dress.female ? 1 : 0;
  EXPECT_GT(women, 0u) << folk.persons.size() << " drawn";
}

// An online game's replica, fed with the realm as the joiner's game is, dresses each person the host sends by
// its realm record: a child, a guard and the merchant look as they do in a game played alone.
TEST_F(SyncFiguresPicture, AnOnlineReplicaDressesAChildAGuardAndTheMerchantAsALocalGameDoes) {
  play::sim_host::SimHost local = testing::sample_town_start();
  const auto* plans = local.sim.world.get_resource<ov_sim::plans::Plans>();
  ASSERT_NE(plans, nullptr);
  const ov_rules::people::realm::PeopleRealm& view = *plans->plan_context()->view;
  const std::shared_ptr<const ov_realm::Realm> realm = view.realm_handle();
  using ov_rules::people::realm::Role;
  std::optional<std::uint32_t> child, guard, keeper;
  for (std::uint32_t i = 0; i < realm->persons.size(); ++i) {
    const dress::DressRequest request = dress::dress_request(view, i);
    if (!child && request.role == static_cast<std::uint8_t>(Role::Child)) child = i;
    if (!guard && request.role == static_cast<std::uint8_t>(Role::Guard)) guard = i;
    if (!keeper && request.role == static_cast<std::uint8_t>(Role::Merchant)) keeper = i;
  }
  ASSERT_TRUE(child && guard && keeper) << "the sample town has a child, a guard and a merchant";
  play::sim_host::SimHost online = play::feed::feed_online_game(realm, {}, 1);

  // The same three persons before the camera in both games, as a local game's views and a snapshot's give them.
  const auto person = [](double x, std::uint32_t index) {
    ov_sim::view::PersonView v;
    v.x = x;
    v.z = -6.0;
    v.heading = std::acos(-1.0);
    v.realm_index = index;
    return v;
  };
  const std::vector<ov_sim::view::PersonView> three = {person(-1.5, *child), person(0.0, *guard), person(1.5, *keeper)};
  std::vector<std::vector<PersonRecord>> dressed;
  for (play::sim_host::SimHost* host : {&local, &online}) {
    ov_ecs::World world;
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
    host->previous.people = three;
    host->current.people = three;
    world.insert_resource(std::move(*host));
    for (int frame = 0; frame < 2; ++frame) testing::sync_figures_span(world, *r);
    std::vector<PersonRecord> persons = world.resource<game::TownFigures>().people.persons;
    std::ranges::sort(persons, {}, &PersonRecord::person);
    dressed.push_back(std::move(persons));
  }
  ASSERT_EQ(dressed[0].size(), 3u);
  ASSERT_EQ(dressed[1].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PersonRecord& a = dressed[0][i];
    const PersonRecord& b = dressed[1][i];
    SCOPED_TRACE(a.person);
    EXPECT_EQ(b.person, a.person);
    EXPECT_EQ(b.role, a.role);
    EXPECT_EQ(b.dress_code, a.dress_code);
    EXPECT_EQ(b.dress.body, a.dress.body);
    EXPECT_EQ(b.dress.held, a.dress.held);
    EXPECT_EQ(b.dress.options, a.dress.options);
    EXPECT_EQ(b.dress.height, a.dress.height);
    EXPECT_EQ(b.dress.female, a.dress.female);
    EXPECT_EQ(b.dress.main, a.dress.main);
    EXPECT_EQ(b.dress.second, a.dress.second);
  }
  const auto online_one = [&](std::uint32_t index) {
    return *std::ranges::find(dressed[1], index, &PersonRecord::person);
  };
  EXPECT_EQ(online_one(*child).dress.body, dress::kChild);
  EXPECT_EQ(online_one(*guard).role, static_cast<std::uint8_t>(Role::Guard));
  EXPECT_EQ(online_one(*keeper).role, static_cast<std::uint8_t>(Role::Merchant));
}

// Townsfolk the crowd did not step this frame hand over last frame's pose generation and keep their bone rows:
// over frames of the sample town, every townsperson's bone rows are its crowd palette as it stands (kept or
// written anew), and some of them are kept.
TEST_F(SyncFiguresPicture, TownsfolkNotSteppedThisFrameKeepTheirBoneRowsAndEveryRowIsTheirPose) {
  ov_ecs::World world;
  put_sample_town(world);
  std::size_t kept = 0;
  std::size_t checked = 0;
  for (int frame = 0; frame < 8; ++frame) {
    testing::sync_figures_span(world, *r);
    const people::People& folk = world.resource<game::TownFigures>().people;
    const ov_render::figures::FigureFrame& drawn = r->figures.frame;
    std::vector<std::uint32_t> members;
    for (const people::PersonRecord& p : folk.persons) members.push_back(p.member);
    if (folk.trader) members.push_back(folk.trader->member);
    std::size_t next = 0;  // the next instance to look at
    for (const std::uint32_t member : members) {
      const ov_anim::crowd::CrowdFigure& f = folk.crowd.figure(member);
      if (f.band == ov_anim::crowd::kOutOfSight || f.palette.empty()) continue;
      while (next < drawn.instances.size() && drawn.instances[next].sheet != kMannequinSheet) ++next;
      ASSERT_LT(next, drawn.instances.size());
      const ov_render::figures::FigureInstance& inst = drawn.instances[next];
      ASSERT_GE(inst.bone_start, 0);
      for (std::size_t b = 0; b < f.palette.size(); ++b) {
        for (std::size_t i = 0; i < 3; ++i) {
          const ov_render::figures::Row& row = drawn.palette[static_cast<std::size_t>(inst.bone_start) + 3 * b + i];
          const ov_render::figures::Row want{f.palette[b][i], f.palette[b][4 + i], f.palette[b][8 + i],
                                             f.palette[b][12 + i]};
          ASSERT_EQ(row, want) << "frame " << frame << ", member " << member << ", bone " << b;
        }
      }
      kept += drawn.sources[next].kept ? 1 : 0;
      ++checked;
      ++next;
    }
  }
  EXPECT_GE(checked, 8u * 8u);
  EXPECT_GT(kept, 0u) << checked << " townsfolk pushed";
}

ov_render::figures::Rgb rgb_of_packed(std::uint32_t packed) {
  return {static_cast<float>((packed >> 16) & 0xFFu) / 255.0f, static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
          static_cast<float>(packed & 0xFFu) / 255.0f};
}

// The first-person view model through the frame sync: nothing until all six gear models are loaded; then the
// sword hand, the sword and the shield go in as held pieces (the left hand mirrored, so drawn as its own kind)
// and the pass "viewmodel" draws them at the bottom corners of the view, each in its model's vertex colours.
TEST_F(SyncFiguresPicture, TheViewModelsHandsAndGearAreDrawnOnceTheSixGearModelsAreLoaded) {
  ov_render::figures::renderer_figures(*r);
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(models::new_registry(std::nullopt));
  figures::Figures presented = figures::new_figures();
  presented.view_model.shown = 1;
  presented.view_model.root = ov_anim::translation({0.0f, 1.0f, 0.0f});
  figures::place_view_model(presented.view_model, 6, 0.0f);
  const std::size_t pieces = presented.view_model.pieces.size();
  ASSERT_GT(pieces, 10u);
  world.insert_resource(std::move(presented));
  auto& registry = world.resource_mut<models::ModelRegistry>();
  for (const std::string_view name : figures::kGearModels) models::want_model(registry, name);
  const auto load = [&](std::string_view name) {
    auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
    ASSERT_TRUE(parsed.has_value()) << name;
    registry.entries.at(ov_assets::baked_model_path(name).path).load =
        models::Loaded{std::make_shared<const ov_assets::model::Model>(std::move(parsed->model))};
  };
  for (std::size_t g = 0; g + 1 < figures::kGearModels.size(); ++g) load(figures::kGearModels[g]);
  testing::sync_figures_span(world, *r);
  EXPECT_TRUE(r->figures.frame.view_model_items.empty()) << "five of the six gear models";
  load(figures::kGearModels.back());
  testing::sync_figures_span(world, *r);
  ASSERT_EQ(r->figures.frame.view_model_items.size(), pieces);

  const std::vector<std::array<float, 4>> before = draw();
  std::array<std::size_t, 2> kinds{};
  for (const ov_render::figures::FigureDraw& d : r->figures.frame.draws) {
    if (d.kind == 2 || d.kind == 3) kinds[d.kind - 2] += d.end - d.first;
  }
  EXPECT_GT(kinds[0], 0u) << "the right hand, the sword and the shield";
  EXPECT_GE(kinds[1], 6u) << "the mirrored left hand";
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("view model");
  ov_render::figures::record_view_model(*r, encoder);
  ov_render::submit(r->queue, {encoder.finish()});
  const std::vector<std::array<float, 4>> after = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  // Held pieces where the scene was empty: the sword hand's quarter and the shield's, below the middle.
  std::array<std::size_t, 2> drawn{};
  std::array<std::array<double, 3>, 2> sum{};
  for (std::uint32_t y = kSide / 2; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t i = y * kSide + x;
      if (!(before[i][0] < 0.0f && after[i][0] >= 0.0f)) continue;
      const std::size_t side = x < kSide / 2 ? 0 : 1;
      drawn[side] += 1;
      for (std::size_t c = 0; c < 3; ++c) sum[side][c] += after[i][c];
    }
  }
  EXPECT_GT(drawn[0], 300u) << "the shield";
  EXPECT_GT(drawn[1], 100u) << "the sword and its hand";
  // The sample gear carries its colours as vertex colours under one white material: the shield's board shows
  // its timber (red about 2.5 times blue), where a sheet without them drew it the grey of the blade.
  EXPECT_GT(sum[0][0], 2.0 * sum[0][2]) << "the shield's timber";
  EXPECT_LT(sum[1][0], 1.5 * sum[1][2]) << "the blade's steel and the cloth hand";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A person whose crowd figure has gone out of sight (its band 0xFF) is not drawn, though the presenter keeps
// its record; the other person still is, under its own key.
TEST_F(SyncFiguresPicture, APersonOutOfTheCrowdsSightIsNotDrawn) {
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  play::sim_host::SimHost host(ov_sim::new_simulation({}));
  const auto person = [](double x, double z, std::uint32_t index) {
    ov_sim::view::PersonView v;
    v.x = x;
    v.z = z;
    v.realm_index = index;
    return v;
  };
  host.current.people = {person(-0.9, -5.0, 3), person(1.2, -6.5, 4)};
  world.insert_resource(std::move(host));
  for (int frame = 0; frame < 3; ++frame) testing::sync_figures_span(world, *r);
  ASSERT_EQ(r->figures.frame.instances.size(), 2u);
  game::TownFigures& town = world.resource_mut<game::TownFigures>();
  ASSERT_EQ(town.people.persons.size(), 2u);
  const people::PersonRecord& gone = town.people.persons[0];
  const people::PersonRecord& kept = town.people.persons[1];
  town.people.crowd.figure(gone.member).band = ov_anim::crowd::kOutOfSight;
  ov_render::figures::clear_figures(r->figures.frame);
  EXPECT_EQ(push_people(world, testing::LentFigures(*r)), 1u);
  ASSERT_EQ(r->figures.frame.instances.size(), 1u);
  EXPECT_EQ(r->figures.frame.instances[0].motion_key, kept.person);
  EXPECT_NE(kept.person, gone.person);
}

// A cart team numbered 5: its ox takes the motion key (5 × 4) XOR 0xCA270000, its cart body that key + 1 and
// its wheels + 2 and + 3; a team numbered 2^18 higher keys apart from it.
TEST_F(SyncFiguresPicture, ACartTeamsFourFiguresTakeTheMotionKeysOfItsNumber) {
  ov_ecs::World world;
  carts::Carts teams;
  for (const std::uint32_t id : {5u, 5u + (1u << 18)}) {
    carts::CartEntry entry;
    entry.id = id;
    entry.ox = std::make_unique<carts::OxState>();
    entry.palette.assign(ov_anim::beast::kBeastBones, ov_anim::kIdentityMatrix);
    entry.palette_ready = true;
    teams.entries.push_back(std::move(entry));
  }
  world.insert_resource(std::move(teams));
  ov_render::figures::clear_figures(ov_render::figures::renderer_figures(*r).frame);
  EXPECT_EQ(push_carts(world, testing::LentFigures(*r)), 8u);
  const std::vector<ov_render::figures::FigureInstance>& drawn = r->figures.frame.instances;
  ASSERT_EQ(drawn.size(), 8u);
  constexpr std::uint32_t kKey = 0xCA270014u;
  static_assert(kKey == ((5u * 4u) ^ 0xCA270000u));
  const std::array<std::uint32_t, 4> sheets{kFarmSheet + 4, kCartSheet, kWheelSheet, kWheelSheet};
  for (std::uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(drawn[k].motion_key, kKey + k) << k;
    EXPECT_EQ(drawn[k].sheet, sheets[k]) << k;
    for (std::uint32_t m = 0; m < 4; ++m) EXPECT_NE(drawn[4 + m].motion_key, drawn[k].motion_key) << k << " " << m;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Each wolf and bear is pushed in its own coat: its look's three tints are its kind's colours times the three
// triples of its variant (id mod 4 for wolves, id mod 3 for bears) times its size. A foe whose tints are all 1
// shows the kind's own colours, against which the others are read.
TEST_F(SyncFiguresPicture, EveryFoeIsPushedInTheCoatOfItsIdAndSize) {
  constexpr std::array<float, 8> kSizes{0.94f, 1.02f, 0.96f, 1.04f, 1.0f, 0.96f, 1.02f, 0.98f};
  for (const std::uint8_t kind : {ov_sim::components::kKindWolf, ov_sim::components::kKindBear}) {
    const bool bear = kind == ov_sim::components::kKindBear;
    ov_ecs::World world;
    world.insert_resource(models::new_registry(std::nullopt));
    figures::Figures presented = figures::new_figures();
    std::vector<ov_sim::view::EntityView> views;
    for (const std::uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 100u}) {
      ov_sim::view::EntityView v;
      v.id = id;
      v.kind = kind;
      v.pos = {2.0 * id, 0.0, -6.0};
      views.push_back(v);
    }
    figures::FigureFrameInput in;
    in.views = views;
    in.dt = 1.0f / 30.0f;
    figures::step_figures(presented, in);
    auto& plain = std::get<figures::FoeBeastRig>(
        std::get<std::unique_ptr<figures::BeastFigure>>(presented.figures.at(100).figure)->rig);
    plain.foe.tints.fill(1.0f);
    world.insert_resource(std::move(presented));
    ov_render::figures::clear_figures(ov_render::figures::renderer_figures(*r).frame);
    EXPECT_EQ(push_presented_figures(world, testing::LentFigures(*r)), 9u);
    const ov_render::figures::FigureFrame& frame = r->figures.frame;
    ASSERT_EQ(frame.instances.size(), 9u);
    const auto tint = [&](std::size_t figure, std::size_t k) {
      return frame.palette[frame.instances[figure].look_start + 1 + k];
    };
    for (std::uint32_t id = 0; id < 8; ++id) {
      ASSERT_NE(frame.instances[id].look_start, ov_render::figures::kNone);
      EXPECT_EQ(frame.instances[id].look_word & ov_render::figures::kLookCount, 3u);
      const std::array<float, 9>& coat = ov_anim::beast::FOE_VARIANTS[bear ? 4 + id % 3 : id % 4];
      for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
          EXPECT_NEAR(tint(id, k)[c], tint(8, k)[c] * coat[3 * k + c] * kSizes[id], 1e-6f)
              << int{kind} << " id " << id << " tint " << k << " channel " << c;
        }
      }
    }
    // Ids 0 and 4 (wolves) or 0 and 3 (bears) share a coat, each at its own size.
    const std::size_t twin = bear ? 3 : 4;
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(tint(0, k)[0] / kSizes[0], tint(twin, k)[0] / kSizes[twin], 1e-6f);
    }
  }
  // The model's look of two parts: its third triple tints the body's colour.
  ov_render::figures::FigureLook base;
  base.tints = {{0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f}};
  ov_render::figures::FigureLook out;
  foe_look(base, {1, 2, 3, 4, 5, 6, 7, 8, 9}, out);
  ASSERT_EQ(out.tints.size(), 3u);
  EXPECT_FLOAT_EQ(out.tints[0][1], 0.3f * 2.0f);
  EXPECT_FLOAT_EQ(out.tints[1][2], 0.7f * 6.0f);
  EXPECT_FLOAT_EQ(out.tints[2][0], 0.5f * 7.0f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A rabbit once "wild/rabbit" is loaded: a group of seven rigid members, member z drawn as part z of the model
// (members 0, 3 and 6 with the masks 1, 8 and 64), each where its part slot is posed; a songbird whose model
// is not loaded is still one skinned stand-in figure.
TEST_F(SyncFiguresPicture, AWildGroupsMembersAreRigidPartsOfItsLoadedModel) {
  ov_ecs::World world;
  world.insert_resource(models::new_registry(std::nullopt));
  auto& registry = world.resource_mut<models::ModelRegistry>();
  models::want_model(registry, "wild/rabbit");
  const std::string path = ov_assets::baked_model_path("wild/rabbit").path;
  const std::uint32_t slot = models::find_entry(registry, path)->slot;
  models::ModelContents contents;
  contents.variant_count = 1;
  ASSERT_TRUE(models::install_model(registry, path, slot, contents));
  ASSERT_TRUE(models::mark_loaded(registry, path, slot));
  animals::Animals presented;
  const ov_anim::Vec3 at{3.0f, 1.0f, -4.0f};
  for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{2}}) {
    animals::WildAnimal& a = presented.wild[10u + kind];
    a.id = 10u + kind;
    a.kind = kind;
    a.visible = true;
    a.placed = at;
    // At rest, moved to `at`: each slot's rest place carried by the same translation.
    const std::array<ov_anim::Mat4, ov_anim::animal_kinds::kWildParts> rest = animals::rest_parts(kind);
    for (std::size_t k = 0; k < rest.size(); ++k) a.parts[k] = ov_anim::multiply(ov_anim::translation(at), rest[k]);
  }
  world.insert_resource(std::move(presented));
  ov_render::figures::clear_figures(ov_render::figures::renderer_figures(*r).frame);
  EXPECT_EQ(push_wild_animals(world, testing::LentFigures(*r)), 2u);
  const std::vector<ov_render::figures::FigureInstance>& drawn = r->figures.frame.instances;
  ASSERT_EQ(drawn.size(), 7u + 1u);
  for (std::size_t z = 0; z < 7; ++z) {
    EXPECT_EQ(drawn[z].sheet, slot) << z;
    EXPECT_EQ(drawn[z].parts, std::uint64_t{1} << z) << z;
    EXPECT_EQ(drawn[z].bone_start, -1) << z;
    EXPECT_EQ(drawn[z].motion_key, drawn[0].motion_key) << "the animal's key";
    EXPECT_NE(drawn[z].look_start, ov_render::figures::kNone);
    const std::array<float, 3> place{at.x, at.y, at.z};
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(drawn[z].transform[3][c], place[c], 1e-5f) << z;
    EXPECT_NEAR(drawn[z].scale, 1.0f, 1e-6f);
  }
  EXPECT_EQ(drawn[0].parts | drawn[3].parts | drawn[6].parts, 1u | 8u | 64u);
  EXPECT_EQ(drawn[7].sheet, kWildSheet + 2) << "the songbird's stand-in";
  EXPECT_GE(drawn[7].bone_start, 0);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A knight drawing its bow: after its figure come the bow's seven parts and the arrow, under the knight's key,
// the bow's riser in the left hand; nothing more until "gear/bow" and "gear/arrow" are loaded. The player's
// own knight in first person casts the gear's shadow only, as its own; hidden, it holds nothing either.
TEST_F(SyncFiguresPicture, AKnightsDrawnBowFollowsItsLeftHandUnderItsKey) {
  ov_render::figures::renderer_figures(*r);
  ov_ecs::World world;
  world.insert_resource(models::new_registry(std::nullopt));
  figures::Figures presented = figures::new_figures();
  constexpr std::uint32_t kId = 7;
  std::unique_ptr<figures::KnightFigure> knight =
      figures::make_knight(presented.knight_settings, kId, figures::kDefaultLooks);
  knight->position = {1.0f, 0.0f, -4.0f};
  knight->held.bow = figures::kBowDrawing;
  knight->held.draw = 0.6f;
  knight->held.height = knight->anim.height;
  presented.figures.emplace(kId, figures::FigureEntry{kId, std::move(knight), true});
  world.insert_resource(std::move(presented));
  const auto push = [&] {
    ov_render::figures::clear_figures(r->figures.frame);
    return push_presented_figures(world, testing::LentFigures(*r));
  };
  EXPECT_EQ(push(), 1u);
  ASSERT_EQ(r->figures.frame.instances.size(), 1u) << "no gear model loaded";

  auto& registry = world.resource_mut<models::ModelRegistry>();
  for (const std::string_view name : figures::kGearModels) models::want_model(registry, name);
  std::array<std::uint32_t, 2> slots{};
  for (std::size_t g = 3; g < 5; ++g) {
    auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(figures::kGearModels[g]));
    ASSERT_TRUE(parsed.has_value());
    const std::string path = ov_assets::baked_model_path(figures::kGearModels[g]).path;
    registry.entries.at(path).load =
        models::Loaded{std::make_shared<const ov_assets::model::Model>(std::move(parsed->model))};
    slots[g - 3] = models::find_entry(registry, path)->slot;
  }
  EXPECT_EQ(push(), 1u) << "the gear is not counted among the figures";
  const std::vector<ov_render::figures::FigureInstance>& drawn = r->figures.frame.instances;
  ASSERT_EQ(drawn.size(), 1u + 7u + 1u);
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].sheet, i < 8 ? slots[0] : slots[1]) << i;
    EXPECT_EQ(drawn[i].motion_key, drawn[0].motion_key) << i;
    EXPECT_EQ(drawn[i].bone_start, -1) << i;
    EXPECT_EQ(drawn[i].shadow_only, 0) << i;
  }
  const std::optional<ov_render::figures::Columns> hand = ov_render::figures::bone_matrix(r->figures.frame, 0, 11);
  ASSERT_TRUE(hand.has_value());
  const auto& riser = drawn[1].transform[3];
  EXPECT_LT(std::hypot(riser[0] - (*hand)[3][0], riser[1] - (*hand)[3][1], riser[2] - (*hand)[3][2]), 0.1f);

  auto& own = world.resource_mut<figures::Figures>();
  own.player = kId;
  push();
  ASSERT_EQ(drawn.size(), 9u);
  for (const ov_render::figures::FigureInstance& f : drawn) EXPECT_EQ(f.shadow_only, 1) << "first person";
  own.own_figure_hidden = 1;
  EXPECT_EQ(push(), 0u);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Once the kit and the body are loaded and bound, a knight is its dressed body, then the kit it wears (all but
// the kit's face and hair), both on the presenter's bone rows under its key; its drawn bow hangs from the kit's
// left hand, found among the kit's own joints (which list the gear bones first: read as the stand-in's rig
// order, row 11 is the head's). Until both models are loaded it stays its stand-in.
TEST_F(SyncFiguresPicture, AKnightThroughItsModelsIsItsBodyAndKitAndItsBowFollowsTheKitsLeftHand) {
  ov_render::figures::renderer_figures(*r);
  ov_ecs::World world;
  world.insert_resource(models::new_registry(std::nullopt));
  auto& registry = world.resource_mut<models::ModelRegistry>();
  testing::ready_sample_knight(registry);
  for (const std::string_view name : figures::kGearModels) models::want_model(registry, name);
  // Each model as the model step leaves it once uploaded: loaded, its parse kept.
  const auto load = [&](std::string_view name) {
    models::ModelEntry& entry = registry.entries.at(ov_assets::baked_model_path(name).path);
    if (auto* ready = std::get_if<models::Ready>(&entry.load)) {
      entry.load = models::Loaded{std::move(ready->model)};
    } else {
      auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
      ASSERT_TRUE(parsed.has_value()) << name;
      entry.load = models::Loaded{std::make_shared<const ov_assets::model::Model>(std::move(parsed->model))};
    }
  };
  for (const std::string_view name : {"gear/bow", "gear/arrow", "knight/figure"}) load(name);
  // The suite's renderer outlives each test's registry: sheets other tests left under these slots go first.
  for (const auto& [path, entry] : registry.entries) r->figures.frame.sheets.erase(entry.slot);

  constexpr std::uint32_t kId = 7;
  ov_sim::view::EntityView v;
  v.id = kId;
  v.kind = ov_sim::components::kKindPlayer;
  v.pos = {1.0, 0.0, -4.0};
  v.heading = 0.4;
  v.body_flag = 1;
  v.state = 0;
  v.combat_b15 = 1;  // the bow in hand
  const std::vector<ov_sim::view::EntityView> views{v};
  figures::Figures stepped = figures::new_figures();
  const auto step = [&] {
    for (int f = 0; f < 10; ++f) {
      figures::FigureFrameInput in;
      in.views = views;
      in.dt = 1.0f / 30.0f;
      in.registry = &registry;
      figures::step_figures(stepped, in);
    }
  };
  step();
  world.insert_resource(std::move(stepped));
  const auto push = [&] {
    figures::KnightFigure& knight = *std::get<std::unique_ptr<figures::KnightFigure>>(
        world.resource_mut<figures::Figures>().figures.at(kId).figure);
    knight.held.bow = figures::kBowDrawing;
    knight.held.draw = 0.6f;
    ov_render::figures::clear_figures(r->figures.frame);
    return push_presented_figures(world, testing::LentFigures(*r));
  };
  const std::vector<ov_render::figures::FigureInstance>& drawn = r->figures.frame.instances;
  EXPECT_EQ(push(), 1u);
  ASSERT_EQ(drawn.size(), 1u + 8u) << "the kit without its body: the stand-in and the gear";
  EXPECT_EQ(drawn[0].sheet, kKnightSheet);

  load("body/man_dressed");
  stepped = world.remove_resource<figures::Figures>().value();
  step();
  world.insert_resource(std::move(stepped));
  EXPECT_EQ(push(), 1u) << "a knight counts once";
  ASSERT_EQ(drawn.size(), 2u + 8u);
  const models::ModelEntry* body = models::find_entry(registry, ov_assets::baked_model_path("body/man_dressed").path);
  const models::ModelEntry* kit = models::find_entry(registry, ov_assets::baked_model_path("knight/figure").path);
  const figures::KnightFigure& knight =
      *std::get<std::unique_ptr<figures::KnightFigure>>(world.resource<figures::Figures>().figures.at(kId).figure);
  EXPECT_EQ(drawn[0].sheet, body->slot);
  EXPECT_EQ(drawn[0].parts, knight.hair_parts);
  EXPECT_EQ(drawn[1].sheet, kit->slot);
  EXPECT_EQ(drawn[1].parts, 0b11100u | std::uint64_t{1} << figures::sword_group()) << "all the kit but face and hair";
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i].motion_key, drawn[0].motion_key) << i;
  EXPECT_GE(drawn[0].bone_start, 0);
  EXPECT_GE(drawn[1].bone_start, 0);
  EXPECT_EQ(drawn[2].bone_start, -1) << "the bow's riser is rigid";

  // The bow's riser at the kit's left hand: the row of rig bone 11 in the kit's joint list.
  const std::vector<std::uint16_t>& joints = knight.kit.built->skin.joints;
  const auto row =
      static_cast<std::uint32_t>(std::find(joints.begin(), joints.end(), std::uint16_t{11}) - joints.begin());
  ASSERT_LT(row, joints.size());
  const std::optional<ov_render::figures::Columns> hand = ov_render::figures::bone_matrix(r->figures.frame, 1, row);
  ASSERT_TRUE(hand.has_value());
  const auto& riser = drawn[2].transform[3];
  EXPECT_LT(std::hypot(riser[0] - (*hand)[3][0], riser[1] - (*hand)[3][1], riser[2] - (*hand)[3][2]), 0.1f);
  // The left hand hangs about the hip's height, left of the knight's middle.
  EXPECT_GT((*hand)[3][1], 0.5f);
  EXPECT_LT((*hand)[3][1], 1.3f);

  const std::vector<std::array<float, 4>> picture = draw();
  std::size_t covered = 0;
  for (const std::array<float, 4>& t : picture) covered += t[0] >= 0.0f ? 1 : 0;
  EXPECT_GT(covered, 50u) << "the knight is drawn";

  // The player's own knight in first person: its body, its kit and its gear cast shadows only.
  world.resource_mut<figures::Figures>().player = kId;
  push();
  ASSERT_EQ(drawn.size(), 10u);
  for (const ov_render::figures::FigureInstance& f : drawn) EXPECT_EQ(f.shadow_only, 1) << "first person";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST_F(SyncFiguresPicture, PersonsWithinReachAreDrawnAsTheTwinCoversThemInTheirDressColours) {
  // A grown person (a world without day plans dresses each person from its index) whose main and second
  // colours differ.
  const auto dress_of = [](std::uint32_t index) {
    people::dress::DressRequest request;
    request.person = request.seed = index;
    request.role = static_cast<std::uint8_t>(ov_rules::people::realm::Role::Other);
    request.age = 30.0;
    return people::make_dress(request, 0);
  };
  std::uint32_t key = 1;
  while (dress_of(key).main == dress_of(key).second || dress_of(key).height < 1.6f) {
    ++key;
    ASSERT_LT(key, 1000u) << "no grown person of two colours";
  }
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.spawn(ov_world::WorldPos{0.0, 0.0, 0.0}, ov_world::streaming::StreamFocus{});
  play::sim_host::SimHost host(ov_sim::new_simulation({}));
  // Facing the camera (heading π faces +Z), one in front, one to the side, one beyond reach.
  const double pi = std::acos(-1.0);
  const auto person = [&](double x, double z, std::uint32_t index) {
    ov_sim::view::PersonView v;
    v.x = x;
    v.z = z;
    v.heading = pi;
    v.realm_index = index;
    return v;
  };
  host.current.people = {person(-0.9, -5.0, key), person(1.2, -6.5, key + 1), person(0.0, -161.0, key + 2)};
  world.insert_resource(std::move(host));
  for (int frame = 0; frame < 3; ++frame) testing::sync_figures_span(world, *r);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  ASSERT_EQ(frame.instances.size(), 2u);
  EXPECT_EQ(world.resource<game::TownFigures>().people.persons.size(), 2u);

  const std::vector<std::array<float, 4>> texels = draw();
  ASSERT_EQ(frame.gpu_now.size(), 2u);
  const ov_anim::PeopleClips& clips = people_clips();
  const ov_render::figures::SheetMesh mesh =
      ov_render::figures::build_sheet_mesh(box_figures::mannequin_model(clips.rig));
  std::vector<std::uint8_t> want(kSide * kSide, 0);
  for (const ov_render::figures::GpuFigure& g : frame.gpu_now) {
    const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
        mesh, 0, g, frame.palette, ov_render::figures::FigureMaterialParams{}, plan_view().view_proj, kSide, kSide);
    for (std::size_t i = 0; i < want.size(); ++i) want[i] |= one[i];
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    wanted += want[i];
    differ += (texels[i][0] >= 0.0f) != (want[i] != 0) ? 1 : 0;
  }
  EXPECT_GT(wanted, 400u);
  EXPECT_LE(differ, 2 * kSide) << "of " << wanted;

  // The nearer figure's chest and thighs, in the hue of its shirt and of its trousers.
  const people::Dress dressed = dress_of(key);
  const ov_render::figures::Rgb shirt_tint = rgb_of_packed(dressed.main), trousers_tint = rgb_of_packed(dressed.second);
  const float tall = dressed.height / 1.72f;
  const auto chroma = [](const std::array<float, 3>& c) {
    const float sum = c[0] + c[1] + c[2];
    return std::array<float, 3>{c[0] / sum, c[1] / sum, c[2] / sum};
  };
  const auto distance = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  };
  const auto mean_over = [&](float lo, float hi) {
    // Pixels of the left figure's column band between two heights over its feet, projected.
    std::array<float, 3> sum{};
    int n = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide / 2 - 8; ++x) {
        const auto& t = texels[y * kSide + x];
        if (t[0] < 0.0f) continue;
        // The screen height of the row at the figure's depth, in metres over the ground.
        const float metres = 1.0f + (0.5f - (static_cast<float>(y) + 0.5f) / kSide) * 2.0f * 5.0f * std::tan(0.5f);
        if (metres < lo || metres > hi) continue;
        for (int k = 0; k < 3; ++k) sum[k] += t[k];
        ++n;
      }
    }
    EXPECT_GT(n, 10) << lo << " to " << hi << " m";
    return sum;
  };
  const std::array<float, 3> chest = chroma(mean_over(1.15f * tall, 1.35f * tall));
  const std::array<float, 3> thighs = chroma(mean_over(0.55f * tall, 0.8f * tall));
  const std::array<float, 3> shirt = chroma(shirt_tint);
  const std::array<float, 3> trousers = chroma(trousers_tint);
  EXPECT_LT(distance(chest, shirt), distance(chest, trousers));
  EXPECT_LT(distance(thighs, trousers), distance(thighs, shirt));
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::people
