// The cost of recording model draws and of building the main view's cull lists, each beside a floor measured
// in the same run: `draw_opaque` of 1,000 items (10 models, 4 materials each) beside the same commands
// recorded straight through the GPU layer (at most 1.3 times), and `build_cull_lists` with its upload beside a
// plain loop filling the same records (the 1,000 model draws' and the 500 card draws') and writing them (at
// most 1.5 times). Both record into a fresh
// encoder and pass an iteration. `draw_cards` of 500 card records (50 a model) is timed on its own. The machine is shared: compare with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true.
#include "ov_render/passes/models/draws.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <vector>

namespace {

using namespace ov_render;

// The counts must divide evenly, because the scene derives each item's model and mesh by integer
// division: 1,000 items over 10 models give 100 a model, 100 over 4 materials give 25 a mesh, and
// 500 cards give 50 a model.
constexpr std::uint32_t kItems = 1000;
constexpr std::uint32_t kModels = 10;
constexpr std::uint32_t kMaterials = 4;
constexpr std::uint32_t kCards = 500;

// Member order matters: `models` and `hiz` are initialised from the device in `r`, so `r` must be
// declared first, and it is also destroyed last. The constructor then fills the model state by
// hand with draw lists, so the recording benchmarks run no preparation step.
struct Scene {
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(64, 64);
  models::Models models = models::create_models(r->device, r->queue, r->frame_view_layout, r->stones.layout,
                                                r->shadow_caster_view_layout, ov_gpu::TextureFormat::Rgba16Float);
  hiz::HiZ hiz = hiz::create(r->device);

  Scene() {
    hiz::build(hiz, r->device, r->depth_view, 64, 64);
    const std::vector<models::ModelVertex> vertices(24);
    const std::vector<std::uint32_t> indices(36, 0);
    const ov_gpu::Texture white = models.white;
    for (std::uint32_t m = 0; m < kModels; ++m) {
      models::ModelSlot slot;
      slot.filled = true;
      for (std::uint32_t k = 0; k < kMaterials; ++k) {
        // The four meshes share one index range and differ only in their material. `.material = k`
        // indexes `slot.materials`, which grows in the same loop, so the two lists have to stay in
        // step.
        slot.meshes.push_back({.material = k, .first_index = 0, .index_count = 36, .radius = 1.0f});
        slot.materials.push_back(models::material(models.materials, r->device, white, models.flat_normal,
                                                  models::MaterialUniform{}, 0, k % 2 == 0 ? 1 : 0));
      }
      models::Impostor impostor;
      impostor.measure = r->device.create_buffer({"impostor measure", 32, ov_gpu::BufferUsage::Uniform});
      // The entries have to match `models.impostors.layout`. The white and flat normal textures
      // that `models` already holds fill the three view slots, as the benchmarks only record draws
      // and no picture is looked at.
      impostor.cards = r->device.create_bind_group({"impostor",
                                                    models.impostors.layout,
                                                    {{.binding = 0, .buffer = impostor.measure},
                                                     {.binding = 1, .view = white.create_view()},
                                                     {.binding = 2, .view = models.flat_normal.create_view()},
                                                     {.binding = 3, .view = models.flat_normal.create_view()},
                                                     {.binding = 4, .sampler = models.impostors.sampler}}});
      impostor.baked = true;
      slot.impostors = {impostor};
      slot.vertices = r->device.create_buffer({"v", 24 * 48, ov_gpu::BufferUsage::Vertex});
      slot.indices = r->device.create_buffer({"i", 36 * 4, ov_gpu::BufferUsage::Index});
      // The push order gives slot `m` the table index `m`, which the draw records below use as
      // `model_slot`.
      models.state.table.push_back(std::move(slot));
    }
    // Sorted as the preparation leaves them: by model, then mesh; one instance each.
    for (std::uint32_t i = 0; i < kItems; ++i) {
      // For example, item 130 gets model 130 / 100 = 1 and mesh (130 / 25) % 4 = 5 % 4 = 1. Each
      // run of 25 neighbours therefore shares its model and material.
      const std::uint32_t model = i / (kItems / kModels);
      const std::uint32_t mesh = (i / (kItems / kModels / kMaterials)) % kMaterials;
      models.state.draws[0].push_back(
          {.model_slot = model, .mesh = mesh, .pipeline_class = 0, .first = i, .end = i + 1});
    }
    for (std::uint32_t i = 0; i < kCards; ++i) {
      models.state.impostor_draws.push_back({.model_slot = i / (kCards / kModels), .first = i, .end = i + 1});
    }
    // `capacity` counts records while the buffer size is in bytes, so both must follow the same
    // constant: 500 cards of 48 bytes here, 1,000 instances of 80 bytes below.
    models.state.impostor_buffer.capacity = kCards;
    models.state.impostor_buffer.buffer = r->device.create_buffer(
        {"impostors", kCards * 48, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::Storage});
    models.state.instance_buffer.capacity = kItems;
    models.state.instance_buffer.buffer = r->device.create_buffer(
        {"model instances", kItems * 80, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::Storage});
  }

