// The play world built over the sample world: what the build leaves, and the schedule streaming the sample
// world in around the camera.
#include "ov_app/game/play_world.hpp"

#include "ov_app/frame/knobs.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/trails.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/far/buildings.hpp"
#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/trees.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/ground_jobs.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_app/present/ground/paved.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/sound_files/places.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sample/sample_town.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace ov_app {
namespace {

using ::testing::ElementsAre;

// Counts the entities that have both a `Chunk` and a `ChunkContent`. The filter tests only that
// the content component is present, so a chunk whose content has no attachment counts as well; the
// streaming test relies on this for the chunks outside the sample block.
std::size_t chunks_with_content(ov_ecs::World& world) {
  using Q = ov_ecs::QueryState<const ov_world::streaming::Chunk&, ov_ecs::With<ov_world::chunk_data::ChunkContent>>;
  Q state(world);
  return ov_ecs::Query<const ov_world::streaming::Chunk&, ov_ecs::With<ov_world::chunk_data::ChunkContent>>(
             state, world, 0, world.change_tick())
      .count();
}

// One frame as the game step runs the schedule: the frame budget and the settle counter reset first.
void frame(GameState& game) {
  // Both resets must come before the run. Systems add their unfinished work to `Pending` while the
  // schedule runs, so without the reset the counts of earlier frames would pile up and a wait for
  // zero would not end.
  ov_platform::jobs::reset_frame_budget();
  game.play_world.resource_mut<ov_world::settle::Pending>().reset();
  game.play_schedule.run(game.play_world);
}

TEST(BuildPlayWorld, RunsTheLandedStepsInTheirOrder) {
  std::vector<int> places;
  for (const PlayWorldStep& step : play_world_steps()) places.push_back(step.place);
  // The list starts at 2 because place 1 is the empty world, which the game state brings itself.
  // That leaves 23 rows, 2 to 24; a step added, dropped or renumbered has to be entered here too.
  EXPECT_THAT(places, ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24));
}

// The cover clearings and the ice a world holds before the build are its own: the build adds them only when
// they are absent.
TEST(BuildPlayWorld, KeepsTheCoverClearingsAndTheIceTheWorldAlreadyHolds) {
  // The build is pointed at a subfolder that is not created, so its reads find no files and the
  // test sees only what the build sets up by itself. The other tests without sample data do the
  // same.
  ov_platform::testing::ScratchDir missing;
  GameState game;
  ov_world::cover::clearing::CoverClears clears;
  // Version 7 with one spot differs from a new `CoverClears`, which the second half shows to start
  // at version 0, so a replaced resource could not pass unnoticed.
  clears.version = 7;
  clears.spots.push_back({});
  // Inserted before the build, because step 17 looks for the resource and adds its own only when
  // none is there.
  game.play_world.insert_resource(std::move(clears));
  ice::Ice frost = ice::new_ice();
  frost.rng = 12345;
  frost.handed_over = 3;
  game.play_world.insert_resource(std::move(frost));
  build_play_world(game, (missing.path() / "no such folder").string());
  const auto& kept = game.play_world.resource<ov_world::cover::clearing::CoverClears>();
  EXPECT_EQ(kept.version, 7);
  EXPECT_EQ(kept.spots.size(), 1u);
  EXPECT_EQ(game.play_world.resource<ice::Ice>().rng, 12345u);
  EXPECT_EQ(game.play_world.resource<ice::Ice>().handed_over, 3u);

  // The counterpart: a world that held neither resource gets both from the build, at their
  // starting values. The expected `rng` is taken from `ice::new_ice` and not written out, so a
  // different starting value needs no edit here.
  GameState fresh;
  build_play_world(fresh, (missing.path() / "no such folder").string());
  EXPECT_EQ(fresh.play_world.resource<ov_world::cover::clearing::CoverClears>().version, 0);
  EXPECT_EQ(fresh.play_world.resource<ice::Ice>().rng, ice::new_ice().rng);
}

