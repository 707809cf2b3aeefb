/*
 * Checks that walls held by chunk entities in the app's world reach the renderer's wall state,
 * follow later changes and show up in the picture. Small meshes with known vertex counts are
 * spawned on chunks, and a step runs one frame of hand over and prepare, the kit first and the
 * walls second. The tests then read the renderer's map of chunks, keyed by entity bits, together
 * with its change counters, queue writes and pixels. Tests of insides run the interiors step ahead
 * of that, because the shown set it leaves decides which pieces are drawn. The last test needs no
 * renderer and checks how loaded pictures are grouped into a kit.
 */
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/far/buildings.hpp"
#include "ov_app/present/far/sync_walls.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/interiors/present.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_app/textures/transcode.hpp"

#include "ov_render/core/timing.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_render/passes/ground/walls_prepare.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_app::walls {
namespace {

using ov_render::walls::WallsVertex;

// All 3 * n vertices share one point, so the triangles have no area. That is enough for tests of
// ranges and bounds, where the x given here tells which part of a mesh a bound came from.
std::vector<WallsVertex> triangles_at(std::size_t n, float x) {
  WallsVertex v;
  v.position = {x, 2.0f, 1.0f};
  return std::vector<WallsVertex>(3 * n, v);
}

// A house: two wall triangles, one of glass, a door of one triangle (part 9), and a flat-shaded one.
std::shared_ptr<const walls::WallMeshes> house(float x = 4.0f) {
  // By default walls, glass, door and flat walls stand at x 4, 5, 6 and 7 with 6, 3, 3 and 3
  // vertices. The ranges and bounds expected further down are worked out from these numbers.
  auto out = std::make_shared<walls::WallMeshes>();
  out->walls = triangles_at(2, x);
  out->surface21_walls = triangles_at(1, x + 1.0f);
  out->parts = triangles_at(1, x + 2.0f);
  // The range counts vertices within parts, from 0 to 3. In the uploaded mesh the parts follow 6
  // wall and 3 glass vertices, so the same door is expected there at 9 to 12.
  out->part_ranges = {{9, 0, 3}};
  out->chunk_walls = triangles_at(1, x + 3.0f);
  return out;
}

// A play world of chunk entities over one offscreen renderer with its world passes installed.
class SyncWalls : public ov_app::testing::SyncSuite {
 protected:
  // The renderer is already there when a test starts, so chunks, counters and shown ids are
  // emptied first. The tests compare the counters with exact totals, which hold only when counting
  // begins at zero.
  void SetUp() override {
    state().chunks.clear();
    state().changes = 0;
    renderer_->world.interiors.clear();
    renderer_->world.interior_changes = 0;
    renderer_->world.passes().wall_draws.shown.clear();
    SyncSuite::SetUp();
  }
  // Runs after each test of the fixture, so a GPU error raised by an upload or a draw fails the
  // test even if its own expectations hold.
  void TearDown() override { EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u); }
  // The entity's bits become the key in the renderer's map, so tests keep the returned entity to
  // look its walls up. To have a changed mesh taken over, insert Walls again with another version.
  ov_ecs::Entity chunk(std::int32_t i, std::int32_t j, std::shared_ptr<const walls::WallMeshes> meshes,
                       std::uint32_t version = 1) {
    ov_world::streaming::Chunk c;
    c.coord = {i, j};
    return world_.spawn(std::move(c), walls::Walls{std::move(meshes), version});
  }
  ov_render::walls::WallsState& state() { return renderer_->world.passes().walls; }
  // One frame of this presenter, with the queue writes made inside it counted. The kit hand over
  // is made afresh for each call, while the walls' record_ lives on in the fixture between calls.
  ov_render::timing::FrameCounts step() {
    return counted([&] {
      ov_render::walls::KitHandOver kit;
      hand_over_kit(world_, kit);
      ov_render::prepare_kit(*renderer_, kit);
      hand_over_walls(world_, record_);
      ov_render::prepare_walls(*renderer_, record_);
    });
  }
  // The interiors presenter's step, then this one, as the frame sync runs them ("sync models" before "sync
  // walls, places"), with the game step's choice of shown interiors (nearest first) before them.
  void frame_showing(std::vector<std::uint32_t> near) {
    // The registry is put in once and then kept, so a test can call this for several frames in a
    // row without replacing what earlier frames left there.
    if (!world_.contains_resource<models::ModelRegistry>()) world_.insert_resource(models::new_registry(std::nullopt));
    world_.init_resource<interiors::Interiors>().near = std::move(near);
    // The three interiors calls work on one hand over: it is taken from the renderer, filled from
    // the world and given back to prepare. They must come before step(), which turns the interiors
    // now shown into the walls' list of part ids.
    std::optional<ov_render::models::InteriorsHandOver> handed = ov_render::interiors_hand_over(*renderer_);
    interiors::sync_interiors(world_, *handed);
    ov_render::prepare_interiors(*renderer_, *handed);
    step();
  }
  const std::vector<std::uint32_t>& shown() { return renderer_->world.passes().wall_draws.shown; }
  ov_render::walls::HandOver record_;  // the presenters', kept between frames as the frame sync keeps it
};

