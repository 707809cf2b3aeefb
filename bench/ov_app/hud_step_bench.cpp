// The HUD's frame step (`sync_hud`) in the sample town with 3 speech bubbles, 16 other knights tagged and 8
// wolves plated, beside its pieces called one after another on the same inputs (the scales, the bubbles, the
// tags, the key labels, the frame record with its plates and prompt, the HUD build and the pause's overlays):
// what the step adds is its order and its look-ups. `BM_Step` should stay within 1.1× of `BM_Pieces`.
#include "ov_app/game/hud_step.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_hud.hpp"
#include "ov_app/hud/draw_hud.hpp"
#include "ov_app/hud/game_records.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/hud/tags.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/bubbles_draw.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_app/shell/app.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

namespace game = ov_app::game;
namespace hud = ov_app::play::hud;

// Everything both benchmarks work on. `input` holds the camera, set once while the scene is built,
// so each step sees the same view.
struct Scene {
  ov_platform::testing::ScratchDir data;
  ov_app::GameState game;
  std::unique_ptr<ov_render::Renderer> renderer;
  ov_render::FrameInput input;
};

// The scene is built on the first call and kept for the life of the process; it is never deleted.
// Both benchmarks call this before their timed loop, so building costs nothing in the results, but
// they share one state: what one leaves in the HUD, the bubbles or the renderer is there for the
// other.
Scene& scene() {
  static Scene* made = [] {
    auto* s = new Scene;
    // The path names a folder that is never created here; the sample town is inserted as a
    // resource further down.
    ov_app::build_play_world(s->game, (s->data.path() / "no such folder").string());
    ov_app::game::set_up_game(s->game);
    s->game.play_world.resource_mut<ov_world::MenusOnly>().value = false;
    s->game.play.mode = ov_app::play::AppMode::Play;
    s->game.play_world.insert_resource(ov_app::testing::sample_town_game(10));
    auto& host = s->game.play_world.resource_mut<ov_app::play::sim_host::SimHost>();
    ov_ecs::World& sim = host.sim.world;
    // A copy of the position, not a reference, so the spawns below cannot move the point they are
    // measured from. The first current entity is taken as the knight, so the list must not be
    // empty.
    const auto knight = host.current.entities.front().pos;
    // 16 knights in a fan 5 to 20 m ahead, 8 wolves among them; three of the knights speak.
    const auto add = [&](std::uint32_t id, std::uint8_t kind, double ahead, double side) {
      // Ahead means towards negative z, the way the camera below looks, so `ahead` is subtracted.
      return ov_app::testing::spawn_seen_being(host, id, kind, {knight[0] + side, knight[1], knight[2] - ahead});
    };
    // The sideways offset cycles through five columns from -3 to 3 m. Knight 7 stands 5 + 7 = 12 m
    // ahead at (7 % 5 - 2) * 1.5 = 0 m to the side.
    for (std::uint32_t i = 0; i < 16; ++i) add(800000 + i, 0, 5.0 + i, (static_cast<double>(i % 5) - 2.0) * 1.5);
    for (std::uint32_t i = 0; i < 8; ++i) {
      // Four columns at -3, -1, 1 and 3 m, 7 to 17.5 m ahead: wolf 5 stands 14.5 m ahead and 1 m
      // to the negative side. The ids start at 810000, clear of the knights', and `Foe` is added
      // by hand to the spawned entity.
      sim.insert(add(810000 + i, 5, 7.0 + 1.5 * i, (static_cast<double>(i % 4) - 1.5) * 2.0), ov_sim::fighting::Foe{});
    }
    auto& bubbles = s->game.play_world.resource_mut<ov_app::bubbles::Bubbles>();
    // The speaker ids must be those of knights spawned above (here numbers 0, 3 and 7).
    bubbles.push(1, 800000, "Well met on the road", false);
    bubbles.push(1, 800003, "The gate shuts at dusk", false);
    bubbles.push(1, 800007, "Wolves in the hills again", true);
    // One frame at 60 Hz. The pieces in `BM_Pieces` never set it themselves.
    bubbles.dt = 1.0f / 60.0f;
    // This size has to agree with the aspect ratio of the projection below and with `surface` in
    // `BM_Pieces`, or the two benchmarks would not draw the same picture.
    s->renderer = ov_render::testing::offscreen_renderer(1280, 720);
    // The origin carries the world position and the eye is only an offset from it, 1.6 m up. The
    // matrix below is built from the offset alone, so anything projected with it must first be
    // made relative to the origin.
    s->input.camera.origin = {knight[0], knight[1], knight[2]};
    s->input.camera.eye = {0.0f, 1.6f, 0.0f};
    s->input.camera.view_proj =
        ov_render::shots::look_at_perspective({0.0f, 1.6f, 0.0f}, {0.0f, 1.6f, -5.0f}, 1.0f, 1280.0f / 720.0f);
    return s;
  }();
  return *made;
}

// One HUD step as the frame sync runs it: the step's overlay record filled, then taken by the prepare step.
void hud_step(Scene& s) {
  // Starts from an empty list, so that quads do not pile up from one step to the next.
  s.renderer->overlay_quads.reset();
  ov_render::overlay::HandOver overlay = ov_render::overlay_hand_over(*s.renderer);
  game::sync_hud(s.game, overlay, s.input);
  ov_render::prepare_overlay(*s.renderer, overlay);
}

