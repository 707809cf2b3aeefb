#include "ov_app/present/water/wakes_sync.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace ov_app::wakes {
namespace {

namespace rw = ov_render::wakes;

// Chunks of a lake at level 10 over ground at 9 (1 m deep) where `wet` holds the chunk.
struct Lake {
  std::map<std::pair<int, int>, std::pair<std::vector<float>, std::vector<float>>> chunks;
  void add(int i, int j) { chunks[{i, j}] = {std::vector<float>(4225, 9.0f), std::vector<float>(4225, 10.0f)}; }
  GridsOf grids() const {
    return [this](std::int32_t i, std::int32_t j) -> std::optional<ChunkGrids> {
      const auto found = chunks.find({i, j});
      if (found == chunks.end()) return std::nullopt;
      return ChunkGrids{found->second.first, found->second.second};
    };
  }
};

ov_sim::view::EntityView wader(double x, double z, double vx) {
  ov_sim::view::EntityView v;
  v.id = 7;
  v.kind = 1;
  v.pos = {x, 9.0, z};
  v.vel = {vx, 0.0, 0.0};
  v.radius = 0.4;
  v.footing_value = 1.0;
  return v;
}

// What the renderer's frame does with a waiting ground.
void upload(rw::WakeState& wake) {
  if (!wake.pending) return;
  wake.origin = wake.pending->origin;
  wake.pending.reset();
}

class WakesSync : public ::testing::Test {
 protected:
  void SetUp() override {
    rw::set_window(wake_, 64.0f);
    lake_.add(0, 0);
    lake_.add(1, 0);
    frame_.grids = lake_.grids();
  }
  WakeInputs inputs_;
  rw::WakeState wake_;
  Lake lake_;
  WakeFrame frame_;
};

TEST_F(WakesSync, TheGroundFollowsTheFocusOnlyPastAQuarterWindowOrAChangeOfChunks) {
  frame_.focus = {40.0, 9.0, 30.0};
  step_wakes(inputs_, frame_, wake_);
  ASSERT_TRUE(wake_.pending);
  EXPECT_EQ(wake_.pending->origin, (std::array<std::int64_t, 2>{8, -8}));  // floor((40 − 32) / 8) × 8
  ASSERT_EQ(wake_.pending->grid.size(), 65u * 65u);
  EXPECT_TRUE(wake_.has_water);
  EXPECT_TRUE(wake_.active);
  // Row 0 lies at z = −8, in chunk row −1 without data: the sentinel pair.
  EXPECT_EQ(wake_.pending->grid[0].ground, kNoGround);
  EXPECT_EQ(wake_.pending->grid[0].water, kNoWater);
  EXPECT_EQ(wake_.pending->grid[8 * 65].water, 10.0f);
  upload(wake_);

  // Within the middle half: nothing is sent again.
  frame_.focus = {40.0 + 15.9, 9.0, 30.0 - 15.9};
  step_wakes(inputs_, frame_, wake_);
  EXPECT_FALSE(wake_.pending);
  // Past it: the lattice point below focus − half.
  frame_.focus = {40.0 + 16.1, 9.0, 30.0};
  step_wakes(inputs_, frame_, wake_);
  ASSERT_TRUE(wake_.pending);
  EXPECT_EQ(wake_.pending->origin, (std::array<std::int64_t, 2>{24, -8}));
  upload(wake_);

  // A chunk under the window gains water data: the whole ground again, at the same origin.
  lake_.add(0, -1);
  step_wakes(inputs_, frame_, wake_);
  ASSERT_TRUE(wake_.pending);
  EXPECT_EQ(wake_.pending->grid[0].water, 10.0f);
  upload(wake_);

  // A new window size forgets the ground; the next frame hands one over again.
  rw::set_window(wake_, 32.0f);
  step_wakes(inputs_, frame_, wake_);
  ASSERT_TRUE(wake_.pending);
  EXPECT_EQ(wake_.pending->grid.size(), 33u * 33u);
}

TEST_F(WakesSync, SplatsStepsAndSplashesOfAScriptedFeed) {
  frame_.focus = {32.0, 9.0, 32.0};
  const std::vector<ov_sim::view::EntityView> bodies{wader(33.0, 32.0, 1.0), wader(300.0, 32.0, 1.0)};
  frame_.bodies = bodies;
  const std::vector<Splash> raised{{{30.0, 10.0, 32.0}, 2.0, 0.0}};
  frame_.raised = raised;
  frame_.now = 10.0;
  step_wakes(inputs_, frame_, wake_);
  // No origin on the renderer yet, but the waiting ground's: the wader and the splash, not the far body.
  ASSERT_EQ(wake_.splats.size(), 2u);
  EXPECT_EQ(wake_.steps, 0u);  // the first frame has no time step
  const std::array<std::int64_t, 2> origin = wake_.pending->origin;
  EXPECT_FLOAT_EQ(wake_.splats[0].pos[0], static_cast<float>(33.0 - static_cast<double>(origin[0])));
  EXPECT_FLOAT_EQ(wake_.splats[1].radius, 0.7f);  // strength 2 counts as 1
  EXPECT_FLOAT_EQ(wake_.splats[1].press, 0.4f);
  upload(wake_);

  // 0.05 s later: four steps and the accumulator dropped; the splash at a tenth of its life.
  frame_.raised = {};
  frame_.now = 10.05;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.steps, 4u);
  EXPECT_EQ(wake_.accumulator, 0.0);
  ASSERT_EQ(wake_.splats.size(), 2u);
  EXPECT_NEAR(wake_.splats[1].press, 0.4f * 0.9f, 1e-5f);
  // 0.02 s: two steps, the rest carried.
  frame_.now = 10.07;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.steps, 2u);
  EXPECT_NEAR(wake_.accumulator, 0.02 - 2.0 * kWakeStep, 1e-9);
  // The clock standing still keeps the splash; half a second on it is gone.
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.splats.size(), 2u);
  frame_.now = 10.6;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.splats.size(), 1u);
}