TEST(BuildPlayWorld, GivesTheBoatsOneRowerOfTheDefaultLooksAndNoModelYet) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  const auto& boats = game.play_world.resource<boats::BoatsView>();
  // Fatal, unlike most checks here, since the next line reads element 0.
  ASSERT_EQ(boats.rowers.size(), 1u);
  EXPECT_EQ(boats.rowers[0].body_key, 0x4100u);
  EXPECT_TRUE(boats.models.slots.empty()) << "nothing is read before a renderer exists";
  // The reader is already open while the slots are still empty: step 20 prepares the means to load
  // the boat models, and the loading is left to a system that has not run yet.
  EXPECT_TRUE(boats.models.reader.has_value());
  EXPECT_FALSE(boats.crew.has_value());
}

TEST(BuildPlayWorld, SetsUpTheMixerAndAsksForTheSoundBanksWithNoDecodeJobStarted) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  const sound_files::SoundState& sound = game.sound;
  ASSERT_NE(sound.mixer, nullptr);
  EXPECT_EQ(sound.mixer->rate(), 48000.0f);
  ASSERT_NE(sound.ends.banks, nullptr);
  // A bank row is filled only after its file has been decoded, so a null in each row shows that no
  // decode result has reached the table.
  for (std::size_t row = 0; row < ov_audio::bank::kRows; ++row) EXPECT_EQ(sound.ends.banks->get(row), nullptr);
  ASSERT_TRUE(sound.banks.assets.has_value());
  // The build has sent its 22 requests, and nothing has collected the replies since, so the count
  // is still full even if some reads have finished by now.
  EXPECT_EQ(sound.banks.outstanding, 22u);
  ASSERT_NE(sound.banks.results, nullptr);
  EXPECT_TRUE(sound.banks.results->results.empty());
  // The 22 requests went out in bank order: the replies, every one "not found" here, come back under the
  // request numbers 0 to 21 with the paths of the bank table.
  std::vector<std::string> paths(22);
  // The test collects from the loader's own reader and so takes the replies in the loader's place.
  // It has to come after the checks of the loader's counts above.
  ov_platform::assets::Assets& reader = *game.sound.banks.assets;
  std::size_t replies = 0;
  // Replies may arrive spread over several polls and in another order than the requests, so they
  // are tallied across polls and filed by request number. The comparison is exact: a surplus reply
  // would carry the tally past 22 and the wait would fail.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    for (auto& reply : reader.collect()) {
      // A number beyond 21 must not index past the vector, yet it still counts as a reply.
      if (reply.number < paths.size()) paths[reply.number] = reply.path;
      ++replies;
    }
    return replies == 22;
  }));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // A request number that no reply carried leaves its entry empty and fails here, as would two
    // banks asked for in swapped order.
    EXPECT_EQ(paths[i], "sounds/" + std::string(ov_audio::bank::kBankNames[i]));
  }
}

// Right after step 7 the moving figures have their records, before the trails of step 8: the figures with a
// horse rig and their view model made, the animals with nothing yet, and the carts with a horse rig of their
// own.
TEST(BuildPlayWorld, StepSevenGivesTheFiguresAnimalsAndCartsTheirRecordsBeforeTheTrails) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  // Stopping at place 7 also means that the play schedule is not set up yet: step 10 assigns a new
  // one, which would discard any system added before it. Steps up to 9 can therefore leave
  // resources but no systems.
  build_play_world_through(game, (missing.path() / "no such folder").string(), 7);
  const ov_ecs::World& world = game.play_world;
  ASSERT_TRUE(world.contains_resource<figures::Figures>());
  ASSERT_TRUE(world.contains_resource<animals::Animals>());
  ASSERT_TRUE(world.contains_resource<carts::Carts>());
  EXPECT_FALSE(world.contains_resource<trails::Trails>());
  const figures::Figures& presented = world.resource<figures::Figures>();
  const carts::Carts& teams = world.resource<carts::Carts>();
  // Both pointers are checked fatally, as the lines below read through them.
  ASSERT_NE(presented.horse_rig, nullptr);
  ASSERT_NE(teams.horse_rig, nullptr);
  // The addresses are compared first and the contents after: the two rigs must be separate objects
  // with the same number of bones and equal inverse bind data. A single shared rig would pass the
  // content checks alone.
  EXPECT_NE(presented.horse_rig.get(), teams.horse_rig.get()) << "each its own";
  EXPECT_EQ(teams.horse_rig->rig.bones.size(), presented.horse_rig->rig.bones.size());
  EXPECT_EQ(teams.horse_rig->inverse_bind, presented.horse_rig->inverse_bind) << "both built alike";
  // One rebuild shows that the view model was made during the install and not put off until it is
  // first drawn.
  EXPECT_EQ(presented.view_model.model.rebuilds, 1u) << "the view model made from its looks at zero";
  // Compared with a default `TintSet`, so tints left unfilled would fail.
  EXPECT_NE(presented.view_model.model.tint_sets[0], ov_anim::viewmodel::TintSet{}) << "its tints filled";
  EXPECT_TRUE(presented.figures.empty());
  EXPECT_TRUE(teams.entries.empty());
  EXPECT_TRUE(world.resource<animals::Animals>().herd.empty());
  EXPECT_TRUE(world.resource<animals::Animals>().wild.empty());
}