TEST_F(SyncWalls, AChunksWallsGlassPartsAndFlatWallsGoOverOnceAndNothingIsWrittenAfter) {
  const ov_ecs::Entity a = chunk(2, -3, house());
  step();
  ASSERT_EQ(state().chunks.count(a.to_bits()), 1u);
  const ov_render::walls::WallsChunk& c = state().chunks.at(a.to_bits());
  // Chunks are 64 m wide and the origin has not moved, so chunk (2, -3) lies at 2 * 64 = 128 and
  // -3 * 64 = -192.
  EXPECT_EQ(c.offset, (ov_render::Vec3{128.0f, 0.0f, -192.0f}));
  EXPECT_EQ(c.version, 1);
  // Walls, glass and pieces share one run of vertices in this order, 6 + 3 + 3 = 12, with each
  // range ending where the next begins. Flat walls are counted apart from it.
  EXPECT_EQ(c.wall_range, (ov_render::walls::Range{0, 6}));
  EXPECT_EQ(c.glass_range, (ov_render::walls::Range{6, 9}));
  EXPECT_EQ(c.piece_range, (ov_render::walls::Range{9, 12}));
  EXPECT_EQ(c.pieces, (std::vector<ov_render::walls::Piece>{{9, 9, 12}}));
  EXPECT_EQ(c.flat_count, 3u);
  EXPECT_EQ(c.bounds_min, (ov_render::Vec3{4.0f, 2.0f, 1.0f}));
  EXPECT_EQ(c.bounds_max, (ov_render::Vec3{7.0f, 2.0f, 1.0f})) << "over walls, glass and flat walls";
  EXPECT_EQ(state().changes, 1u);
  // Nothing in the world changed since the first step, so the second may neither write to the
  // queue nor count a change.
  const ov_render::timing::FrameCounts again = step();
  EXPECT_EQ(again.queue_writes, 0u);
  EXPECT_EQ(state().changes, 1u);
}

