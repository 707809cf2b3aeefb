/*
 * Draws a house of the sample town from inside by calling the interiors, lamp and model steps
 * directly, one after another. The realm gives the building and its floor height, while the town
 * sample gives the door, hinge and hearth in the house's own plan; both are brought to world
 * coordinates before use. One local interiors state runs through the presenter's steps, each
 * working on what the earlier ones left in it, so their order matters.
 */
#include "ov_app/testing/room_scene.hpp"

#include "ov_app/game/lights.hpp"
#include "ov_app/present/interiors/block.hpp"
#include "ov_app/present/interiors/groups.hpp"
#include "ov_app/present/interiors/index.hpp"
#include "ov_app/present/interiors/indoors.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/present/interiors/present.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sample/sample_town.hpp"
#include "ov_world/streaming.hpp"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

// The house: town building 6 of the first street, its west door open.
constexpr ov_world::ChunkCoord kRoomChunk{0, 1};
// Counts houses within kRoomChunk, not within the town.
constexpr std::size_t kRoomHouse = 0;
// The doorway, the hinge and the door key are all looked up with this one index, so they describe
// the same door.
constexpr std::size_t kOpenDoor = 0;
// Mid-morning, the sun in the south-east over the houses' fronts.
constexpr double kRoomTime = 0.3;

// The sample realm goes through the encoder and back, so the scene runs on decoded data. Fires are
// cleared in every interior while the realm can still be changed, before it is shared as const.
std::shared_ptr<const ov_realm::Realm> room_realm_of(bool lit) {
  auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  if (!decoded) ov_base::fatal("the sample realm does not decode: {}", decoded.error());
  if (!lit) {
    for (ov_realm::RealmInterior& interior : decoded->interiors) interior.fires.clear();
  }
  return std::make_shared<const ov_realm::Realm>(std::move(*decoded));
}

}  // namespace

