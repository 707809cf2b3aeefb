#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/figures/presenter.hpp"

#include "ov_app/present/models/chunks.hpp"
#include "ov_app/present/models/loading.hpp"
#include "ov_app/present/models/upload.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/models/impostors.hpp"
#include "ov_render/passes/models/slot_upload.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::models::gpu_test {
namespace {

namespace rm = ov_render::models;
using ov_assets::model::Model;
using ov_assets::model::ModelMesh;

constexpr std::uint32_t kSide = 64;

// One renderer and model record for the program's tests (making them takes seconds on lavapipe); each test
// starts from an empty model table and no groups.
struct SharedGpu {
  std::unique_ptr<ov_render::Renderer> r = ov_render::testing::offscreen_renderer(kSide, kSide);
  rm::Models models = rm::create_models(r->device, r->queue, r->frame_view_layout, r->stones.layout,
                                        r->shadow_caster_view_layout, ov_gpu::TextureFormat::Rgba16Float);
};
SharedGpu& shared_gpu() {
  static SharedGpu& gpu = *new SharedGpu;
  return gpu;
}

struct GpuFixture {
  GpuFixture() {
    models.state = rm::model_state();
    ov_render::timing::take_frame_counts();
  }
  // The counted commands are per thread: what a test recorded must not reach the next test's counts.
  ~GpuFixture() {
    models.state = rm::model_state();
    ov_render::timing::take_frame_counts();
  }
  std::unique_ptr<ov_render::Renderer>& r = shared_gpu().r;
  rm::Models& models = shared_gpu().models;
  std::uint64_t changes = 0;
  rm::HandOver target;
  const rm::ImpostorBake* bake = nullptr;  // the prepare step's bake: none, no part gets an impostor
  // The step's record read as the renderer's prepare step reads it: the slots written in their order, the
  // changes counted, the group edits applied; then emptied.
  void prepare() {
    rm::apply_slot_changes(models, target.slots, bake);
    changes += std::exchange(target.instance_changes, 0);
    rm::apply_group_edits(models.state.groups, models.state.table, target.groups);
    target.groups.edits.clear();
  }
  // The step, then its record prepared.
  void sync(ov_ecs::World& world) {
    sync_models(world, target);
    prepare();
  }
  void upload(std::string_view path, std::uint32_t slot, const Model& model, const TextureSlots& pictures) {
    upload_static_model(target, path, slot, std::make_shared<const Model>(model), pictures);
    prepare();
  }
  void free_queued(ModelRegistry& registry) {
    models::free_queued(registry, target);
    prepare();
  }
  std::size_t upload_ready(ModelRegistry& registry) {
    const std::size_t uploaded = models::upload_ready(registry, target);
    prepare();
    return uploaded;
  }