TEST_F(SyncWalls, AnOriginMoveRePlacesANewVersionRebuildsAndGoneWallsAreDropped) {
  const ov_ecs::Entity a = chunk(0, 0, house());
  const ov_ecs::Entity b = chunk(1, 0, house());
  const ov_ecs::Entity gone = chunk(2, 0, house());
  step();
  ASSERT_EQ(state().chunks.size(), 3u);
  // The origin moves by exactly one chunk along x, which brings chunk (1, 0) from 64 to 64 - 64 =
  // 0.
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {64.0, 0.0, 0.0};
  const ov_render::timing::FrameCounts moved = step();
  // A move rewrites one 32 byte record for each of the three chunks, 96 bytes in all, and uploads
  // no vertices.
  EXPECT_EQ(moved.queue_writes, 3u);
  EXPECT_EQ(moved.queue_write_bytes, 3u * 32u);
  EXPECT_EQ(state().chunks.at(b.to_bits()).offset, (ov_render::Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(state().changes, 3u) << "a move changes no mesh";

  // Three ways for walls to change in one frame: a new mesh under a new version, a null mesh on a
  // chunk that stays alive, and a chunk that is despawned. The last two both take the entry out of
  // the map.
  world_.insert(a, walls::Walls{house(10.0f), 2});
  world_.insert(b, walls::Walls{nullptr, 2});
  world_.despawn(gone);
  step();
  ASSERT_EQ(state().chunks.size(), 1u);
  EXPECT_EQ(state().chunks.at(a.to_bits()).version, 2);
  EXPECT_EQ(state().chunks.at(a.to_bits()).bounds_min[0], 10.0f);
  // Three first uploads and these three changes make 6; the origin move in between added none.
  EXPECT_EQ(state().changes, 6u) << "the rebuild, the walls taken off and the chunk gone";
}

// Whatever else a frame does beside a chunk's leaving (one coming, another's walls taken off, the far tiles'
// shells in the same map), the one gone loses its walls and the shells stay; a frame where none left builds no
// set of alive keys.
TEST_F(SyncWalls, AChunkGoneLosesItsWallsWhateverElseTheFrameDoes) {
  // The cases mix the number of entries with who owns them. With OneComes there are two chunks
  // before and two after, so comparing counts alone would miss the one that left; with ShellsThere
  // the map holds more entries than there are chunk entities.
  enum class Also { Nothing, OneComes, WallsTakenOff, ShellsThere };
  for (const Also also : {Also::Nothing, Also::OneComes, Also::WallsTakenOff, Also::ShellsThere}) {
    SCOPED_TRACE(static_cast<int>(also));
    // The set of alive keys is a resource that would stay from the case before, so it is removed
    // here. Otherwise its absence after two quiet steps would prove nothing.
    world_.remove_resource<sync_scratch::AliveKeys>();
    state().chunks.clear();
    const ov_ecs::Entity stays = chunk(0, 0, house());
    const ov_ecs::Entity gone = chunk(1, 0, house());
    const std::uint64_t shell = far_buildings::far_building_key(3, 4);
    // The shell is written straight into the renderer's map under a far building key, with no
    // entity behind it. The sync must not take it for a chunk that has gone.
    if (also == Also::ShellsThere) {
      ov_render::walls::set_chunk(state(), renderer_->device, shell, 1, ov_render::walls::mesh_of(mesh_view(*house())),
                                  {}, {});
    }
    step();
    // The first step brings the chunks in and the second is a frame without changes. Neither has a
    // chunk leaving, so the set must not have been built by either.
    step();
    EXPECT_FALSE(world_.contains_resource<sync_scratch::AliveKeys>()) << "no chunk left";

    world_.despawn(gone);
    std::optional<ov_ecs::Entity> comes;
    if (also == Also::OneComes) comes = chunk(2, 0, house());
    if (also == Also::WallsTakenOff) world_.insert(stays, walls::Walls{nullptr, 2});
    step();
    EXPECT_EQ(state().chunks.count(gone.to_bits()), 0u);
    EXPECT_EQ(state().chunks.count(stays.to_bits()), also == Also::WallsTakenOff ? 0u : 1u);
    if (comes) {
      EXPECT_EQ(state().chunks.count(comes->to_bits()), 1u);
    }
    EXPECT_EQ(state().chunks.count(shell), also == Also::ShellsThere ? 1u : 0u);
    // The entities go here without another step. Their entries stay in the renderer's map until
    // the next case clears it at its start.
    world_.despawn(stays);
    if (comes) world_.despawn(*comes);
  }
}

TEST_F(SyncWalls, TheKitGoesOverOnceItsAtlasAndSurfacesAreLoaded) {
  walls::WallKit& kit = world_.init_resource<walls::WallKit>();
  step();
  EXPECT_EQ(kit.stage, 0u) << "nothing loaded yet";
  // In each surface the two numbers after the name say whether it has a texture layer and which
  // one in the list of names at the end. Stone uses layer 0 and glass has none; then come the
  // span, the relief depth and the tint.
  kit.surfaces = walls::KitSurfaces{{{"stone", 1, 0, 2.0f, 0.01f, {1.0f, 0.9f, 0.8f}, false},
                                     {"glass", 0, 0, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, false}},
                                    {"stone"}};
  // Four bytes for each of 8 * 8 pixels, 256 in all. Surfaces and atlas are both set before the
  // next step, which takes the kit from stage 0 to stage 1.
  kit.atlas = walls::KitAtlas{std::vector<std::uint8_t>(8 * 8 * 4, 200), 8, 8};
  step();
  EXPECT_EQ(kit.stage, 1u);
  EXPECT_EQ(kit.handovers, 1u);
  // The renderer's own kit: its objects and its copy of the surface list.
  EXPECT_EQ(renderer_->kit.textures.atlas.size().width, 8u);
  ASSERT_EQ(renderer_->kit.layers.size(), 2u);
  EXPECT_EQ(renderer_->kit.layers[1].name, "glass");
  // The kit stays at stage 1 with nothing new to give, so a further step must not hand it over
  // again.
  step();
  EXPECT_EQ(kit.handovers, 1u);
  // Called here without pictures, as the optional last argument is left out. The surfaces then
  // keep span and relief depth but get no paint index.
  const ov_render::KitSurfaces made = kit_surfaces(*kit.surfaces, *kit.atlas);
  ASSERT_EQ(made.layers.size(), 2u);
  EXPECT_EQ(made.layers[0].name, "stone");
  EXPECT_EQ(made.layers[0].span, 2.0f);
  EXPECT_EQ(made.layers[0].relief_depth, 0.01f);
  EXPECT_FALSE(made.layers[0].paint.has_value()) << "paints come with the layer textures";
}

TEST_F(SyncWalls, TheShownInteriorsBecomeTheWallsShownPartIdsAndFollowTheirChanges) {
  // The mill is passed first as the nearest, yet its key is the larger one, so the order expected
  // below can only come from sorting.
  const std::uint32_t mill = interiors::interior_key(3, 5), inn = interiors::interior_key(1, 2);
  frame_showing({});
  EXPECT_TRUE(shown().empty());
  frame_showing({mill, inn});
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{inn, mill})) << "ascending, for the draw's search";
  frame_showing({inn, mill});
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{inn, mill}));
  EXPECT_EQ(renderer_->world.interior_changes, 1u) << "the same set, nearest first the other way";
  frame_showing({inn});
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{inn}));
  // Passes built anew start with none shown: the step gives them the set although the presenter's is unchanged.
  renderer_->world.passes().wall_draws.shown.clear();
  frame_showing({inn});
  EXPECT_EQ(shown(), (std::vector<std::uint32_t>{inn}));
  // Two changes in all: from none to both, and from both to the inn alone. Filling the emptied
  // list again is not a third, since the set itself stayed the same.
  EXPECT_EQ(renderer_->world.interior_changes, 2u);
  frame_showing({});
  EXPECT_TRUE(shown().empty()) << "the player walked away";
}

