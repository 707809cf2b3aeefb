/*
 * Presses jump once in small built worlds and reads from the event log what came of it. JumpRig
 * owns what the ClimbContext and the PlayerRefs are made from; a test sets up the world, body,
 * state and footing first, then press calls jump_or_climb and turns the logged event into an
 * Outcome. The log is not cleared, so each rig serves one press. Blocks, slopes and a cliff come
 * from chunks written in the file format and read back, while the deck is a world with its own
 * support height.
 */
#include "ov_sim/systems/player/jump.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

namespace ov_sim::systems::player::jump_cases {
namespace {

using climb::ClimbEvent;
using climb::ClimbEventKind;
using components::Body;

constexpr double kFacingPlusZ = std::numbers::pi;  // a heading that faces along +z
constexpr double kRadius = 0.4;

// A flat chunk (0, 0) with one block of radius `radius` at (20, 20) standing from the ground up to `top`;
// none for a `top` of 0.
std::shared_ptr<const ov_world::chunk_data::ChunkData> block_chunk(double radius, double top) {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  // Lengths in the file are whole 1/256 m, hence the scaling by 256 with rounding. With no block
  // the chunk has no collider section at all.
  if (top > 0.0) {
    ov_world::sample::PlainCollider block;
    block.x = 20 * 256;
    block.z = 20 * 256;
    block.r = static_cast<std::uint64_t>(std::lround(radius * 256));
    block.t = static_cast<std::uint64_t>(std::lround(top * 256)) + 1;
    std::vector<ov_world::sample::FileCollider> colliders{block};
    f.sections.push_back({8, ov_world::sample::colliders_section(colliders, false)});
  }
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// What a press did: nothing, a jump, or a climb of the event's kind.
enum class Outcome { Nothing, Jump, Vault, ClimbUp, Ladder, WallClimb };

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison. kNames is
// indexed by the enum's value, so it must keep Outcome's order, and a new outcome needs a name
// here or the index runs past the end.
void PrintTo(Outcome outcome, std::ostream* out) {
  constexpr const char* kNames[] = {"nothing", "jump", "vault", "climb-up", "ladder", "wall climb"};
  *out << kNames[static_cast<int>(outcome)];
}

// One knight on foot before a world, pressing jump once.
struct JumpRig {
  std::unique_ptr<ground::WorldAccess> world = std::make_unique<PlainWorld>();
  ground::OpenDoors open{};
  climb::edges::ClimbEdges edges{};  // no grids: every flag is set, every probe runs
  Tuning tuning{};
  events::Events events{};
  std::vector<ground::Solid> solids{};
  std::vector<climb::WallSegment> segments{};
  Body body{.x = 20.0, .z = 10.0, .heading = kFacingPlusZ, .radius = kRadius, .on_ground = 1};
  components::Player player{};
  fighting::Combat combat{};
  climb::Climber climber{};
  collision::Footing footing{};

  // A block ahead along +z whose near side the body's edge is `gap` m from.
  void block_ahead(double radius, double top, double gap) {
    auto plain = std::make_unique<PlainWorld>();
    plain->insert_chunk(block_chunk(radius, top));
    world = std::move(plain);
    // Overwrites the z the rig started with: radius 2 and a gap of 0.1 put the body at 20 - 2 -
    // 0.4 - 0.1 = 17.5, its edge at 17.9 and the block's at 18.
    body.z = 20.0 - radius - kRadius - gap;
  }

  Outcome press(const resources::PlayerInput* input, bool busy = false) {
    // Built from the rig's members at the moment of the press, so changes made before the call
    // take effect; what the climb writes lands in those same members for the test to inspect.
    const climb::ClimbContext context{*world, open, edges, tuning, events, solids, segments};
    climb::PlayerRefs refs{1, body, player, combat, climber, footing};
    jump_or_climb(context, refs, input, busy);
    // Stays empty when neither a jump nor a climb was logged, which press then reports as Nothing.
    std::optional<Outcome> outcome;
    for (const events::Event& e : events.log) {
      if (e.get<Jumped>() != nullptr) outcome = Outcome::Jump;
      if (const ClimbEvent* c = e.get<ClimbEvent>()) {
        switch (static_cast<ClimbEventKind>(c->kind)) {
          case ClimbEventKind::VaultStarts:
            outcome = Outcome::Vault;
            break;
          case ClimbEventKind::MantleStarts:
            outcome = Outcome::ClimbUp;
            break;
          case ClimbEventKind::OntoLadder:
            outcome = Outcome::Ladder;
            break;
          case ClimbEventKind::WallClimbStarts:
            outcome = Outcome::WallClimb;
            break;
          // A climb event of a kind not listed fails the test instead of passing as Nothing.
          default:
            ADD_FAILURE() << "climb event kind " << c->kind;
        }
      }
    }
    EXPECT_LE(events.log.size(), 1u) << "one press sends at most one event";
    return outcome.value_or(Outcome::Nothing);
  }
};

// jump_or_climb takes the direction from the body's heading, not from yaw; the two agree here.
// move_y = 1 pushes straight ahead, towards the block.
const resources::PlayerInput kPushAndJump{.player = 1, .move_y = 1.0, .yaw = kFacingPlusZ, .jump = true};

TEST(JumpOrClimb, ChoosesBetweenNothingAJumpAndEachClimbStart) {
  struct Case {
    const char* name;
    double top;  // the block's top; 0 for no block
    double gap;  // from the body's edge to the block
    Outcome expected;
    std::uint8_t state = 0;
    bool swimming = false;
    bool in_air = false;
    bool busy = false;
    bool jump_button = true;
  };
  // The block tops fall on either side of the height limits, and the gaps 0.5 and 0.65 on either
  // side of the wall's 0.6 m. States 4 and 7 are the two ends of the range jump_may_climb allows
  // beside idle, 1 lies outside it, and 8 and 9 are refused by jump as well, while 10 is not.
  const Case cases[] = {
      {"open ground jumps", 0.0, 0.0, Outcome::Jump},
      {"a 0.44 m block is under the least climb: the press jumps", 0.44, 0.1, Outcome::Jump},
      {"a 1 m solid block is climbed up, never vaulted", 1.0, 0.1, Outcome::ClimbUp},
      {"a 2.1 m block is still climbed up", 2.1, 0.1, Outcome::ClimbUp},
      {"a 3 m wall within 0.6 m starts the wall climb", 3.0, 0.5, Outcome::WallClimb},
      {"a 3 m wall 0.65 m off is too far: the press jumps", 3.0, 0.65, Outcome::Jump},
      {"a swimmer never climbs", 1.0, 0.1, Outcome::Jump, 0, true},
      {"an attack wind-up never climbs", 1.0, 0.1, Outcome::Jump, 1},
      {"a switch of hands may climb", 1.0, 0.1, Outcome::ClimbUp, 4},
      {"casting may climb", 1.0, 0.1, Outcome::ClimbUp, 7},
      {"staggered: neither climb nor jump", 1.0, 0.1, Outcome::Nothing, 8},
      {"dodging: neither climb nor jump", 0.0, 0.0, Outcome::Nothing, 9},
      {"knocked down: no climb, and the jump still goes", 1.0, 0.1, Outcome::Jump, 10},
      {"in the air nothing happens, not even at a ledge in reach", 1.0, 0.1, Outcome::Nothing, 0, false, true},
      {"mounted nothing happens", 1.0, 0.1, Outcome::Nothing, 0, false, false, true},
      {"without the jump button nothing happens", 1.0, 0.1, Outcome::Nothing, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, because the log and the body keep what the last press did.
    JumpRig rig;
    if (c.top > 0.0) rig.block_ahead(2.0, c.top, c.gap);
    rig.combat.state = c.state;
    rig.footing.swimming = c.swimming;
    rig.body.on_ground = c.in_air ? 0 : 1;
    resources::PlayerInput input = kPushAndJump;
    input.jump = c.jump_button;
    EXPECT_EQ(rig.press(&input, c.busy), c.expected);
  }
}

TEST(JumpOrClimb, WithoutAnInputRecordNothingHappens) {
  JumpRig rig;
  const Body before = rig.body;
  EXPECT_EQ(rig.press(nullptr), Outcome::Nothing);
  EXPECT_EQ(rig.body, before);
}

TEST(JumpOrClimb, NoClimbStartsWithinAQuarterOfTheHalfSizeFromTheBorder) {
  // The play area is 0 .. 64 m: the margin is 32 × 0.25 = 8 m, and the block stands 20 m in.
  struct Case {
    const char* name;
    double body_x;  // the block is moved with the body
    Outcome expected;
  };
  // The body stands at z = 17.5, well over 8 m from the border that way, so x alone decides.
  const Case cases[] = {
      {"12 m from the border the block is climbed", 12.0, Outcome::ClimbUp},
      {"7.9 m from the border the press jumps", 7.9, Outcome::Jump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JumpRig rig;
    ov_world::sample::ChunkFile f;
    f.coord = {0, 0};
    f.heights = std::vector<std::int32_t>(65 * 65, 0);
    // The same 1 m block as block_chunk(2.0, 1.0) makes, moved along x with the body so that the
    // obstacle ahead stays alike and only the distance to the border differs.
    ov_world::sample::PlainCollider block;
    block.x = static_cast<std::int32_t>(std::lround(c.body_x * 256));
    block.z = 20 * 256;
    block.r = 2 * 256;
    block.t = 256 + 1;
    std::vector<ov_world::sample::FileCollider> colliders{block};
    f.sections.push_back({8, ov_world::sample::colliders_section(colliders, false)});
    auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
    ASSERT_EQ(read.problem, std::nullopt);
    auto bounded = std::make_unique<PlainWorld>(ov_world::terrain::Bounds{0.0, 0.0, 64.0, 64.0}, std::nullopt);
    bounded->insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    rig.world = std::move(bounded);
    rig.body.x = c.body_x;
    rig.body.z = 20.0 - 2.0 - kRadius - 0.1;
    EXPECT_EQ(rig.press(&kPushAndJump), c.expected);
  }
}

TEST(JumpOrClimb, TheJumpIsWeakenedSmoothlyByWadingDepth) {
  struct Case {
    double depth;
    double speed;  // 5.2 m/s on dry ground, 0.6 of it from 1.3 m
  };
  // Wading runs from 0.25 m to 1.3 m. 0.775 m is halfway: w = 0.5, the smoothstep gives 0.5, and 1
  // - 0.5 × 0.4 = 0.8. The 2 m case shows the clamp: deeper water weakens the jump no further.
  const Case cases[] = {{0.0, 5.2}, {0.25, 5.2}, {0.775, 0.8 * 5.2}, {1.3, 0.6 * 5.2}, {2.0, 0.6 * 5.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    JumpRig rig;
    rig.footing.water_depth = c.depth;
    // Has to stop the test on failure, as front() on an empty log below is undefined.
    ASSERT_EQ(rig.press(&kPushAndJump), Outcome::Jump);
    EXPECT_NEAR(rig.body.vy, c.speed, 1e-12);
    EXPECT_EQ(rig.body.on_ground, 0);
    EXPECT_EQ(rig.events.log.front().get<Jumped>()->player, 1u);
  }
}

TEST(JumpOrClimb, SteepGroundRefusesTheJumpOnlyUnderfoot) {
  // Ground rising 2.5 m a metre along x: the floor under x = 20 is 50 m up.
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  // The heights change along x only, while the knight faces +z, so there is no ledge ahead and the
  // slope underfoot decides.
  for (std::size_t r = 0; r < 65; ++r) {
    for (std::size_t c = 0; c < 65; ++c) (*f.heights)[c + 65 * r] = static_cast<std::int32_t>(c * 640);
  }
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  ASSERT_EQ(read.problem, std::nullopt);
  const auto slope = std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
  struct Case {
    const char* name;
    double above;  // the feet over the floor
    Outcome expected;
  };
  const Case cases[] = {
      {"on the slope the press does nothing", 0.0, Outcome::Nothing},
      {"0.2 m over it the slope still counts", 0.2, Outcome::Nothing},
      {"0.3 m over it the slope is not tested", 0.3, Outcome::Jump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JumpRig rig;
    auto plain = std::make_unique<PlainWorld>();
    plain->insert_chunk(slope);
    rig.world = std::move(plain);
    // At 0.2 the feet are exactly at jump's limit of floor + 0.2, which still counts as being on
    // the ground.
    rig.body.y = 50.0 + c.above;
    EXPECT_EQ(rig.press(&kPushAndJump), c.expected);
  }
}

TEST(JumpOrClimb, AClimbUpStopsTheBodyAndAimsAtTheTopOfTheBlock) {
  JumpRig rig;
  rig.block_ahead(2.0, 1.0, 0.1);
  // A speed and a raised guard give the climb start something to clear, and crouch is pressed to
  // show that it reaches the stored climb.
  rig.body.vz = 2.0;
  rig.combat.blocking = true;
  const Body before = rig.body;
  resources::PlayerInput input = kPushAndJump;
  input.crouch = true;
  ASSERT_EQ(rig.press(&input), Outcome::ClimbUp);
  ASSERT_TRUE(rig.climber.climb.has_value());
  const climb::Mantle& mantle = std::get<climb::Mantle>(rig.climber.climb->kind);
  EXPECT_EQ(mantle.start_z, before.z);
  EXPECT_NEAR(mantle.stand_y, 1.0, 0.01);
  EXPECT_GT(mantle.stand_z, 18.0) << "the standing spot lies on the block";
  EXPECT_TRUE(rig.climber.climb->crouch_held);
  EXPECT_EQ(rig.body.vz, 0.0);
  EXPECT_FALSE(rig.combat.blocking) << "a climb start interrupts the guard";
}

TEST(JumpOrClimb, AWallClimbPutsTheBodyOnTheWallAFootAboveTheGround) {
  JumpRig rig;
  // The body starts at 20 - 2 - 0.4 - 0.5 = 17.1 and ends at 17.58, so the climb start closes the
  // gap down to 0.02 m.
  rig.block_ahead(2.0, 3.0, 0.5);
  ASSERT_EQ(rig.press(&kPushAndJump), Outcome::WallClimb);
  const climb::WallClimb& wall = std::get<climb::WallClimb>(rig.climber.climb->kind);
  EXPECT_EQ(wall.terrain_wall, 0);
  // The normal points into the wall, the way the knight faces, not out towards the knight.
  EXPECT_NEAR(wall.normal_z, 1.0, 1e-9);
  EXPECT_NEAR(rig.body.y, 0.35, 1e-12);
  EXPECT_NEAR(rig.body.z, 20.0 - 2.0 - kRadius - 0.02, 1e-9) << "the body touches the wall";
}

// Flat ground rising 3 m over the metre from z = 19 to z = 20, across the chunk: a terrain wall to climb.
std::shared_ptr<const ov_world::chunk_data::ChunkData> cliff_chunk() {
  ov_world::sample::ChunkFile f;
  f.coord = {0, 0};
  f.heights = std::vector<std::int32_t>(65 * 65, 0);
  for (std::size_t r = 20; r < 65; ++r) {
    for (std::size_t c = 0; c < 65; ++c) (*f.heights)[c + 65 * r] = 3 * 256;
  }
  auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

// The cliff world with open water wherever the climbing asks.
class WetCliffWorld : public PlainWorld {
 public:
  // footing.swimming stays false in the rig, so the press still tries to climb; the water only
  // changes what the ledge search says of the terrain.
  bool open_water(double, double) const override { return true; }
};

TEST(JumpOrClimb, ATerrainWallIsClimbedFromAJumpOnlyWhereItsFootIsNotOpenWater) {
  struct Case {
    const char* name;
    bool wet;
    Outcome expected;
  };
  const Case cases[] = {
      {"a dry foot starts the wall climb", false, Outcome::WallClimb},
      {"open water at its foot: the ledge cannot be climbed and the press jumps", true, Outcome::Jump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JumpRig rig;
    auto world = c.wet ? std::make_unique<WetCliffWorld>() : std::make_unique<PlainWorld>();
    world->insert_chunk(cliff_chunk());
    rig.world = std::move(world);
    // 0.2 m short of the foot of the rise, still on level ground.
    rig.body.z = 18.8;
    EXPECT_EQ(rig.press(&kPushAndJump), c.expected);
  }
}

// A world whose floor carries a 0.1 m deck everywhere: a ladder is entered only from a raised surface.
class DeckWorld : public EmptyWorld {
 public:
  double support_height(double, double, double) const override { return 0.1; }
};

TEST(JumpOrClimb, ALadderIsEnteredFromARaisedSurfaceOnly) {
  // A ladder from (20, 0.1, 20.5) up 3 m against a wall along +z, kept by the climb-edge grid of chunk (0, 0).
  auto grid = std::make_shared<climb::edges::EdgeGrid>();
  grid->width = 32;
  grid->height = 32;
  // Marks each cell, so edge_flags_near reports a ladder where the knight stands; without the flag
  // try_climb would skip the ladder search.
  grid->cells.assign(32 * 32, climb::edges::kMarkLadder);
  ov_world::chunk_data::LadderProp ladder;
  ladder.x = 20.0;
  ladder.y = 0.1;
  ladder.z = 20.5;
  ladder.facing = {0.0, 1.0};
  ladder.top = {20.0, 3.1, 20.5};
  ladder.w = 0.6;
  grid->ladders.push_back(ladder);
  struct Case {
    const char* name;
    bool deck;
    Outcome expected;
  };
  const Case cases[] = {
      {"standing on the deck the knight steps onto the ladder", true, Outcome::Ladder},
      {"standing on the floor itself the press jumps", false, Outcome::Jump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JumpRig rig;
    if (c.deck) rig.world = std::make_unique<DeckWorld>();
    rig.edges.slots[ov_world::ChunkCoord{0, 0}] = climb::edges::Ready{grid};
    // 0.1 m is the deck's height, so the feet rest on it in the first case; the second keeps the
    // height but has no deck.
    rig.body.y = 0.1;
    rig.body.z = 19.6;
    ASSERT_EQ(rig.press(&kPushAndJump), c.expected);
    // After a jump the climber holds no climb, and reading its kind would be undefined.
    if (c.expected != Outcome::Ladder) continue;
    const climb::Ladder& on = std::get<climb::Ladder>(rig.climber.climb->kind);
    EXPECT_EQ(on.progress, 0.0) << "entered at the bottom";
    EXPECT_NEAR(rig.body.z, 20.5 - 0.3, 1e-12);
  }
}

}  // namespace
}  // namespace ov_sim::systems::player::jump_cases