  // Times only the processor's side: the finished command buffer goes to `DoNotOptimize` and is
  // dropped without being submitted. The body is a template parameter, so calling it adds no
  // type-erased call to either side of the comparison.
  template <class Body>
  void record(const Body& body) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("bench");
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"models",
         {{r->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
         ov_gpu::RenderPassDepthStencilAttachment{r->depth_view}});
    body(pass);
    // The pass must end before the encoder is finished.
    pass.end();
    benchmark::DoNotOptimize(encoder.finish());
  }
};

// The function-local static is built on the first call and shared by the benchmarks from then on.
// Each one calls this before its timing loop, which keeps the construction out of the measured
// time, also when the library reruns a function to settle its iteration count.
Scene& scene() {
  static Scene made;
  return made;
}

// The floor for `BM_DrawOpaque`: it walks the same sorted list and sets state only where it
// changes. With 25 items a mesh, that means 10 vertex and index buffer changes and 40 material
// groups for the 1,000 draws.
void BM_RawRecording(benchmark::State& bench) {
  Scene& s = scene();
  const models::Models& m = s.models;
  for (auto _ : bench) {
    s.record([&](ov_gpu::RenderPass& pass) {
      pass.set_bind_group(2, s.r->kit.textures.surfaces);
      pass.set_bind_group(3, s.r->stones.group);
      pass.set_vertex_buffer(1, m.state.instance_buffer.buffer);
      const void* pipeline = nullptr;
      // No slot or material has the index ~0u, so the first item binds everything.
      std::uint32_t model = ~0u, material = ~0u;
      for (const models::DrawRecord& item : m.state.draws[0]) {
        const models::ModelSlot& slot = m.state.table[item.model_slot];
        const models::MeshRecord& mesh = slot.meshes[item.mesh];
        const ov_gpu::RenderPipeline& p =
            m.pipelines.model_pipelines[slot.materials[mesh.material].variant == 1 ? 2 : 0][0][0];
        if (p.impl().get() != pipeline) {
          pass.set_pipeline(p);
          pipeline = p.impl().get();
        }
        if (item.model_slot != model) {
          pass.set_vertex_buffer(0, slot.vertices);
          pass.set_index_buffer(slot.indices, ov_gpu::IndexFormat::Uint32);
        }
        // Material indices are local to a slot, so the same number under another model means
        // another bind group; comparing the material alone would not be enough.
        if (item.model_slot != model || mesh.material != material) {
          pass.set_bind_group(1, slot.materials[mesh.material].bind_group);
        }
        model = item.model_slot;
        material = mesh.material;
        // The last argument is the first instance. It picks the item's record in the instance
        // buffer, which can thus stay bound for the whole pass.
        pass.draw_indexed(mesh.index_count, item.end - item.first, mesh.first_index, mesh.base_vertex, item.first);
      }
    });
  }
  bench.SetItemsProcessed(bench.iterations() * kItems);
}