// Two triangles from x0 to x1 and y0 to y1 at z, facing +z (counter-clockwise seen from there), of `tint`,
// without glow or kit surface.
void square(std::vector<WallsVertex>& out, float x0, float x1, float y0, float y1, float z,
            const std::array<float, 3>& tint) {
  const auto at = [&](float x, float y) {
    WallsVertex v;
    v.position = {x, y, z};
    // A signed byte normal, where 127 stands for 1, so this one points straight along +z.
    v.normal = {0, 0, 127, 0};
    v.uv = {x, y};
    // Tints are stored as 16 bit shares of 4, which leaves room for values above 1. A tint of 0.5
    // becomes 0.125 * 65535, rounded to 8192, and 3.0 becomes 49151; a tint must stay within 0 to
    // 4 to fit.
    v.color = {static_cast<std::uint16_t>(std::lround(tint[0] / 4.0f * 65535.0f)),
               static_cast<std::uint16_t>(std::lround(tint[1] / 4.0f * 65535.0f)),
               static_cast<std::uint16_t>(std::lround(tint[2] / 4.0f * 65535.0f)), 32768};
    v.layer = {255, 255, 255, 255};
    return v;
  };
  // The corners run counter-clockwise from a at the lower left, so x0 < x1 and y0 < y1 must hold,
  // or the square faces the other way.
  const WallsVertex a = at(x0, y0), b = at(x1, y0), c = at(x1, y1), d = at(x0, y1);
  out.insert(out.end(), {a, b, c, a, c, d});
}