TEST_F(WakesSync, ALeanFrameHoldsTheSmallestWindowAndOneStep) {
  frame_.focus = {32.0, 9.0, 32.0};
  frame_.lean = true;
  frame_.now = 10.0;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.size, kLeanWindow);
  ASSERT_TRUE(wake_.pending);
  EXPECT_EQ(wake_.pending->grid.size(), 33u * 33u);
  upload(wake_);
  // A slow frame runs one step and drops the rest; the window stays, so no ground is sent again.
  frame_.now = 10.75;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.steps, 1u);
  EXPECT_EQ(wake_.accumulator, 0.0);
  EXPECT_FALSE(wake_.pending);
  // Frames shorter than a step carry their time as a hardware frame does.
  frame_.now = 10.755;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.steps, 0u);
  frame_.now = 10.76;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.steps, 1u);
  EXPECT_NEAR(wake_.accumulator, 0.01 - kWakeStep, 1e-9);
  // Back on a hardware frame the window is the one the renderer chose.
  rw::set_window(wake_, 64.0f);
  frame_.lean = false;
  frame_.now = 10.8;
  step_wakes(inputs_, frame_, wake_);
  EXPECT_EQ(wake_.size, 64.0f);
  EXPECT_EQ(wake_.steps, 4u);
}

TEST_F(WakesSync, PeopleWadeWithTheVelocityOfTheirLastPositions) {
  frame_.focus = {32.0, 9.0, 32.0};
  frame_.depth_at = [](double x, double) -> std::optional<double> {
    if (x < 20.0) return std::nullopt;  // dry
    return 0.5;
  };
  std::vector<PersonAt> people{{1, {30.0, 9.5, 32.0}}, {2, {10.0, 9.5, 32.0}}, {3, {30.0, 9.5, 200.0}}};
  frame_.people = people;
  frame_.now = 1.0;
  step_wakes(inputs_, frame_, wake_);
  ASSERT_EQ(wake_.splats.size(), 1u);  // the one in water within the window's reach
  EXPECT_EQ(wake_.splats[0].vel, (std::array<float, 2>{0.0f, 0.0f}));
  upload(wake_);
  people[0].pos[0] = 30.5;
  frame_.now = 1.5;
  step_wakes(inputs_, frame_, wake_);
  ASSERT_EQ(wake_.splats.size(), 1u);
  EXPECT_FLOAT_EQ(wake_.splats[0].vel[0], 1.0f);
  EXPECT_EQ(inputs_.previous.size(), 3u);
}