  std::vector<std::byte> read(const ov_gpu::Buffer& buffer) {
    return ov_render::testing::read_buffer(*r, buffer, buffer.size());
  }
};

// A model of one mesh of `vertices` vertices at the origin and these indices, with vertex colours when given.
Model mesh_model(std::size_t vertices, std::vector<std::uint32_t> indices,
                 std::optional<ov_assets::model::Vec4> colour = {}) {
  ModelMesh mesh;
  mesh.positions.assign(vertices, {0, 0, 0});
  mesh.normals.assign(vertices, {0, 1, 0});
  mesh.uvs.assign(vertices, {0, 0});
  if (colour) mesh.colours = std::vector<ov_assets::model::Vec4>(vertices, *colour);
  mesh.indices = std::move(indices);
  Model model;
  model.meshes.push_back(std::move(mesh));
  model.parts = {{0}};
  model.variant_count = 1;
  return model;
}

Model parsed_sample(std::string_view name) {
  auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
  if (!parsed) ADD_FAILURE() << name << ": " << parsed.error();
  return parsed ? std::move(parsed->model) : Model{};
}

TEST(SampleModels, EveryNameParsesWithTheVariantsTrunksAndWeightsItsUsersNeed) {
  const std::vector<std::string> names = ov_assets::sample::sample_model_names();
  ASSERT_EQ(names.size(), 32u + ov_assets::sample::kSampleOaks);
  // The held gear's pieces, one variant each, as the view model's parts name them by bit: the hand's 29 (up
  // to the bow hand's 27 and 28), the bow's seven as its draw places them, the staff's pole and head.
  const std::map<std::string, std::uint64_t> gear_pieces{{"gear/hand", 29}, {"gear/sword", 1}, {"gear/shield", 1},
                                                         {"gear/bow", 7},   {"gear/arrow", 1}, {"gear/staff", 2}};
  // Every gear model the figures presenter asks for is in the sample world; all but the dummy are held.
  for (const std::string_view wanted : figures::kFigureModels) {
    if (!wanted.starts_with("gear/")) continue;
    EXPECT_EQ(gear_pieces.contains(std::string(wanted)), wanted != "gear/dummy") << wanted;
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(wanted)), names.end()) << wanted;
  }
  // The props the presenters draw by part: the loot's 13 by kind, the chest's body and lid as v9 and v10, the
  // cover stones' variants by kind, the ice's four crystals, the dummy's post and three swinging pieces, a
  // cart variant's body and wheel, and the town's door leaf, its rooms' five pieces of furniture and the
  // households' chest, its two signs and its notice board.
  const std::map<std::string, std::uint64_t> prop_parts{
      {"gear/loot", 13},  {"gear/seed", 1},   {"townprops2/kit", 11}, {"rock/stream", 5},   {"rock/pebble", 4},
      {"rock/slab", 2},   {"ice/crystal", 4}, {"gear/dummy", 4},      {"cart/farmcart", 4}, {"cart/wheel", 4},
      {"town/door", 1},   {"town/furniture", 6}, {"town/sign", 2},    {"town/board", 1}};
  for (const std::string& name : names) {
    auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
    ASSERT_TRUE(parsed.has_value()) << name << ": " << parsed.error();
    const Model& model = parsed->model;
    if (name == "town/kit") {
      EXPECT_EQ(model.variant_count, 11u) << "v0 to v10, as the sample chunks name them";
      EXPECT_TRUE(parsed->trunks.empty());
    } else if (name.starts_with("groundcover/")) {
      EXPECT_EQ(model.variant_count, 4u) << name;
      EXPECT_NE(model.meshes.at(0).attribute("_GLOW"), nullptr) << name;
    } else if (name == "meadow/bush" || name == "menuscene/cover") {
      EXPECT_EQ(model.variant_count, 3u) << "the ledge bushes' three tufts";
      EXPECT_NE(model.meshes.at(0).attribute("_WIND"), nullptr);
    } else if (name == "burial/marker") {
      EXPECT_EQ(model.variant_count, 7u) << "crosses, headstones and boards for the three marker styles";
    } else if (name == "burial/mound") {
      EXPECT_EQ(model.variant_count, 4u);
    } else if (name == "menuscene/stone" || name == "menuscene/wood" || name == "menuscene/ground") {
      // The menus' scene places boulders of three sizes, one log stack and the ground plate under them all.
      EXPECT_EQ(model.variant_count, name == "menuscene/stone" ? 3u : 1u) << name;
      EXPECT_TRUE(parsed->trunks.empty()) << name;
    } else if (const auto prop = prop_parts.find(name); prop != prop_parts.end()) {
      EXPECT_EQ(model.variant_count, prop->second) << name;
      EXPECT_TRUE(parsed->trunks.empty()) << name;
    } else if (const auto gear = gear_pieces.find(name); gear != gear_pieces.end()) {
      EXPECT_EQ(model.variant_count, gear->second) << name;
      EXPECT_TRUE(parsed->trunks.empty()) << name;
      // Held in the hand: the grip at the origin, nothing longer than a staff.
      for (const auto& mesh : model.meshes) {
        for (const auto& p : mesh.positions) {
          EXPECT_LE(std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])}), 1.15f) << name;
        }
      }
    } else {
      ASSERT_EQ(model.variant_count, 1u) << name;
      ASSERT_EQ(parsed->trunks.size(), 1u) << name;
      ASSERT_NE(parsed->trunks[0], nullptr) << name << ": a rigid trunk";
      EXPECT_GE(parsed->trunks[0]->size(), 10u) << name << ": slices from 0.3 m up to the crown";
      for (const auto& slice : *parsed->trunks[0]) {
        EXPECT_NEAR(slice.x, 0.0f, 1e-4f);
        EXPECT_GE(slice.radius, 0.3f * std::cos(3.14159265f / 8.0f) - 1e-4f);
        EXPECT_LE(slice.radius, 0.3f + 1e-4f);
      }
      EXPECT_TRUE(sway_box(model.meshes.at(0)).present()) << name << ": the crown sways";
    }
  }
  EXPECT_TRUE(ov_assets::sample::sample_model("tree/oak-18").empty());
}