// The broad check of a finished build. The build initialises the schedule but does not run it, so
// the values below are the ones the steps put there; a value that a system would change shows here
// if one ran too early.
TEST(BuildPlayWorld, LeavesTheResourcesTheCameraAndTheRequestsWithNoSystemRun) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  ov_ecs::World& world = game.play_world;
  EXPECT_TRUE(world.contains_resource<ov_world::streaming::ChunkIndex>());
  EXPECT_TRUE(world.contains_resource<ov_world::origin::RenderOrigin>());
  EXPECT_EQ(world.resource<quality::QualityKnobs>(), quality::kHighKnobs);
  EXPECT_EQ(world.resource<game::FrameTime>().seconds, 0.0);
  EXPECT_EQ(world.resource<game::Clock>().seconds, 0.0);
  EXPECT_EQ(world.resource<terrain::MeshVersions>().value, 0u);
  const terrain::GroundJobs& ground = world.resource<terrain::GroundJobs>();
  EXPECT_EQ(ground.lane.name(), "ground-mesh");
  EXPECT_EQ(ground.lane.in_flight(), 0u);
  // The ticket says more than the empty lane above it: `in_flight` would be 0 again after a
  // finished job, while a ticket of 0 means that none was ever handed out.
  EXPECT_EQ(ground.lane.next_ticket(), 0u);
  // Encoder and decoder are compared as function addresses, which catches a lane wired to the
  // functions of another module.
  EXPECT_EQ(ground.lane.encoder(), &terrain::encode_ground_job);
  EXPECT_EQ(ground.lane.decoder(), &terrain::decode_ground_answer);
  EXPECT_TRUE(ground.pending.empty());
  EXPECT_EQ(world.resource<party::Party>().state, party::PartyState::Normal);
  EXPECT_TRUE(world.resource<lights::LightSet>().assets.has_value());
  // The people's clip set, for the townsfolk the frame sync draws.
  ASSERT_TRUE(world.contains_resource<people::PeopleClips>());
  ASSERT_TRUE(world.resource<people::PeopleClips>().clips);
  // One clip entry for each name in the act table, so the table and the clip set must grow
  // together.
  EXPECT_EQ(world.resource<people::PeopleClips>().clips->acts.size(), ov_anim::kActNames.size());
  EXPECT_EQ(world.resource<ov_world::sky::TimeOfDay>().value, 0.3f);
  EXPECT_EQ(world.resource<air::Flashing>().strength, 1.0f);
  // These are the start-up distances, although the world's knobs are already the high ones: the
  // knobs resource does not alter the far configuration by itself. `apply_quality` does, as the
  // end of the streaming test shows with 3150 and 3950.
  EXPECT_EQ(world.resource<ov_world::far::FarConfig>(), (ov_world::far::FarConfig{1800.0, 2600.0, 4}));
  EXPECT_FALSE(world.resource<ov_world::MenusOnly>().value);
  EXPECT_TRUE(world.resource<trails::Trails>().walkers.empty());

  EXPECT_EQ(*world.get<ov_world::WorldPos>(game.camera), kCameraStart);
  EXPECT_EQ(*world.get<ov_world::Heading>(game.camera), kCameraStartHeading);
  EXPECT_EQ(*world.get<ov_world::view::ViewPose>(game.camera), kCameraStartPose);
  // The numbers fit chunks 64 units wide: 2704 / 64 = 42.25 gives 42, and -208 / 64 = -3.25 gives
  // -4. Negative coordinates therefore round down and not towards zero, which would give -3.
  EXPECT_EQ(ov_world::ChunkCoord::containing(kCameraStart.x, kCameraStart.z), (ov_world::ChunkCoord{42, -4}));
  const far::FarMeshes& far_meshes = world.resource<far::FarMeshes>();
  EXPECT_EQ(far_meshes.lane.name(), "far-mesh");
  EXPECT_EQ(far_meshes.lane.in_flight(), 0u);
  EXPECT_TRUE(far_meshes.built.empty());
  EXPECT_FALSE(far_meshes.grid.has_value());
  // The state is a variant whose alternative tells how far loading has come; `Unrequested` means
  // that not even the request has gone out.
  EXPECT_TRUE(std::holds_alternative<far_trees::Unrequested>(world.resource<far_trees::FarTrees>().state));
  const far_buildings::FarBuildings& far_buildings = world.resource<far_buildings::FarBuildings>();
  EXPECT_TRUE(std::holds_alternative<far_buildings::Unrequested>(far_buildings.state));
  EXPECT_EQ(far_buildings.decode_lane.name(), "far-buildings-decode");
  EXPECT_EQ(far_buildings.tile_lane.name(), "far-buildings");
  // The systems named after the streaming chain add up to 46, which leaves five for the chain
  // itself. A module that adds or drops a system has to change both this number and the list in
  // the message.
  EXPECT_EQ(game.play_schedule.system_count(), 51u)
      << "the world streaming chain, the play feed, the terrain's two, the four model systems, the cliffs' three, the middle cliffs, the far terrain's "
         "three, the far trees' two, the cover inputs, the cover's three, the walls' three, the far buildings' three, the lights' two, the interiors index, the ground textures, "
         "the places, the water's five, the boats' loading, the air, the land light's two, the falls, the paving, the sound places, the stones, the cave haze and the mist";
  EXPECT_FALSE(world.resource<sound_places::SoundPlacesFiles>().loaded);
  EXPECT_TRUE(game.sound.sender.has_value());
  EXPECT_FALSE(world.resource<ov_world::regions::RegionMapSet>().loaded);
  EXPECT_FALSE(world.resource<falls::Falls>().loaded);
  EXPECT_FALSE(world.resource<paved::PavingSet>().ready);
  EXPECT_FALSE(world.resource<places::Places>().loaded());
  // The first simulation: the knight where the menu scene shows him, his horse beside him.
  const auto& host = world.resource<play::sim_host::SimHost>();
  // Fatal, because entities 0 and 1 are read next.
  ASSERT_EQ(host.current.entities.size(), 2u);
  EXPECT_EQ(host.current.entities[0].pos, (std::array<double, 3>{2704.0, 58.4, -208.0}));
  // The build passes the heading through `float` before widening it. -0.782f as a double is not
  // the same number as the literal -0.782, so the expected value has to take the same way for an
  // exact comparison.
  EXPECT_EQ(host.current.entities[0].heading, static_cast<double>(-0.782f));
  // The horse stands 2.2 less in x and 1.6 more in z than the knight. Its height is not checked.
  EXPECT_EQ(host.current.entities[1].pos[0], 2701.8);
  EXPECT_EQ(host.current.entities[1].pos[2], -206.4);
  // Its options are the menu scene's but for two; the next game's are the menu scene's whole.
  ov_sim::WorldOptions first = ov_sim::WorldOptions::menu_scene();
  // The same two changes that step 5 makes to the menu scene's options. The whole structs are
  // compared, so another option that strays from the menu scene fails as well.
  first.healthRegen = false;
  first.kicks = ov_sim::Kicks::Vote;
  EXPECT_EQ(host.sim.world.resource<ov_sim::WorldOptions>(), first);
  const auto& feed = world.resource<play::feed::FeedState>();
  EXPECT_EQ(feed.options, ov_sim::WorldOptions::menu_scene());
  EXPECT_FALSE(feed.exploration_request || feed.waves_request);
  EXPECT_TRUE(feed.fed.empty());
  EXPECT_TRUE(feed.new_game);
  EXPECT_FALSE(feed.built);
  // Asking for the chunk catalogue is a system's work, so this state separates a schedule that is
  // merely initialised from one that has run.
  EXPECT_TRUE(std::holds_alternative<ov_world::streaming::ChunkCatalog::Unrequested>(
      world.resource<ov_world::streaming::ChunkCatalog>().state))
      << "no system has run";

  ASSERT_TRUE(game.ui_pictures.has_value());
  // Request numbers count from 0 for each reader. Step 24 opens a reader for these two files alone
  // and asks for the atlas first, hence 0 and then 1; a reader shared with another module would
  // give other numbers.
  EXPECT_EQ(game.ui_pictures->atlas.request, 0u);
  EXPECT_EQ(game.ui_pictures->items.request, 1u);
  EXPECT_EQ(game.ui_pictures->atlas.file, ui::PictureSlot::File::Requested);
  EXPECT_EQ(game.reference_size, (std::array<float, 2>{1280.0f, 720.0f}));
  // The settings keep their own copy of the knobs, apart from the world's resource checked near
  // the top. Step 3 fills the world's and step 24 this one, and both start at the high knobs so
  // that they agree.
  EXPECT_EQ(game.graphics.current.knobs, quality::kHighKnobs);
}