TEST_F(WakesSync, APersonListedTwiceKeepsTheLaterPlaceAndOneWhoLeftIsForgotten) {
  frame_.focus = {32.0, 9.0, 32.0};
  frame_.depth_at = [](double, double) -> std::optional<double> { return 0.5; };
  std::vector<PersonAt> people{{9, {20.0, 9.5, 32.0}}, {5, {30.0, 9.5, 32.0}}, {5, {31.0, 9.5, 32.0}}};
  frame_.people = people;
  frame_.now = 1.0;
  step_wakes(inputs_, frame_, wake_);
  ASSERT_EQ(inputs_.previous.size(), 2u);
  EXPECT_EQ(inputs_.previous[0].id, 5u);
  EXPECT_EQ(inputs_.previous[0].pos[0], 31.0);
  EXPECT_EQ(inputs_.previous[1].id, 9u);
  upload(wake_);
  // Person 9 has gone; person 5 walked 1 m in half a second from where it was listed last.
  people = {{5, {32.0, 9.5, 32.0}}};
  frame_.people = people;
  frame_.now = 1.5;
  step_wakes(inputs_, frame_, wake_);
  ASSERT_EQ(wake_.splats.size(), 1u);
  EXPECT_FLOAT_EQ(wake_.splats[0].vel[0], 2.0f);
  ASSERT_EQ(inputs_.previous.size(), 1u);
  EXPECT_EQ(inputs_.previous[0].id, 5u);
  // Back a frame later, person 9 starts again at rest.
  people = {{9, {24.0, 9.5, 32.0}}};
  frame_.people = people;
  frame_.now = 2.0;
  step_wakes(inputs_, frame_, wake_);
  ASSERT_EQ(wake_.splats.size(), 1u);
  EXPECT_EQ(wake_.splats[0].vel, (std::array<float, 2>{0.0f, 0.0f}));
}

// The play world's step over a lake chunk whose content comes in after it was indexed, then a second lake
// chunk put into the index: the window's ground is handed over again each time, though the window stays.
class SyncWakesWorld : public testing::SyncSuite {
 protected:
  void SetUp() override {
    testing::SyncSuite::SetUp();
    world_.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
    world_.insert_resource(game::Clock{});
    world_.insert_resource(ov_world::streaming::ChunkIndex{});
    world_.insert_resource(WakeInputs{});
    renderer_->wake = rw::WakeState{};
    rw::set_window(renderer_->wake, 64.0f);
  }
  ov_world::streaming::ChunkIndex& index() { return world_.resource_mut<ov_world::streaming::ChunkIndex>(); }
  ov_ecs::Entity indexed(std::int32_t i, std::int32_t j) {
    const ov_ecs::Entity e = world_.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, {i, j}});
    index().chunks[{i, j}] = e;
    ++index().generation;
    return e;
  }
  void fill(ov_ecs::Entity e, std::int32_t i, std::int32_t j) {
    ov_world::chunk_data::ChunkData data;
    data.coord = {i, j};
    data.heights.assign(4225, 9.0f);
    data.water.assign(4225, 10.0f);
    world_.insert(e, ov_world::chunk_data::ChunkContent::make(std::move(data)));
  }
  // One frame; the ground it handed over (uploaded as the renderer's frame would), or none.
  std::optional<std::vector<rw::GroundPair>> step() {
    ov_render::wakes::HandOver handed = ov_render::wakes_hand_over(*renderer_);
    sync_wakes(world_, handed);
    ov_render::prepare_wakes(*renderer_, handed);
    rw::WakeState& wake = renderer_->wake;
    if (!wake.pending) return std::nullopt;
    std::vector<rw::GroundPair> grid = wake.pending->grid;
    upload(wake);
    return grid;
  }
};

