// The placed models of chunks. `BM_PlacementInstances` converts a chunk's 400 placements (all models loaded)
// into renderer instances, against `BM_PlainFill`, a plain fill of the same number of `ModelInstance` records;
// the aim is within 3× per placement. `BM_SteadyGroups` is a frame of the chunk groups phase with every group
// built and the origin still, at 9 and at 289 chunks; the aim is a per-chunk cost at 289 within 1.2× of that at
// 9. `BM_RebaseGroups` moves the origin every frame: 289 groups re-based, no instance written (the renderer's
// change count stays, reported as `groups_rebuilt`). Each frame's group edits are applied as the renderer's
// prepare step applies them. `BM_SteadySync` is the whole step "sync models" in a
// steady frame (nothing queued, nothing to upload, every group built), at 9 and 289 chunks: the same 1.2× aim.
#include "ov_app/present/models/chunks.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/groups.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/models/slot_upload.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using namespace ov_app;
using ov_world::chunk_data::Placement;

std::vector<std::string> chunk_names() {
  std::vector<std::string> names{"town/kit#v0", "town/kit#v1", "town/kit#door"};
  for (int m = 0; m < 8; ++m) names.push_back("tree/oak-" + std::to_string(m));
  return names;
}

std::vector<Placement> chunk_placements(std::size_t count, std::size_t models) {
  std::vector<Placement> placements(count);
  for (std::size_t k = 0; k < count; ++k) {
    Placement& p = placements[k];
    p.rotation = {0.0f, 0.38268343f, 0.0f, 0.9238795f};
    p.position = {static_cast<float>(k % 64), 3.0f, static_cast<float>(k / 64)};
    p.scale = {1.1f, 0.9f, 1.1f};
    p.variation = static_cast<std::uint32_t>(k * 2654435761u);
    p.model = static_cast<std::uint16_t>(k % models);
  }
  return placements;
}

models::ModelRegistry loaded_registry() {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  testing::load_now(registry, "baked/town/kit.glb", testing::contents_of(2, {"door"}));
  for (int m = 0; m < 8; ++m) testing::load_now(registry, "baked/tree/oak-" + std::to_string(m) + ".glb",
                                                testing::contents_of(4));
  return registry;
}

void BM_PlacementInstances(benchmark::State& state) {
  const models::ModelRegistry registry = loaded_registry();
  const std::vector<std::string> names = chunk_names();
  const std::vector<Placement> placements = chunk_placements(400, names.size());
  const std::vector<models::TableModel> table = models::model_table(registry, names);
  std::vector<ov_render::models::ModelInstance> out;
  for (auto _ : state) {
    out.clear();
    models::append_placement_instances(out, placements, table, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(placements.size()));
}
BENCHMARK(BM_PlacementInstances);

void BM_PlainFill(benchmark::State& state) {
  const std::vector<Placement> placements = chunk_placements(400, 11);
  std::vector<ov_render::models::ModelInstance> out;
  for (auto _ : state) {
    out.clear();
    for (const Placement& p : placements) {
      ov_render::models::ModelInstance instance;
      instance.transform[3] = {p.position[0], p.position[1], p.position[2], 1.0f};
      instance.seed = p.variation;
      out.push_back(instance);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(placements.size()));
}
BENCHMARK(BM_PlainFill);

// A world of `rings` rings of chunks around (0, 0), every group built.
struct GroupWorld {
  explicit GroupWorld(std::int32_t rings) {
    places.towns_done = true;
    places.glow_done = true;
    const std::vector<std::string> names = chunk_names();
    const std::vector<std::string> paths = models::chunk_model_paths(names);
    for (std::int32_t j = -rings; j <= rings; ++j) {
      for (std::int32_t i = -rings; i <= rings; ++i) {
        ov_world::chunk_data::ChunkData data;
        data.coord = {i, j};
        data.model_names = names;
        data.placements = chunk_placements(100, names.size());
        const ov_ecs::Entity e = world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, {i, j}},
                                             ov_world::chunk_data::ChunkContent::make(std::move(data)));
        for (const std::string& path : paths) models::request_model(registry, path);
        registry.chunk_uses[e.to_bits()] = {paths, 0, 0};
        ++chunks;
      }
    }
    sync();
  }
  // The phase, then its group edits applied as the renderer's prepare step does.
  void sync() {
    models::update_chunk_groups(registry, world, {origin, regions, places}, edits);
    ov_render::models::apply_group_edits(groups, table, edits);
  }
  ov_ecs::World world;
  models::ModelRegistry registry = loaded_registry();
  places::Places places;
  ov_world::regions::RegionMapSet regions;
  ov_world::origin::RenderOrigin origin;
  ov_render::models::Groups groups;
  ov_render::models::ModelTable table;
  ov_render::models::GroupEdits edits;
  std::int64_t chunks = 0;
};

void BM_SteadyGroups(benchmark::State& state) {
  GroupWorld w(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) w.sync();
  state.SetItemsProcessed(state.iterations() * w.chunks);
  state.counters["chunks"] = static_cast<double>(w.chunks);
}
BENCHMARK(BM_SteadyGroups)->Arg(1)->Arg(8);

void BM_RebaseGroups(benchmark::State& state) {
  GroupWorld w(8);
  const std::uint64_t changes = w.groups.changes;
  for (auto _ : state) {
    w.origin.origin[0] += 64.0;
    ++w.origin.moves;
    w.sync();
  }
  state.SetItemsProcessed(state.iterations() * w.chunks);
  state.counters["groups_rebuilt"] = static_cast<double>(w.groups.changes - changes);
}
BENCHMARK(BM_RebaseGroups);

// The step over a play world holding the registry, places, region map and origin of a `GroupWorld`, with its
// record read as the prepare step reads it; the steady frame writes no slot, so the record's handles are empty.
void BM_SteadySync(benchmark::State& state) {
  GroupWorld w(static_cast<std::int32_t>(state.range(0)));
  ov_ecs::World& world = w.world;
  world.insert_resource(std::move(w.registry));
  world.insert_resource(std::move(w.places));
  world.insert_resource(std::move(w.regions));
  world.insert_resource(w.origin);
  const ov_gpu::Device device;
  const ov_gpu::Queue queue;
  ov_render::models::Models models;
  models.device = &device;
  models.queue = &queue;
  models.state.groups = std::move(w.groups);
  models.state.table = std::move(w.table);
  std::uint64_t changes = 0;
  ov_render::models::HandOver handed;
  const auto sync = [&] {
    models::sync_models(world, handed);
    ov_render::models::apply_slot_changes(models, handed.slots, nullptr);
    changes += std::exchange(handed.instance_changes, 0);
    ov_render::models::apply_group_edits(models.state.groups, models.state.table, handed.groups);
    handed.groups.edits.clear();
  };
  sync();
  const std::uint64_t before = changes;
  for (auto _ : state) sync();
  state.SetItemsProcessed(state.iterations() * w.chunks);
  state.counters["chunks"] = static_cast<double>(w.chunks);
  state.counters["changes"] = static_cast<double>(changes - before);
}
BENCHMARK(BM_SteadySync)->Arg(1)->Arg(8);

}  // namespace