TEST(BuildPlayWorld, GivesTheCliffsTheirStateLanesAndPicturesAndRunsTheirSystemsAfterTheStreamingCount) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  ov_ecs::World& world = game.play_world;
  const cliffs::CliffState& near = world.resource<cliffs::CliffState>();
  EXPECT_EQ(near.lane.name(), "cliffs");
  EXPECT_EQ(near.lane.encoder(), &cliffs::encode_cliff_job);
  EXPECT_EQ(near.lane.decoder(), &cliffs::decode_cliff_result);
  EXPECT_EQ(near.lane.in_flight(), 0u);
  EXPECT_TRUE(near.pending.empty());
  EXPECT_EQ(near.built, 0u);
  // Read as a resource of its own: what has been sent for the ledges is kept apart from the state
  // of the cliffs themselves.
  EXPECT_TRUE(world.resource<cliffs::LedgeGroups>().sent.empty());
  const cliffs::CliffTextures& pictures = world.resource<cliffs::CliffTextures>();
  EXPECT_FALSE(pictures.uploaded);
  // The whole list is compared, so a picture added, removed or moved to another position has to be
  // entered here.
  EXPECT_EQ(pictures.loader.files, (std::vector<textures::TextureFile>{{"cliffs/cliff-paint.ktx2", 2},
                                                                      {"cliffs/stone-maps.ktx2", 2}}));
  EXPECT_TRUE(pictures.loader.reader.has_value());
  const middle_cliffs::MiddleCliffState& middle = world.resource<middle_cliffs::MiddleCliffState>();
  EXPECT_EQ(middle.lane.name(), "middle-cliffs");
  // The middle cliffs have a lane and decoder of their own, so their answers do not mix with those
  // of the near cliffs above.
  EXPECT_EQ(middle.lane.decoder(), &cliffs::decode_middle_cliff_mesh);
  EXPECT_TRUE(middle.reader.has_value()) << "a reader of its own";
  EXPECT_TRUE(std::holds_alternative<middle_cliffs::IndexUnrequested>(middle.index));
  EXPECT_TRUE(middle.built.empty());
  EXPECT_TRUE(middle.tiles.empty());

  // Every frame: the streaming's count, then the clean-up of changed chunks before their builds, so that a
  // chunk with new content is built from it; the middle cliffs after the count too.
  ASSERT_TRUE(game.play_schedule.initialize(world).has_value());
  const std::vector<std::string> order = game.play_schedule.system_order();
  const auto place = [&](std::string_view name) {
    const auto found = std::find(order.begin(), order.end(), name);
    // An `EXPECT`, because gtest's fatal checks return without a value and cannot stand in a
    // lambda that returns one. For an unknown name the lambda gives the list's size, so the
    // comparisons still have a number to work with after this failure is recorded.
    EXPECT_NE(found, order.end()) << name;
    return found - order.begin();
  };
  const auto counted = place("ov_world::settle::count_pending");
  // Only relative places are compared. Systems without a constraint between them may change places
  // when others are added, so fixed positions would make the test brittle.
  EXPECT_LT(counted, place("ov_app::cliffs::forget_changed_cliffs"));
  EXPECT_LT(place("ov_app::cliffs::forget_changed_cliffs"), place("ov_app::cliffs::build_cliffs"));
  EXPECT_LT(counted, place("ov_app::middle_cliffs::update_middle_cliffs"));
  // Only its presence is checked: the loading of the pictures is not tied here to a place before
  // or after the others.
  EXPECT_NE(std::find(order.begin(), order.end(), "ov_app::cliffs::load_cliff_assets"), order.end());
}