TEST_F(SyncWakesWorld, AChunksContentComingInAndANewChunkReachTheGround) {
  // Focus at the world's origin: the window (−32, −32) to (32, 32), over chunks (−1, −1) to (0, 0).
  const ov_ecs::Entity lake = indexed(0, 0);
  const auto first = step();
  ASSERT_TRUE(first);
  EXPECT_FALSE(renderer_->wake.has_water) << "indexed, its content still to come";
  EXPECT_FALSE(step()) << "nothing changed, nothing handed over";

  fill(lake, 0, 0);  // the index stays as it was
  const auto filled = step();
  ASSERT_TRUE(filled) << "the content that came in reaches the ground";
  EXPECT_TRUE(renderer_->wake.has_water);
  EXPECT_EQ(filled->back().water, 10.0f);
  EXPECT_EQ(filled->front().water, kNoWater);
  EXPECT_FALSE(step());

  fill(indexed(-1, -1), -1, -1);
  const auto more = step();
  ASSERT_TRUE(more) << "a chunk put into the index reaches the ground";
  EXPECT_EQ(more->front().water, 10.0f);
  EXPECT_FALSE(step());
}

TEST(GustIntensity, EachQuestionGetsItsOwnAnswerAndWindWhateverWasAskedBefore) {
  // Worked out on a thread that asked nothing before, each question followed by another; then asked here one
  // after another, twice in a row and back again. Every input counts, and −0 is other bits than 0.
  struct Question {
    std::uint32_t seed;
    double now, fx, fz, storm;
  };
  const std::array<Question, 7> questions{{{3, 100.0, 10.0, -20.0, 0.0},
                                           {4, 100.0, 10.0, -20.0, 0.0},
                                           {3, 137.5, 10.0, -20.0, 0.0},
                                           {3, 100.0, 250.0, -20.0, 0.0},
                                           {3, 100.0, 10.0, 400.0, 0.0},
                                           {3, 100.0, 10.0, -20.0, 1.0},
                                           {3, -0.0, 0.0, 0.0, 0.0}}};
  std::vector<float> answers;
  std::vector<std::array<float, 2>> winds;
  std::thread([&] {
    for (const Question& q : questions) {
      std::array<float, 2> wind{};
      answers.push_back(gust_intensity(q.seed, q.now, q.fx, q.fz, q.storm, &wind));
      winds.push_back(wind);
      static_cast<void>(gust_intensity(q.seed + 1, q.now + 5.0, q.fx, q.fz, q.storm, nullptr));  // forgotten
    }
  }).join();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < questions.size(); ++n) {
      const Question& q = questions[n];
      for (int again = 0; again < 2; ++again) {
        std::array<float, 2> wind{-9.0f, -9.0f};
        const float answer = gust_intensity(q.seed, q.now, q.fx, q.fz, q.storm, again == 0 ? &wind : nullptr);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(answer), std::bit_cast<std::uint32_t>(answers[n]))
            << "round " << round << ", question " << n;
        if (again == 0) {
          EXPECT_EQ(wind, winds[n]) << "round " << round << ", question " << n;
        }
      }
    }
  }
}

TEST(BoatInput, OarsAreInTheWaterOnlyWhileRowedWithinTheStroke) {
  ov_sim::view::BoatView boat;
  boat.pos = {5.0, 10.0, 5.0};
  boat.heading = 0.0;  // faces −z
  boat.vz = -3.0;
  boat.seats = {4, 0};
  boat.phase = 0.3;
  BoatWakeInput in = boat_input(boat);
  EXPECT_NEAR(in.forward[0], 0.0, 1e-12);
  EXPECT_NEAR(in.forward[1], -1.0, 1e-12);
  std::vector<WakeSource> out;
  boat_wake(in, out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_FLOAT_EQ(out[0].foam, 1.2f);  // bow foam at 3 m/s
  // One blade each side of the hull, beyond the oarlocks.
  EXPECT_LT((out[3].x - 5.0) * (out[4].x - 5.0), 0.0);
  EXPECT_GT(std::abs(out[3].x - 5.0), 0.6472);
  EXPECT_FLOAT_EQ(out[3].radius, 0.22f);
  for (const auto& [phase, idle, rower] : {std::tuple{0.9, 0, 4u}, {0.3, 1, 4u}, {0.3, 0, 0u}, {2.6 + 0.9, 0, 4u}}) {
    boat.phase = phase;
    boat.oars_idle = static_cast<std::uint8_t>(idle);
    boat.seats = {rower, 0};
    out.clear();
    boat_wake(boat_input(boat), out);
    EXPECT_EQ(out.size(), 3u) << phase << " " << idle << " " << rower;
  }
}

}  // namespace
}  // namespace ov_app::wakes