// Seen from (32, 1, 40) looking down -z: a grey back wall 16 m wide at z = 22 and, 6 m before it, an inside's
// red piece 4 m square tagged with its interior's key.
std::shared_ptr<const walls::WallMeshes> room_with_piece(std::uint32_t key) {
  auto out = std::make_shared<walls::WallMeshes>();
  // The eye is 18 m from this wall and 12 m from the piece. Both are centred on its line of sight
  // at x 32 and y 1, so the piece covers the middle of the wall and leaves its sides free.
  square(out->walls, 24.0f, 40.0f, -3.0f, 5.0f, 22.0f, {0.5f, 0.5f, 0.5f});
  square(out->parts, 30.0f, 34.0f, -1.0f, 3.0f, 28.0f, {3.0f, 0.3f, 0.3f});
  out->part_ranges = {{key, 0, 6}};
  return out;
}

// The world's depth prepass, ground and walls passes into "hdr scene", as the frame records them; gives the
// picture and the world draws they added.
std::pair<std::vector<std::array<float, 4>>, std::uint64_t> draw_room(ov_render::Renderer& r) {
  const ov_render::Vec3 eye{32.0f, 1.0f, 40.0f};
  const auto [width, height] = r.display_size();
  const ov_render::FrameInput input =
      ov_render::shots::ground_input(width, height, eye, {32.0f, 1.0f, 0.0f}, {0.3f, 0.6f, 0.742f});
  const ov_render::View main = ov_render::write_frame_views(r, input, nullptr);
  ov_render::update_horizon(r, eye);
  ov_render::prepare_scenery(r, main);
  // Read after the views and the scenery are prepared, so the difference returned holds just the
  // draws recorded by the four passes below.
  const std::uint64_t before = r.world.world_draws;
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("room walls");
  ov_render::record_depth_ground(r, encoder);
  ov_render::record_depth_rest(r, encoder);
  ov_render::record_ground(r, encoder);
  ov_render::record_walls(r, encoder);
  r.queue.submit({encoder.finish()});
  r.device.poll(ov_gpu::PollType::Wait);
  return {ov_render::shots::read_rgba16f(r, r.hdr_scene), r.world.world_draws - before};
}