// Runs whole frames over the written sample files until nothing is pending, then checks what each
// presenter built from them. The camera is first moved to the world's origin, away from its usual
// start, so that the sample block lies around it.
TEST(BuildPlayWorld, StreamsTheSampleWorldAroundTheCameraAndTakesTheHighKnobs) {
  ov_platform::testing::ScratchDir data;
  // The files must exist before the build, since some steps already send their requests while they
  // are being installed and a file missing then would be answered as not found.
  ov_world::sample::write_sample_world(data.path());
  GameState game;
  build_play_world(game, data.path().string());
  *game.play_world.get_mut<ov_world::WorldPos>(game.camera) = ov_world::WorldPos{0.0, 0.0, 0.0};
  // Generous: 49 chunks' ground meshes and walls, and the far tiles, are built on a shared machine by a
  // sanitized build (ThreadSanitizer under load took more than two minutes).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
  bool settled = false;
  while (!settled && std::chrono::steady_clock::now() < deadline) {
    frame(game);
    // Read after the run, when the systems have added this frame's unfinished work to the counter
    // that `frame` had reset. Zero then means that nothing was left to wait for in this frame.
    settled = game.play_world.resource<ov_world::settle::Pending>().get() == 0;
    // The pause leaves the readers and job threads some time; whatever they finish is picked up by
    // a later frame.
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto& walls_jobs = game.play_world.resource<walls::WallJobs>();
  // The loop ends on success or at the deadline, and this check tells the two apart. It is fatal
  // because the checks below need the finished world, and its message names the parts that most
  // likely held things up.
  ASSERT_TRUE(settled) << "walls delivered " << walls_jobs.delivered << ", in flight " << walls_jobs.lane.in_flight()
                       << "; lights loaded " << game.play_world.resource<lights::LightSet>().loaded << "; kit failed "
                       << game.play_world.resource<walls::WallKit>().failed << "; ground textures waiting "
                       << game.play_world.resource<textures::TextureSet>().loader.waiting(false);
  // Every chunk of the sample block has its content; the rings around it have entities too (17 × 17).
  const auto& index = game.play_world.resource<ov_world::streaming::ChunkIndex>();
  // 17 is 8 + 1 + 8: eight rings on either side of the camera's chunk, 289 chunks in all.
  EXPECT_EQ(index.chunks.size(), 17u * 17u);
  int with_files = 0;
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      const auto found = index.chunks.find({i, j});
      ASSERT_NE(found, index.chunks.end()) << i << ", " << j;
      const auto* content = game.play_world.get<ov_world::chunk_data::ChunkContent>(found->second);
      // Having the component is not enough: a chunk without a file gets a `ChunkContent` too, but
      // with no attachment. The null test comes first because `get` returns a null pointer for a
      // missing component.
      with_files += content != nullptr && content->attachment != nullptr;
    }
  }
  // 49 is the full block of 7 × 7 sample chunks.
  EXPECT_EQ(with_files, 49);
  for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
    for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
      EXPECT_NE(game.play_world.get<terrain::TerrainMesh>(index.chunks.at({i, j})), nullptr) << i << ", " << j;
      const auto* built = game.play_world.get<walls::Walls>(index.chunks.at({i, j}));
      ASSERT_NE(built, nullptr) << "every sample chunk has houses: " << i << ", " << j;
      EXPECT_FALSE(built->meshes->walls.empty());
      std::size_t rooms = 0;
      // Counts which of the chunk's four town house places are taken; a null pointer means that
      // there is no such building.
      for (std::size_t h = 0; h < 4; ++h) rooms += ov_world::sample::town_house_at({i, j}, h) != nullptr ? 1 : 0;
      // A chunk with two town buildings, for example, must have 3 + 2 = 5 part ranges.
      EXPECT_EQ(built->meshes->part_ranges.size(), 3u + rooms)
          << "three of the six insides carry building pieces, and each room of the town's buildings";
      const auto* water = game.play_world.get<water::WaterBuilt>(index.chunks.at({i, j}));
      ASSERT_NE(water, nullptr) << "every sample chunk has its strip of water: " << i << ", " << j;
      // The component alone only shows that the chunk's water was dealt with; the mesh shows that
      // there was water to draw.
      EXPECT_NE(water->mesh, nullptr) << i << ", " << j;
    }
  }
  EXPECT_TRUE(game.play_world.resource<water::WaterJobs>().rivers_loaded);
  EXPECT_EQ(game.play_world.resource<water::WaterJobs>().rivers->data<water::RiverList>()->size(), 1u);
  // The water's far side: every loaded fine tile built (with its middle water or without), and the
  // reflection map around the camera.
  const water::WaterJobs& water_jobs = game.play_world.resource<water::WaterJobs>();
  for (const auto& [tile, state] : game.play_world.resource<ov_world::far::FarMap>().fine) {
    // Only loaded tiles are held to this; tiles in another state pass unchecked.
    if (std::holds_alternative<ov_world::far::TileState::Loaded>(state.state)) {
      EXPECT_TRUE(water_jobs.middle_built.contains(tile)) << tile.first << ", " << tile.second;
    }
  }
  ASSERT_NE(water_jobs.map, nullptr);
  // With the camera at x = 0 the map begins 256 units below it, which is four chunks of 64.
  EXPECT_EQ(water_jobs.map->origin_x, -256.0);
  // A lower bound only, as the number of renewals depends on how the arrivals fall across frames.
  EXPECT_GE(water_jobs.map_version, 1u) << "asked anew as chunks and models came in";
  // This takes in the chunks beyond the sample block as well: 289 with content, of which 49 have a
  // file.
  EXPECT_EQ(chunks_with_content(game.play_world), index.chunks.size());
  // A frame that finds nothing new must count zero again; work started anew each frame would show
  // here.
  frame(game);
  EXPECT_EQ(game.play_world.resource<ov_world::settle::Pending>().get(), 0u) << "settled stays settled";

  // No frame runs after this call, so the distances below come from `apply_quality` directly and
  // not from a system.
  game::apply_quality(game.play_world, quality::preset_knobs(quality::Preset::High));
  const auto& far = game.play_world.resource<ov_world::far::FarConfig>();
  EXPECT_EQ(far.fine_load_distance, 3150.0);
  // The drop distance stays 800 beyond the load distance, as at the start (1800 and 2600). The gap
  // keeps a tile near the edge from being loaded and dropped by turns as the camera moves a
  // little.
  EXPECT_EQ(far.fine_drop_distance, 3950.0);
  EXPECT_EQ(game.play_world.resource<ov_world::streaming::StreamConfig>().rings, 8u);
}

}  // namespace
}  // namespace ov_app