void BM_Step(benchmark::State& state) {
  Scene& s = scene();
  // Untimed steps first, so that one-off work and first allocations stay out of the measurement.
  for (int i = 0; i < 3; ++i) hud_step(s);
  for (auto _ : state) {
    hud_step(s);
    benchmark::DoNotOptimize(s.renderer->overlay_quads.quads.data());
  }
  // Read after the loop, so the counters describe the last step. `BM_Pieces` reports the same
  // three, which shows whether both did the same amount of work.
  const auto& frame = s.game.play.hud.frame;
  state.counters["tags"] = static_cast<double>(s.game.play.hud.tags.count);
  state.counters["plates"] = static_cast<double>(frame.plates.size());
  state.counters["quads"] = static_cast<double>(s.renderer->overlay_quads.quads.size());
}
BENCHMARK(BM_Step);

// Answers the bubbles' heads from the views, as the step does without the figures presenter.
class ViewHeads final : public ov_app::bubbles::SpeakerHeads {
 public:
  // Keeps only a span: the views must outlive this object and must not be reallocated while it is
  // in use.
  explicit ViewHeads(std::span<const ov_sim::view::EntityView> views) : views_(views) {}
  std::optional<std::array<double, 3>> person(std::uint32_t) const override { return std::nullopt; }
  std::optional<std::array<double, 3>> being(std::uint32_t id) const override {
    // A linear search, where the first match wins; an id without a view gives no head.
    for (const auto& v : views_) {
      if (v.id == id) return ov_app::figures::view_head(v);
    }
    return std::nullopt;
  }

 private:
  std::span<const ov_sim::view::EntityView> views_;
};

void BM_Pieces(benchmark::State& state) {
  Scene& s = scene();
  hud_step(s);  // the step's own records exist
  // The look-ups from here to `heads` are made once, outside the timed loop, whereas `BM_Step`
  // pays for its own in every step.
  ov_ecs::World& world = s.game.play_world;
  auto& step = world.resource_mut<game::HudStepState>();
  const auto& host = world.resource<ov_app::play::sim_host::SimHost>();
  const ov_ecs::World& sim = host.sim.world;
  auto& bubbles = world.resource_mut<ov_app::bubbles::Bubbles>();
  const auto& party = world.resource<ov_app::party::Party>();
  const auto& ground = *sim.resource<ov_sim::ground::Ground>();
  const auto& doors = sim.resource<ov_sim::ground::OpenDoors>();
  hud::HudState& hs = s.game.play.hud;
  const std::array<float, 2> surface = {1280.0f, 720.0f};
  const ViewHeads heads(host.views);
  const auto run = [&] {
    auto& list = s.renderer->overlay_quads;
    list.reset();
    // Comes first because the bubbles and the HUD context below both take their scale and width
    // from it.
    const game::HudScales scales = game::hud_scales(surface, s.game.logical_size, s.game.settings.hud_scale);
    ov_app::bubbles::ViewFrame view;
    view.view_proj = s.input.camera.view_proj;
    view.origin = s.input.camera.origin;
    // The eye's place in the world: origin plus offset, added in the origin's precision.
    view.camera = {s.input.camera.origin[0] + s.input.camera.eye[0], s.input.camera.origin[1] + s.input.camera.eye[1],
                   s.input.camera.origin[2] + s.input.camera.eye[2]};
    view.surface = surface;
    // Bubbles go into the list before the HUD, so their quads precede it. The player's own id is
    // passed as the one to leave out.
    ov_app::bubbles::draw_bubbles(bubbles, {.view = view, .pixel_scale = scales.p, .width = scales.width, .left_out = host.player},
                                  heads, ground, doors, list, step.bubbles);
    hud::tags::gather_tags(hs.tags, {host.views, host.player, sim}, party, nullptr, view);
    game::refresh_key_labels(step.labels, s.game.key_map, s.game.input.last_device);
    hud::HudFrame& frame = hs.frame;
    // The frame record is reused between runs, so it must be emptied before the plates are
    // gathered into it again.
    frame.clear();
    game::fill_hud_frame(frame, sim, host.player);
    game::gather_plates(frame.plates, step.plates, sim, host.player, view);
    // Fills `step.target`, which the prompt on the next line reads, so these two cannot be
    // swapped. `step.use` is not set anywhere in `run`; it has to exist already, which is why a
    // full step runs first.
    ov_sim::view::shown_use_target(step.target, sim, host.player, host.current.people, *step.use);
    frame.prompt = game::action_prompt(step.target, sim, host.player);
    frame.use_label = step.labels->use;
    frame.quick_label = step.labels->quick;
    frame.choice_labels = step.labels->choices;
    frame.curtain = hud::curtain_of(hs.caption);
    hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = scales.p}, scales.width, scales.height};
    hud::draw_hud(ctx, hs, frame, surface, hs.scratch, scales.e);
    // Comes last, so the banner's quads follow the HUD's in the list.
    hud::draw_pause_banner(ctx, hs.pause, hud::pause_banner(ctx, hs.pause));
  };
  for (int i = 0; i < 3; ++i) run();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(s.renderer->overlay_quads.quads.data());
  }
  state.counters["tags"] = static_cast<double>(hs.tags.count);
  state.counters["plates"] = static_cast<double>(hs.frame.plates.size());
  state.counters["quads"] = static_cast<double>(s.renderer->overlay_quads.quads.size());
}
BENCHMARK(BM_Pieces);

}  // namespace