// A player walking into a house: its inside's piece is drawn in the main view once the interiors presenter
// shows its interior, and is gone again once it no longer does.
TEST_F(SyncWalls, AnInsidesPieceIsDrawnOnceItsInteriorIsShownAndGoneOnceItIsNot) {
  // Ground chunks left in the shared terrain state could hide the room or add draws of their own,
  // so they are taken out before the three pictures are made.
  renderer_->world.passes().terrain.chunks.clear();
  const std::uint32_t key = interiors::interior_key(4, 7);
  const ov_ecs::Entity room = chunk(0, 0, room_with_piece(key));
  // With no interior shown the chunk's mesh still goes over, piece included. Only the drawing of
  // the piece waits for its key.
  frame_showing({});
  ASSERT_EQ(state().chunks.count(room.to_bits()), 1u);
  const auto [outside, outside_draws] = draw_room(*renderer_);
  frame_showing({interiors::interior_key(4, 6), key});
  const auto [inside, inside_draws] = draw_room(*renderer_);
  // An interior is still shown, but not the one the piece is tagged with. The piece must go
  // because its own key is missing, not because the list is empty.
  frame_showing({interiors::interior_key(4, 6)});
  const auto [left, left_draws] = draw_room(*renderer_);
  EXPECT_EQ(inside_draws, outside_draws + 2) << "the piece in the depth prepass and in the walls pass";
  EXPECT_EQ(left_draws, outside_draws);

  const auto [width, height] = renderer_->display_size();
  ASSERT_EQ(inside.size(), std::size_t{width} * height);
  // Lighting changes the brightness of the tints, so colours are told apart by the ratio of their
  // channels. The piece's red is ten times its green and blue, far over the factor of two asked
  // for.
  const auto red = [](const std::array<float, 4>& t) { return t[0] > 2.0f * t[1] && t[0] > 2.0f * t[2]; };
  // The lower limit on red keeps black pixels out, whose channels are equal as well.
  const auto grey = [](const std::array<float, 4>& t) {
    return t[0] > 0.02f && std::fabs(t[0] - t[1]) < 0.1f * t[0] && std::fabs(t[0] - t[2]) < 0.1f * t[0];
  };
  std::size_t centre = 0, piece = 0, wall_before = 0, wall_after = 0, same_beside = 0, beside = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t k = std::size_t{y} * width + x;
      // Twice the distance of the pixel's centre from the middle of the view, which keeps it a
      // whole number. At a width of 32 it runs from -31 to 31 in odd steps.
      const int dx = 2 * static_cast<int>(x) + 1 - static_cast<int>(width);
      const int dy = 2 * static_cast<int>(y) + 1 - static_cast<int>(height);
      // At 32 by 32 this takes the 4 by 4 pixels in the middle, where dx and dy are -3, -1, 1 or
      // 3. The other branch takes the outer 8 columns on either side, and pixels between the two
      // are not judged because the piece's edge falls there.
      if (std::abs(dx) <= static_cast<int>(width) / 8 && std::abs(dy) <= static_cast<int>(height) / 8) {
        ++centre;
        piece += red(inside[k]) ? 1 : 0;
        wall_before += grey(outside[k]) ? 1 : 0;
        wall_after += grey(left[k]) ? 1 : 0;
      } else if (std::abs(dx) >= static_cast<int>(width) / 2) {
        ++beside;
        // An exact comparison of floats: away from the piece the two pictures must agree to the
        // last bit.
        same_beside += outside[k] == inside[k] ? 1 : 0;
      }
    }
  }
  ASSERT_GT(centre, 0u);
  EXPECT_EQ(piece, centre) << "the piece fills the middle of the view";
  EXPECT_EQ(wall_before, centre) << "before: the back wall there";
  EXPECT_EQ(wall_after, centre) << "after: the back wall again";
  EXPECT_GT(beside, 0u);
  EXPECT_EQ(same_beside, beside) << "nothing else changes";
}

// Brightness with the Rec. 709 weights for linear red, green and blue; alpha plays no part.
float luma(const std::array<float, 4>& t) { return 0.2126f * t[0] + 0.7152f * t[1] + 0.0722f * t[2]; }