void BM_DrawOpaque(benchmark::State& bench) {
  Scene& s = scene();
  for (auto _ : bench) {
    s.record([&](ov_gpu::RenderPass& pass) {
      benchmark::DoNotOptimize(
          models::draw_opaque(s.models, pass, 0, s.r->kit.textures.surfaces, s.r->stones.group, false));
    });
    // This call is inside the timed loop and the raw floor has no counterpart, so its cost counts
    // towards `draw_opaque`.
    timing::take_frame_counts();
  }
  bench.SetItemsProcessed(bench.iterations() * kItems);
}

void BM_PlainCullRecords(benchmark::State& bench) {
  Scene& s = scene();
  std::vector<hiz::DrawMeta> draws;
  std::vector<hiz::ChunkMeta> chunks;
  std::vector<hiz::DrawArgs> args;
  std::vector<hiz::DrawMeta> card_draws;
  std::vector<hiz::ChunkMeta> card_chunks;
  std::vector<hiz::DrawArgs> card_args;
  // Every list is written at offset 0 over the one before it, since only the cost of the writes
  // matters. The size allows 32 bytes for each of the 1,000 items.
  const ov_gpu::Buffer target = s.r->device.create_buffer(
      {"plain", kItems * 32, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
  for (auto _ : bench) {
    // `clear` keeps the storage, so after the first iteration the pushes no longer allocate.
    draws.clear();
    chunks.clear();
    args.clear();
    for (const models::DrawRecord& item : s.models.state.draws[0]) {
      const models::MeshRecord& mesh = s.models.state.table[item.model_slot].meshes[item.mesh];
      const auto index = static_cast<std::uint32_t>(draws.size());
      // `index` is the position in `draws`, and `args` and `chunks` get one entry in the same
      // turn, so one index fits all three lists.
      draws.push_back({item.first, item.end - item.first, index, 0,
                       {mesh.centre[0], mesh.centre[1], mesh.centre[2], mesh.radius}});
      args.push_back({mesh.index_count, 0, mesh.first_index, static_cast<std::uint32_t>(mesh.base_vertex), 0});
      chunks.push_back({index, 0});
    }
    // The card list the same way: one record and one argument block a card draw.
    card_draws.clear();
    card_chunks.clear();
    card_args.clear();
    for (const models::ImpostorDraw& record : s.models.state.impostor_draws) {
      // The unchecked dereference relies on the scene, which gives each slot one filled impostor
      // and leaves `part` at its default.
      const models::Impostor& impostor = *s.models.state.table[record.model_slot].impostors[record.part];
      const auto index = static_cast<std::uint32_t>(card_draws.size());
      card_draws.push_back({record.first, record.end - record.first, index, 0,
                            {impostor.radius, impostor.bottom, impostor.top, 0}});
      card_args.push_back({6, 0, 0, 0, 0});
      card_chunks.push_back({index, 0});
    }
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(draws)));
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(chunks)));
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(args)));
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(card_draws)));
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(card_chunks)));
    s.r->queue.write_buffer(target, 0, std::as_bytes(std::span(card_args)));
    s.r->device.poll();
  }
  // The rate counts the 1,000 model items and not the 500 cards. `BM_BuildCullLists` counts the
  // same way, so the two rates stay comparable.
  bench.SetItemsProcessed(bench.iterations() * kItems);
}

void BM_BuildCullLists(benchmark::State& bench) {
  Scene& s = scene();
  for (auto _ : bench) {
    models::build_cull_lists(s.models, s.r->device, s.r->queue, s.hiz);
    s.r->device.poll();
    timing::take_frame_counts();
  }
  bench.SetItemsProcessed(bench.iterations() * kItems);
}

void BM_DrawCards(benchmark::State& bench) {
  Scene& s = scene();
  for (auto _ : bench) {
    s.record([&](ov_gpu::RenderPass& pass) { benchmark::DoNotOptimize(models::draw_cards(s.models, pass, 1, 0, false)); });
    timing::take_frame_counts();
  }
  // Counted by cards, so this rate is per card record and not comparable with the per-item rates
  // above.
  bench.SetItemsProcessed(bench.iterations() * kCards);
}

BENCHMARK(BM_RawRecording);
BENCHMARK(BM_DrawOpaque);
BENCHMARK(BM_PlainCullRecords);
BENCHMARK(BM_BuildCullLists);
BENCHMARK(BM_DrawCards);

}  // namespace