TEST(ModelGpu, IndexWidthPaddingAndVertexBytes) {
  GpuFixture f;
  struct Case {
    std::size_t vertices;
    ov_gpu::IndexFormat format;
    std::uint64_t index_bytes;
  };
  const Case cases[] = {{65536, ov_gpu::IndexFormat::Uint16, 8}, {65537, ov_gpu::IndexFormat::Uint32, 12}};
  for (std::uint32_t k = 0; k < 2; ++k) {
    const Case& c = cases[k];
    f.upload("baked/props/crate.glb", k, mesh_model(c.vertices, {0, 1, 65535}), {});
    const rm::ModelSlot& slot = f.models.state.table.at(k);
    EXPECT_TRUE(slot.filled);
    EXPECT_EQ(slot.index_format, c.format) << c.vertices;
    EXPECT_EQ(slot.indices.size(), c.index_bytes) << c.vertices;
    EXPECT_EQ(slot.vertices.size(), c.vertices * 48) << c.vertices;
  }
  const std::vector<std::byte> narrow = f.read(f.models.state.table[0].indices);
  const std::uint8_t expected[8] = {0, 0, 1, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(narrow.data(), expected, 8), 0) << "three 16-bit indices, then two zero bytes";

  f.upload("baked/props/cloth.glb", 2, mesh_model(3, {0, 1, 2}, {{1.5f, 0.5f, -1.0f, 1.0f}}), {});
  const std::vector<std::byte> vertex = f.read(f.models.state.table[2].vertices);
  ASSERT_GE(vertex.size(), 48u);
  EXPECT_EQ(std::to_integer<int>(vertex[32]), 255);
  EXPECT_EQ(std::to_integer<int>(vertex[33]), 128);
  EXPECT_EQ(std::to_integer<int>(vertex[34]), 0);
  EXPECT_EQ(std::to_integer<int>(vertex[35]), 255);
  float wind = 0.0f;
  std::memcpy(&wind, vertex.data() + 36, 4);
  EXPECT_EQ(wind, -1.0f) << "no wind attribute";
  EXPECT_EQ(f.changes, 3u) << "one change an upload";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(ModelGpu, MaterialsFollowTheFileAndTheSurfaceTable) {
  GpuFixture f;
  Model model = mesh_model(3, {0, 1, 2});
  ov_assets::model::ModelMaterial opaque;
  ov_assets::model::ModelMaterial cut;
  cut.alpha_mode = ov_assets::model::AlphaMode::Mask;
  cut.double_sided = true;
  ov_assets::model::ModelMaterial blend;
  blend.alpha_mode = ov_assets::model::AlphaMode::Blend;
  blend.base_texture = 5;  // past the pictures: the default texture
  model.materials = {opaque, cut, blend};
  model.meshes[0].material = 7;  // past the list: the last material
  struct Case {
    std::string_view path;
    std::uint8_t prepass;
  };
  const Case cases[] = {{"baked/ice/floe.glb#x", 0}, {"baked/rock/stream.glb", 1}, {"baked/tree/oak-1.glb", 1}};
  for (std::uint32_t k = 0; k < 3; ++k) {
    f.upload(cases[k].path, k, model, {});
    const rm::ModelSlot& slot = f.models.state.table.at(k);
    ASSERT_EQ(slot.materials.size(), 3u);
    EXPECT_EQ(slot.materials[0].pipeline_class, 0);
    EXPECT_EQ(slot.materials[1].pipeline_class, 3) << "cut out and double-sided";
    EXPECT_EQ(slot.materials[2].pipeline_class, 2);
    for (const rm::ModelMaterial& m : slot.materials) EXPECT_EQ(m.variant, cases[k].prepass) << cases[k].path;
    EXPECT_EQ(slot.meshes.at(0).material, 2u);
  }
  f.upload("baked/props/bare.glb", 3, mesh_model(3, {0, 1, 2}), {});
  EXPECT_EQ(f.models.state.table[3].materials.size(), 1u) << "a default material";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(ModelGpu, DefaultTexelsWhileNoSlotIsInUseAndFreeingCountsEveryNumber) {
  GpuFixture f;
  ModelRegistry registry = new_registry(std::nullopt);
  ov_render::timing::take_frame_counts();
  f.upload("baked/a.glb", 0, mesh_model(3, {0, 1, 2}), {});
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 2u) << "white and the flat normal";
  f.upload("baked/b.glb", 3, mesh_model(3, {0, 1, 2}), {});
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 0u);
  ASSERT_EQ(f.models.state.table.size(), 4u);
  EXPECT_EQ(std::count_if(f.models.state.table.begin(), f.models.state.table.end(),
                          [](const rm::ModelSlot& slot) { return slot.filled; }),
            2);

  f.changes = 0;
  registry.slots_to_free = {0, 0, 99};
  f.free_queued(registry);
  EXPECT_EQ(f.changes, 3u) << "each number counts, even twice or past the table";
  EXPECT_TRUE(registry.slots_to_free.empty());
  EXPECT_FALSE(f.models.state.table[0].filled);
  EXPECT_EQ(f.models.state.table.size(), 4u);
  registry.slots_to_free = {3};
  f.free_queued(registry);
  ov_render::timing::take_frame_counts();
  f.upload("baked/c.glb", 1, mesh_model(3, {0, 1, 2}), {});
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 2u) << "every slot was freed";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(ModelGpu, PicturesBecomeTexturesAndOnlySwayingModelPartsAreOfferedToTheBake) {
  GpuFixture f;
  Model oak = parsed_sample("tree/oak-2");
  ASSERT_EQ(oak.variant_count, 1u);
  ov_assets::model::ModelMaterial textured;
  textured.base_texture = 0;
  textured.normal_texture = 1;
  oak.materials = {textured};
  oak.images.resize(3);
  TextureSlots pictures(2);
  pictures[0] = textures::TexturePicture{{std::vector<std::uint8_t>(4 * 4 * 4, 200)}, 4, 4, 7, true};
  std::vector<std::size_t> offered;
  std::size_t positions = 0;
  const rm::ImpostorBake bake = [&](const rm::BakeRequest& request) -> std::optional<rm::Impostor> {
    offered.push_back(request.part);
    positions = request.positions.size();
    EXPECT_EQ(request.textures.size(), 3u) << "one a picture the file names";
    EXPECT_TRUE(request.textures[0].valid());
    EXPECT_FALSE(request.textures[1].valid()) << "a picture not decoded";
    return rm::Impostor{.radius = 2.0f};
  };
  f.bake = &bake;
  f.upload("baked/tree/oak-2.glb", 0, oak, pictures);
  const rm::ModelSlot& slot = f.models.state.table.at(0);
  ASSERT_EQ(slot.parts.size(), 2u) << "the variant, then one part a mesh";
  EXPECT_TRUE(slot.parts[0].proxy.present()) << "the crown sways";
  EXPECT_EQ(offered, (std::vector<std::size_t>{0})) << "the one-mesh parts never get impostors";
  EXPECT_EQ(positions, oak.meshes[0].positions.size());
  ASSERT_EQ(slot.impostors.size(), 2u);
  EXPECT_TRUE(slot.has_impostor(0));
  EXPECT_FALSE(slot.has_impostor(1));

  const Model kit = parsed_sample("town/kit");
  f.upload("baked/town/kit.glb", 1, kit, {});
  EXPECT_EQ(offered.size(), 1u) << "kit pieces do not sway";
  EXPECT_EQ(f.models.state.table[1].parts.size(), 22u) << "eleven variants and eleven meshes";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(ModelGpu, TheGamesBakeGivesTheOaksCrownItsCardsSizedByItsFirstMesh) {
  GpuFixture f;
  const Model oak = parsed_sample("tree/oak-2");
  const rm::ImpostorBake bake = rm::impostor_bake(f.models.impostors);
  f.bake = &bake;
  f.upload("baked/tree/oak-2.glb", 0, oak, {});
  f.bake = nullptr;
  const rm::ModelSlot& slot = f.models.state.table.at(0);
  ASSERT_TRUE(slot.has_impostor(0));
  EXPECT_FALSE(slot.has_impostor(1));
  const rm::Impostor& cards = *slot.impostors[0];
  EXPECT_TRUE(cards.baked) << "the cards are drawn from the next frame on";
  const rm::ImpostorMeasure m = rm::impostor_measure(oak.meshes[0].positions);
  EXPECT_EQ(cards.colour.size().width, m.width);
  EXPECT_EQ(cards.colour.size().height, m.height);
  EXPECT_FLOAT_EQ(cards.radius, m.radius);
  EXPECT_FLOAT_EQ(cards.top, m.top);
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

// A play world holding sample chunk `coord` with its models ready in the registry, and the resources the step
// reads.
struct SampleWorld {
  ov_ecs::World world;
  ov_ecs::Entity chunk;
  std::shared_ptr<const ov_world::chunk_data::ChunkData> data;

  explicit SampleWorld(ov_world::ChunkCoord coord, bool with_files = true) {
    const auto file = ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(coord));
    ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(file, coord);
    EXPECT_FALSE(read.problem.has_value()) << *read.problem;
    const ov_world::chunk_data::ChunkContent content = ov_world::chunk_data::ChunkContent::make(std::move(read.data));
    data = content.data();
    chunk = world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, coord}, content);
    ModelRegistry registry = ov_app::testing::sample_chunk_registry(*data, chunk, with_files);
    world.insert_resource(std::move(registry));
    places::Places places;
    places.towns_done = true;
    places.glow_done = true;
    world.insert_resource(std::move(places));
    world.insert_resource(ov_world::regions::RegionMapSet{nullptr, true});
    world.insert_resource(ov_world::origin::RenderOrigin{{64, 0, -128}, 0});
  }
  ModelRegistry& registry() { return world.resource_mut<ModelRegistry>(); }
};