// The sample town's houses with the kit's layer textures against the atlas colours alone, both loaded and
// handed over by the game's path: the paints pattern the walls and roofs without changing their tone.
TEST_F(SyncWalls, TheSampleKitsPaintsPatternTheHousesAtAboutTheAtlasTone) {
  // A larger view gives the patterns enough pixels to show. Both pictures are drawn into the same
  // target, so the first is read back before the second is drawn.
  renderer_->resize(96, 96);
  testing::draw_kit_walls(*renderer_, true);
  const auto painted = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  testing::draw_kit_walls(*renderer_, false);
  const auto plain = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  // The size is put back before the first assertion, because a failed ASSERT leaves the test at
  // once and the tests after it use the same renderer.
  renderer_->resize(32, 32);
  ASSERT_EQ(painted.size(), plain.size());
  ASSERT_FALSE(painted.empty());
  std::size_t changed = 0;
  double painted_sum = 0.0, plain_sum = 0.0;
  for (std::size_t i = 0; i < painted.size(); ++i) {
    const float a = luma(painted[i]), b = luma(plain[i]);
    // Pixels within 1 % of each other are left out, among them pairs that are both black. The tone
    // is thus compared only where the paints had an effect, and unchanged background cannot pull
    // the ratio towards 1.
    if (!(std::fabs(a - b) > 0.01f * std::max(a, b))) continue;
    changed += 1;
    painted_sum += luma(painted[i]);
    plain_sum += luma(plain[i]);
  }
  // The houses fill much of the view; their walls and roofs take the paints' courses and tiles.
  EXPECT_GT(changed, painted.size() / 8) << changed << " pixels changed";
  ASSERT_GT(plain_sum, 0.0);
  // The summed brightness of the changed pixels may differ by up to 30 % either way; the paints
  // may pattern a surface but not make it much lighter or darker overall.
  EXPECT_NEAR(painted_sum / plain_sum, 1.0, 0.3) << "the surfaces' tints keep the atlas colours";
}

// A square picture of one grey value in plain four byte pixels, with its chain of smaller levels.
// Side 4 with 3 levels gives sides 4, 2 and 1, which are 64, 16 and 4 bytes.
textures::Ready ready_picture(std::uint32_t side, std::size_t levels = 1) {
  textures::Ready ready;
  ready.picture.width = ready.picture.height = side;
  ready.picture.format = textures::kFormatRgba8;
  for (std::size_t k = 0; k < levels; ++k) {
    const std::uint32_t s = std::max<std::uint32_t>(side >> k, 1);
    ready.picture.levels.emplace_back(4ull * s * s, 128);
  }
  return ready;
}

TEST_F(SyncWalls, AFinishedKitGoesOverAgainWithItsPaintsAndEmptiesItsLoader) {
  walls::WallKit& kit = world_.init_resource<walls::WallKit>();
  // The surfaces come in another order than the layer names at the end, and glass uses no layer.
  // Three surfaces therefore go with two paints and two reliefs.
  kit.surfaces = walls::KitSurfaces{{{"plaster", 1, 1, 2.0f, 0.0f, {0.5f, 0.5f, 0.5f}, false},
                                     {"glass", 0, 0, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, false},
                                     {"stone", 1, 0, 2.0f, 0.0f, {1.0f, 1.0f, 1.0f}, false}},
                                    {"stone", "plaster"}};
  kit.atlas = walls::KitAtlas{std::vector<std::uint8_t>(4 * 4 * 4, 200), 4, 4};
  kit.textures = textures::texture_loader("", {});
  // Slots go in pairs, paint then relief, one pair for each layer name. The slot still being read
  // is the relief of the second layer, and that one alone holds the whole set back.
  kit.textures->slots = {ready_picture(4, 3), ready_picture(4, 3), ready_picture(4, 3), textures::Reading{}};
  step();
  EXPECT_EQ(kit.stage, 1u) << "a relief still loading";
  kit.textures->slots[3] = ready_picture(4, 3);
  step();
  // Stage 2 is the finished kit. Its second hand over carries the pictures, and the step after it
  // must not make a third.
  EXPECT_EQ(kit.stage, 2u);
  EXPECT_EQ(kit.handovers, 2u);
  EXPECT_TRUE(kit.textures->slots.empty()) << "the transcoded pictures are let go";
  EXPECT_EQ(renderer_->kit.textures.paints.size().depth_or_array_layers, 2u);
  EXPECT_EQ(renderer_->kit.textures.reliefs.size().depth_or_array_layers, 2u);
  EXPECT_EQ(renderer_->kit.layers.size(), 3u);
  step();
  EXPECT_EQ(kit.handovers, 2u);
}