RoomShot draw_sample_room(ov_render::Renderer& renderer, bool lit) {
  RoomShot shot;
  // Has to come first: the terrain list emptied and refilled below belongs to the world passes.
  ov_render::shots::ensure_world(renderer, ov_render::world::WorldParts{.terrain = true, .walls = true});
  const ov_world::sample::TownHouse* house = ov_world::sample::town_house_at(kRoomChunk, kRoomHouse);
  if (house == nullptr) ov_base::fatal("no building of the town stands in the room's house");
  const std::shared_ptr<const ov_realm::Realm> realm = room_realm_of(lit);
  // The house's building number counts from the start of its place, so it is added to the place's
  // first_building: a first_building of 10 and a building of 6 give entry 16.
  const ov_realm::RealmBuilding& building =
      realm->buildings.at(realm->places.at(house->place).first_building + house->building);

  // The ground of the six chunks from (−1, 0) to (1, 1): the house's row and the street before its fronts.
  const std::vector<ov_world::ChunkCoord> coords{{-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  // Filled from the same chunk data as the chunk entities and asked only for heights, so the drawn
  // ground agrees with the chunks. The chunks must be in before the ground is sampled.
  ov_sim::PlainWorld ground(std::nullopt, std::nullopt);
  std::vector<std::shared_ptr<const ov_world::chunk_data::ChunkData>> chunks;
  for (const ov_world::ChunkCoord& c : coords) {
    chunks.push_back(program_chunk_data(c));
    ground.insert_chunk(chunks.back());
  }
  // One renderer may draw several shots, as the lit and dark pair in the test does, so the earlier
  // terrain is dropped first.
  renderer.world.passes().terrain.chunks.clear();
  // The corner at x −64, z 0 is that of chunk (−1, 0), and 3 by 2 matches the coords list; change
  // them together.
  ov_render::shots::add_ground(renderer, -64.0f, 0.0f, 3, 2, [&](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = static_cast<float>(ground.height_at(x, z));
    return s;
  });

  // The play world's side: the kit, the chunk entities with their contents and built walls, the models ready,
  // and the interiors index over the chunks.
  ov_render::models::Models& models = ov_render::renderer_models(renderer);
  ov_ecs::World world;
  world.insert_resource(loaded_sample_kit());
  insert_scene_places(world);
  interiors::Interiors state;
  // The loop must leave this filled, because it is dereferenced without a check afterwards.
  std::optional<models::ModelRegistry> registry;
  for (std::size_t k = 0; k < coords.size(); ++k) {
    // The entity gets its own copy of the chunk data. The same entity is then given to the models
    // and the interiors, which ties both to this chunk.
    const ov_ecs::Entity chunk =
        world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, coords[k]},
                    ov_world::chunk_data::ChunkContent::make(ov_world::chunk_data::ChunkData(*chunks[k])),
                    walls::Walls{sample_walls(coords[k]), 1});
    add_sample_chunk_models(registry, *chunks[k], chunk);
    interiors::enter_chunk(state, chunk, coords[k], *chunks[k]);
  }
  world.insert_resource(std::move(*registry));

  // The viewer stands in the room's east end, looking across the hearth at the open west door.
  const std::array<double, 2> door = ov_world::sample::doorway_at(house->drawn, kOpenDoor);
  const std::array<double, 2> eye = house->drawn.world(3.4, 0.9);
  // The offsets are added in the house's plan before world() is applied, so they follow the house
  // wherever it is placed.
  const std::array<double, 2> look = house->drawn.world(door[0] + 0.3, door[1] + 0.6);
  const double floor = building.base_height;
  const ov_world::WorldPos viewer{eye[0], floor + 1.6, eye[1]};
  shot.door = ov_world::sample::town_door_key(house->place, house->building, static_cast<std::uint32_t>(kOpenDoor));
  const std::array<double, 2> hinge = ov_world::sample::hinge_at(house->drawn, kOpenDoor);
  const double swing = ov_world::sample::kDoorSwing;
  // In the plan, a swing of 0 puts the edge at hinge x plus the leaf width, and a quarter turn
  // puts it at hinge z minus the width.
  const std::array<double, 2> edge =
      house->drawn.world(hinge[0] + ov_world::sample::kDoorLeafWidth * ov_base::cos(swing),
                         hinge[1] - ov_world::sample::kDoorLeafWidth * ov_base::sin(swing));
  shot.leaf_edge = {edge[0], floor + 1.2, edge[1]};
  // Read from the town sample, not the realm, so the flame's position is filled in even when the
  // realm's fires were cleared.
  const std::vector<ov_world::sample::TownFire> fires = ov_world::sample::town_fires(*house);
  if (fires.empty()) ov_base::fatal("the room's house has no hearth");
  const std::array<double, 2> flame = house->drawn.world(fires.front().x, fires.front().z);
  shot.flame = {flame[0], floor + 0.5, flame[1]};

  // The interiors presenter's frame, as the game step and the frame sync run it: the near list at the viewer,
  // the open door swung fully open, the door and fitting groups, the shown set and the indoor block.
  state.anchor = interiors::NearAnchor{viewer, state.version};
  interiors::note_in_range(state);
  interiors::find_near(state, realm.get(), viewer);
  shot.inside = state.inside_room;
  // Holds the key stored in the shot, so the door that swings is the one whose leaf edge was
  // worked out above.
  const std::set<std::uint32_t> open{shot.door};
  interiors::fade_doors(state, &open, 1.0);
  lights::LightSet set;
  smoke::Chimneys chimneys;
  lights::apply_lights(set, chimneys, sample::sample_lights());
  lights::LampInputs lamps;
  lamps.time_of_day = kRoomTime;
  lamps.focus = {viewer.x, viewer.y, viewer.z};
  lamps.clock = 1.0;
  // The lamps are chosen around the viewer before the indoor block is built, since that step reads
  // this same set.
  lights::select_lamps_at(set, lamps);

  // A fresh state keeps models from an earlier shot on this renderer out of this one.
  models.state = ov_render::models::model_state();
  ov_render::models::HandOver upload;
  models::sync_models(world, upload);
  ov_render::prepare_models(renderer, upload);
  // Everything below up to prepare_interiors writes into this one hand-over, so a new step that
  // fills it belongs before that call.
  std::optional<ov_render::models::InteriorsHandOver> handed = ov_render::interiors_hand_over(renderer);
  if (!handed || !handed->models_made) ov_base::fatal("the renderer hands the interiors nothing");
  const auto& origin = world.resource<ov_world::origin::RenderOrigin>();
  interiors::GroupTarget groups{handed->groups, origin, handed->model_changes};
  const models::ModelRegistry& ready = world.resource<models::ModelRegistry>();
  interiors::sync_door_groups(state, world, ready, groups);
  interiors::sync_fitting_groups(state, world, ready, groups);
  interiors::hand_shown(state, *handed);
  // Time and clock repeat the lamp inputs, so both steps describe the same moment.
  interiors::BlockInputs in{.realm = realm.get(), .world = &world, .lights = &set, .time_of_day = kRoomTime,
                            .weather = {}, .clock = 1.0, .origin = origin.origin};
  interiors::build_indoor_block(state, in);
  interiors::hand_indoors(handed->indoors, state.indoor_block, state.last_indoors);
  interiors::hand_shelters(handed->shelter.emplace(), state.shelters);
  shot.counts = {state.indoor_block.count[0], state.indoor_block.count[1], state.indoor_block.count[2],
                 state.indoor_block.count[3]};
  ov_render::prepare_interiors(renderer, *handed);
  hand_over_scene_walls(world, renderer);

  // World positions are narrowed to float with no origin subtracted, which is right only while the
  // render origin is zero.
  const auto f32 = [](double v) { return static_cast<float>(v); };
  // The target lies 1.1 above the floor and the eye 1.6, so the view tilts slightly down.
  shot.input = daylight_view(renderer, {f32(viewer.x), f32(viewer.y), f32(viewer.z)},
                             {f32(look[0]), f32(floor + 1.1), f32(look[1])}, 1.2f, static_cast<float>(kRoomTime));
  // Comes after daylight_view, whose result replaces the whole input and would overwrite a light
  // block set earlier.
  game::hand_light_block(set.block, shot.input.light);
  draw_twice(renderer, shot.input);
  return shot;
}

}  // namespace ov_app::testing