// FNV-1a over the group's instances as handed over, field by field.
std::uint64_t digest(const rm::InstanceGroup& group) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&](const void* p, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t k = 0; k < n; ++k) h = (h ^ bytes[k]) * 0x100000001b3ull;
  };
  for (const rm::RenderInstance& i : group.instances) {
    mix(i.transform.data(), sizeof(i.transform));
    mix(&i.outdoor_share, 4);
    mix(&i.cave_glow, 4);
    mix(&i.model_slot, 4);
    mix(i.tint.data(), sizeof(i.tint));
    mix(&i.part, 2);
  }
  return h;
}

TEST(SyncModels, SampleChunksUploadTheirModelsAndBuildTheirGroupOnce) {
  struct Case {
    ov_world::ChunkCoord coord;
    std::size_t models;  // the kit and 18 oaks, and in (0, 0) the church's door leaf and furniture
    std::uint64_t digest;
  };
  const Case cases[] = {{{0, 0}, 21, 16555558057101168494ull}, {{3, -2}, 19, 9816851270506837772ull}};
  GpuFixture f;
  for (const Case& c : cases) {
    SampleWorld w(c.coord);
    f.models.state.groups = {};
    f.changes = 0;
    f.sync(w.world);
    const ModelRegistry& registry = w.registry();
    EXPECT_EQ(registry.entries.size(), c.models);
    for (const auto& [path, entry] : registry.entries) {
      EXPECT_TRUE(std::holds_alternative<Loaded>(entry.load)) << path;
      EXPECT_TRUE(rm::filled_slot(f.models.state.table, entry.slot) != nullptr) << path;
    }
    const auto it = f.models.state.groups.map.find(w.chunk.to_bits());
    ASSERT_NE(it, f.models.state.groups.map.end());
    EXPECT_EQ(it->second.instances.size(), w.data->placements.size()) << "every placement resolves";
    EXPECT_EQ(it->second.offset, (ov_render::Vec3{c.coord.i * 64.0f - 64.0f, 0.0f, c.coord.j * 64.0f + 128.0f}));
    EXPECT_EQ(f.changes, c.models + 1u) << "the uploads and the group";
    EXPECT_EQ(digest(it->second), c.digest) << c.coord.i << " " << c.coord.j;
    // The trees stand on the ground over the chunk's sealed cave: all in daylight (one sunk into the
    // cave's hollow would be lit by its glow alone, black in the open).
    for (const rm::RenderInstance& i : it->second.instances) {
      EXPECT_EQ(i.outdoor_share, 1.0f) << "slot " << i.model_slot << " at " << i.transform[3][0] << ", "
                                       << i.transform[3][2];
    }

    const std::uint64_t groups_changes = f.models.state.groups.changes;
    w.world.resource_mut<ov_world::origin::RenderOrigin>() = {{128, 0, -128}, 1};
    f.sync(w.world);
    EXPECT_EQ(f.models.state.groups.changes, groups_changes) << "a re-base writes no instance";
    EXPECT_EQ(it->second.offset[0], c.coord.i * 64.0f - 128.0f);
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

// The upload goes over the entries only when one was made ready since its last walk: whichever way an entry
// gets ready after a walk that found none, the next upload takes it.
TEST(SyncModels, AModelMadeReadyAfterAnUploadOfNoneIsUploadedByTheNext) {
  struct Case {
    const char* name;
    bool installed;  // else made ready with its parse, as the texture loader does
  };
  const Case cases[] = {{"installed without a parse", true}, {"made ready with its parse", false}};
  for (const Case& c : cases) {
    GpuFixture f;
    ModelRegistry registry = new_registry(std::nullopt);
    const std::string path = "baked/gear/arrow.glb";
    request_model(registry, path);
    EXPECT_EQ(f.upload_ready(registry), 0u) << c.name;
    ModelEntry& entry = registry.entries.at(path);
    if (c.installed) {
      ASSERT_TRUE(install_model(registry, path, entry.slot, {})) << c.name;
    } else {
      make_ready(registry, entry, Ready{{}, std::make_shared<Model>(mesh_model(3, {0, 1, 2}))});
    }
    EXPECT_EQ(f.upload_ready(registry), 1u) << c.name;
    EXPECT_TRUE(std::holds_alternative<Loaded>(entry.load)) << c.name;
    EXPECT_EQ(f.upload_ready(registry), 0u) << c.name;
    EXPECT_EQ(f.r->health->gpu_errors.load(), 0u) << c.name;
  }
}

// A presenter's model keeps the pictures its slot is textured with, by image index, so that its figure sheet
// takes the same base colour; a model no presenter wants keeps neither its parse nor its pictures.
TEST(SyncModels, AWantedModelKeepsItsDecodedPicturesForItsFigureSheet) {
  GpuFixture f;
  ModelRegistry registry = new_registry(std::nullopt);
  const textures::TexturePicture picture{{std::vector<std::uint8_t>(2 * 2 * 4, 90)}, 2, 2, 7, true};
  TextureSlots pictures(2);
  pictures[1] = picture;
  want_model(registry, "gear/arrow");
  request_model(registry, "baked/gear/sword.glb");
  for (const char* path : {"baked/gear/arrow.glb", "baked/gear/sword.glb"}) {
    ModelEntry& entry = registry.entries.at(path);
    make_ready(registry, entry, Ready{pictures, std::make_shared<Model>(mesh_model(3, {0, 1, 2}))});
  }
  EXPECT_EQ(f.upload_ready(registry), 2u);
  const auto kept = loaded_pictures(registry, "gear/arrow");
  ASSERT_EQ(kept.size(), 2u) << "one an image of the file";
  EXPECT_FALSE(kept[0].has_value()) << "a picture not decoded";
  ASSERT_TRUE(kept[1].has_value());
  EXPECT_EQ(kept[1]->levels, picture.levels);
  EXPECT_EQ(kept[1]->kind, ov_render::PictureKind::Rgba8);
  EXPECT_EQ(kept[1]->srgb, 1);
  EXPECT_TRUE(loaded_pictures(registry, "gear/sword").empty()) << "not wanted";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(SyncModels, AChunkWaitsForItsModelsAndItsGroupGoesWithIt) {
  GpuFixture f;
  SampleWorld w({0, 0}, false);
  f.sync(w.world);
  EXPECT_TRUE(f.models.state.groups.map.empty()) << "every model is still loading";
  EXPECT_EQ(f.changes, 0u);
  for (auto& [path, entry] : w.registry().entries) fail_model(w.registry(), path, entry.slot, "not found");
  f.sync(w.world);
  ASSERT_EQ(f.models.state.groups.map.size(), 1u) << "failed models do not hold the chunk back";
  EXPECT_TRUE(f.models.state.groups.map.begin()->second.instances.empty());
  release_chunk_models(w.registry(), w.chunk.to_bits());
  f.sync(w.world);
  EXPECT_TRUE(f.models.state.groups.map.empty());
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

// The main view from `eye` towards `at` with a 90° field, as frame view and as the preparation's view.
rm::PrepareView look(ov_render::Renderer& r, ov_render::Vec3 eye, ov_render::Vec3 at) {
  ov_render::FrameInput in = ov_render::shots::light_input(kSide, kSide, ov_render::shots::Look::Anchor);
  in.camera.eye = eye;
  in.camera.view_proj = ov_render::shots::look_at_perspective(eye, at, 1.5707964f, 1.0f);
  in.camera.projection = in.camera.view_proj;
  in.light.sun_dir = {0.3f, 0.8f, 0.5f};
  ov_render::write_frame_views(r, in, nullptr);
  return {.view_proj = in.camera.view_proj, .eye = eye, .viewport_height = kSide};
}

// Where a model-space point lands in the picture: pixel column and row (row 0 at the top).
std::array<float, 2> project(const ov_render::Mat4& m, const ov_assets::model::Vec3& p) {
  float clip[4];
  for (int row = 0; row < 4; ++row) {
    clip[row] = m[0 * 4 + row] * p[0] + m[1 * 4 + row] * p[1] + m[2 * 4 + row] * p[2] + m[3 * 4 + row];
  }
  return {(clip[0] / clip[3] * 0.5f + 0.5f) * kSide, (0.5f - clip[1] / clip[3] * 0.5f) * kSide};
}

TEST(ModelGpuPicture, AnUploadedSampleOakIsDrawnWhereItsMeshProjects) {
  GpuFixture f;
  const Model oak = parsed_sample("tree/oak-4");
  f.upload("baked/tree/oak-4.glb", 0, oak, {});
  rm::ModelInstance instance;
  instance.model_slot = 0;
  rm::set_instance_group(f.models.state.groups, f.models.state.table, 1, {0, 0, 0}, std::vector{instance}, 0);
  const rm::PrepareView view = look(*f.r, {0.0f, 4.0f, 9.0f}, {0.0f, 4.0f, 0.0f});
  rm::prepare(f.models.state, f.r->device, f.r->queue, view, {}, 0, nullptr);
  ASSERT_FALSE(f.models.state.draws[0].empty()) << "the oak is in the camera list";

  ov_gpu::CommandEncoder encoder = f.r->device.create_command_encoder("oak test");
  {
    ov_gpu::RenderPass pass = ov_render::begin_scene_pass(*f.r, "models", encoder, f.r->hdr_scene_view);
    rm::draw_depth(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, rm::DepthSubset::All, false);
    rm::draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
    pass.end();
  }
  ov_render::submit(f.r->queue, {encoder.finish()});
  const auto texels = ov_render::shots::read_rgba16f(*f.r, f.r->hdr_scene);

  // The twin: the box of the projected vertices; every drawn pixel lies in it, and most of it is drawn.
  float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
  for (const auto& p : oak.meshes[0].positions) {
    const auto [x, y] = project(view.view_proj, p);
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  }
  std::size_t drawn = 0, outside = 0, green = 0, brown = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto& t = texels[std::size_t{y} * kSide + x];
      if (t[0] + t[1] + t[2] <= 0.0f) continue;
      ++drawn;
      const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
      if (cx < lo_x - 1 || cx > hi_x + 1 || cy < lo_y - 1 || cy > hi_y + 1) ++outside;
      if (t[1] > t[0] && t[1] > t[2]) ++green;
      if (t[0] > t[1] && t[0] > t[2]) ++brown;
    }
  }
  const float box = (std::min(hi_x, float{kSide}) - std::max(lo_x, 0.0f)) *
                    (std::min(hi_y, float{kSide}) - std::max(lo_y, 0.0f));
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(static_cast<float>(drawn), 0.5f * box) << "drawn " << drawn << " of a box of " << box;
  EXPECT_GT(green, drawn / 2) << "the crown covers most of it";
  EXPECT_GT(brown, 0u) << "the trunk shows below the crown";
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::models::gpu_test