TEST(KitPictures, EveryLayerNeedsBothTexturesReadyAndOfOneShape) {
  textures::TextureLoader loader = textures::texture_loader("", {});
  // Four slots serve two layers. Asking for three would need six slots, and asking for none gives
  // no set either.
  loader.slots = {ready_picture(8, 4), ready_picture(8, 4), ready_picture(8, 4), ready_picture(8, 4)};
  const std::optional<KitPictures> good = kit_pictures(loader, 2);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->paints.size(), 2u);
  EXPECT_EQ(good->reliefs.size(), 2u);
  EXPECT_FALSE(kit_pictures(loader, 3).has_value()) << "a layer without slots";
  EXPECT_FALSE(kit_pictures(loader, 0).has_value());
  struct Case {
    textures::TextureSlot slot;
    const char* why;
  };
  const std::vector<Case> cases = {{textures::Failed{}, "a failed relief"},
                                   {ready_picture(4, 3), "another size"},
                                   {ready_picture(8, 3), "another level count"},
                                   {textures::Ready{}, "a picture without levels"}};
  for (const Case& c : cases) {
    textures::TextureLoader broken = textures::texture_loader("", {});
    // Each case starts from the good slots and spoils only the second layer's relief, so that one
    // slot is the reason the set is refused.
    broken.slots = loader.slots;
    broken.slots[3] = c.slot;
    EXPECT_FALSE(kit_pictures(broken, 2).has_value()) << c.why;
  }

  // The reliefs are an array of their own: normals in a two-channel format beside colour paints are the
  // usual kit, and only a relief unlike the first relief breaks the set.
  const auto in_format = [](textures::Ready ready, std::uint8_t format) {
    // Only the format is changed and the bytes stay as they were. That will do here, since these
    // pictures are grouped and never uploaded.
    ready.picture.format = format;
    return ready;
  };
  textures::TextureLoader mixed = textures::texture_loader("", {});
  const textures::Ready paint = in_format(ready_picture(8, 4), textures::kFormatBc7);
  const textures::Ready relief = in_format(ready_picture(8, 4), textures::kFormatBc5);
  mixed.slots = {paint, relief, paint, relief};
  const std::optional<KitPictures> normals = kit_pictures(mixed, 2);
  ASSERT_TRUE(normals.has_value()) << "colour paints with two-channel reliefs";
  EXPECT_EQ(normals->reliefs.front().kind, ov_render::PictureKind::Bc5);
  EXPECT_EQ(normals->paints.back().kind, ov_render::PictureKind::Bc7);
  mixed.slots[3] = paint;
  EXPECT_FALSE(kit_pictures(mixed, 2).has_value()) << "a relief of another kind than the first relief";

  // Three ways a surface can refer to the two pictures in good: layer 1 exists, glass asks for
  // none, and layer 5 is past the end, which leaves that surface without a paint instead of
  // failing the kit.
  const walls::KitSurfaces surfaces{{{"plaster", 1, 1, 2.0f, 0.0f, {1, 1, 1}, false},
                                     {"glass", 0, 0, 1.0f, 0.0f, {1, 1, 1}, false},
                                     {"far", 1, 5, 1.0f, 0.0f, {1, 1, 1}, false}},
                                    {"stone", "plaster"}};
  const ov_render::KitSurfaces made = kit_surfaces(surfaces, walls::KitAtlas{}, good);
  ASSERT_EQ(made.layers.size(), 3u);
  EXPECT_EQ(made.layers[0].paint, std::optional<std::uint32_t>(1u));
  EXPECT_FALSE(made.layers[1].paint.has_value()) << "no layer";
  EXPECT_FALSE(made.layers[2].paint.has_value()) << "a layer past the textures";
  EXPECT_EQ(made.paints.size(), 2u);
  EXPECT_EQ(made.reliefs.size(), 2u);
}

}  // namespace
}  // namespace ov_app::walls
