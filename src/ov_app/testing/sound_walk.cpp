/*
 * Runs the sample town's local game frame by frame and renders its sound offline, keeping both the
 * samples and a log of what should be heard when. Each frame ticks the game, places the listener,
 * steps the figures, sends cues to the mixer's ring and then renders one block, so the mixer's
 * clock stands in for real time. A first second of standing is played but thrown away, and the
 * logged frames are counted from its end. The synthesiser hook logs through a file-level record,
 * which allows one run at a time.
 */
#include "ov_app/testing/sound_walk.hpp"

#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/sound/cues.hpp"
#include "ov_app/sound_files/sound_state.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_app/sound_files/steps.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_audio/cues.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace ov_app::testing {

namespace {

// The mixer's synthesiser of the walk: the game's, noting each voice it starts. One walk at a time (the mixer
// renders on the walking thread).
struct StartRecord {
  std::vector<WalkSound::Started>* started = nullptr;
  const ov_audio::mixer::Mixer* mixer = nullptr;
};
// The mixer is given a plain function, which can carry no state, so the hook finds the current
// walk here. Both pointers are null between walks.
StartRecord g_record;

float recording_synthesiser(std::uint8_t cue, ov_audio::synth::SynthCtx& ctx, float start) {
  // The mixer's clock is its sub-block's first frame; `start` the voice's offset into it.
  if (g_record.started != nullptr) {
    // `start` is in seconds: 0.005 at 48 kHz is 240 frames after the clock. Rounding keeps a
    // product just under a whole frame from losing one.
    g_record.started->push_back({cue, g_record.mixer->clock() + static_cast<std::uint64_t>(std::lround(start * kWalkRate))});
  }
  return ov_audio::cues::synthesise_cue(cue, ctx, start);
}

// Gives null when the player has no view; otherwise the pointer reaches into `host.views` and
// holds only until that list changes.
const ov_sim::view::EntityView* own_view(const play::sim_host::SimHost& host) {
  for (const ov_sim::view::EntityView& v : host.views) {
    if (v.id == host.player) return &v;
  }
  return nullptr;
}

}  // namespace

WalkSound hear_sample_town(const WalkPlan& plan) {
  WalkSound walk;
  // The host is the play world's resource, as the animals presenter finds it in the game.
  ov_ecs::World play_world;
  play_world.insert_resource(sample_town_game(30));
  play::sim_host::SimHost& host = play_world.resource_mut<play::sim_host::SimHost>();
  if (plan.farm) animals::init_animals(play_world);
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&recording_synthesiser);
  g_record = {&walk.started, mixer.get()};
  sound_files::SoundState state;
  state.ends = ends;
  state.sender.emplace(ends.ring, ends.shared);
  state.sender->enabled = true;
  state.output_open = true;  // the rendering below stands for the output device
  figures::Figures cast = figures::new_figures();

  // The sample block's chunks as the presenter reads loaded contents.
  std::map<std::pair<std::int32_t, std::int32_t>, ov_world::chunk_data::ChunkData> chunks;
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      chunks.emplace(std::pair{i, j}, ov_world::chunk_file::read_chunk_file(
                                          ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(c)), c)
                                          .data);
    }
  }
  sound::SoundSources sources;
  sources.time_of_day = 0.3f;
  // Coordinates outside the sample block give null. The pointers handed out stay valid because the
  // map gets no more entries during the walk.
  sources.chunk = [&chunks](ov_world::ChunkCoord c) -> const ov_world::chunk_data::ChunkData* {
    const auto it = chunks.find({c.i, c.j});
    return it == chunks.end() ? nullptr : &it->second;
  };

  // Rounds because a division by 1/30 may land just beside a whole number; 4 s gives 120 frames,
  // 150 in all with the standing second.
  const auto frames_of = [](double s) { return static_cast<int>(std::lround(s / kWalkFrame)); };
  const int standing = frames_of(1.0);
  const int total = standing + frames_of(plan.seconds);
  // The 30 must agree with `kWalkFrame`: 48000 / 30 is 1600 sample frames per game frame, so a
  // block holds 3200 interleaved floats.
  constexpr std::size_t kFrameSamples = kWalkRate / 30;
  std::vector<float> block(2 * kFrameSamples);
  std::optional<std::array<double, 3>> first;
  std::optional<std::array<double, 3>> ears;
  std::array<double, 3> last{};
  for (int f = 0; f < total; ++f) {
    const bool recording = f >= standing;
    const bool walking = recording && plan.walk;
    const std::uint32_t count = play::sim_host::start_ticks(host, kWalkFrame, false);
    play::sim_host::run_local_ticks(host, count, [&](std::uint32_t) {
      ov_sim::resources::PlayerInput input;
      input.player = host.player;
      if (walking) input.move_y = 1.0;
      return input;
    });
    play::sim_host::finish_ticks(host);

    const ov_sim::view::EntityView* own = own_view(host);
    const std::array<double, 3> at = own != nullptr ? own->pos : std::array<double, 3>{};
    // The ears are set once, in the first recorded frame that has a beast, and then stay put while
    // the herd moves. Until then the listener is at the knight's head.
    if (plan.by_herd && recording && !ears) {
      const ov_sim::view::BeastView* nearest = nullptr;
      for (const ov_sim::view::BeastView& b : host.current.beasts) {
        // `pos_a` holds x and z only, so its second entry is compared with the knight's third.
        if (nearest == nullptr || std::hypot(b.pos_a[0] - at[0], b.pos_a[1] - at[2]) <
                                      std::hypot(nearest->pos_a[0] - at[0], nearest->pos_a[1] - at[2])) {
          nearest = &b;
        }
      }
      if (nearest != nullptr) {
        const double x = nearest->pos_a[0] + 4.0, z = nearest->pos_a[1];
        const auto& ground = host.sim.world.resource<ov_sim::ground::Ground>();
        ears = std::array<double, 3>{x, animals::ground_height(*ground, x, z, std::nullopt) + 1.6, z};
      }
    }
    const std::array<double, 3> listener = ears.value_or(std::array<double, 3>{at[0], at[1] + 1.6, at[2]});
    if (recording) {
      if (!first) first = at;
      last = at;
    }

    figures::FigureFrameInput in;
    in.views = host.views;
    in.events = host.events;
    in.dt = static_cast<float>(kWalkFrame);
    in.player = host.player;
    in.camera = {static_cast<float>(listener[0]), static_cast<float>(listener[1]), static_cast<float>(listener[2])};
    figures::step_figures(cast, in);

    // Read before rendering moves the clock on, this is the first output frame of the block about
    // to be made, where this frame's cues are due.
    const std::uint64_t frame_start = ends.shared->clock.load();
    sound::play_cues(state, host.player, std::span<const ov_sim::events::Event>(host.events), host.views);
    const auto& ground = host.sim.world.resource<ov_sim::ground::Ground>();
    if (!cast.footfalls.empty()) sound::footstep_cues(state, cast.footfalls, *ground, listener);
    if (plan.farm) {
      animals::sync_animals(play_world, kWalkFrame, listener, &state);
      if (recording) {
        for (const sound::AnimalSound& s : play_world.resource<animals::Animals>().sounds) {
          if (s.sound >= sound::kAnimalCues.size()) continue;
          const double d = std::hypot(s.position[0] - listener[0], s.position[1] - listener[1], s.position[2] - listener[2]);
          walk.calls.push_back({sound::kAnimalCues[s.sound], frame_start, s.volume, d});
        }
      }
    }
    sound_files::StepInput step;
    step.dt = kWalkFrame;
    step.listener = listener;
    sound_files::step(state, step);
    sources.has_host = true;
    sources.views = host.views;
    sources.player = host.player;
    sources.wildlife = host.current.wildlife;
    sound::present(state, sources, listener, kWalkFrame);
    // Rendering comes after all the sending steps, so that their requests can start within this
    // frame's block.
    mixer->render(block, kWalkRate);
    // The standing frames are rendered too, to keep the clock running, but their voices are
    // forgotten. That also leaves no start before the origin, which would wrap round in the
    // unsigned subtraction below.
    if (!recording) {
      walk.started.clear();
      continue;
    }
    walk.stereo.insert(walk.stereo.end(), block.begin(), block.end());
    for (const sound::Footfall& foot : cast.footfalls) {
      if (foot.source != sound::kOwnKnight) continue;
      const sound::FootGround under = sound::foot_ground(*ground, foot.position);
      walk.steps.push_back({frame_start, foot.position, under.step, sound::footstep_cue(foot.source, under.step)});
    }
  }
  // Frames from the first walking frame.
  const std::uint64_t origin = static_cast<std::uint64_t>(standing) * kFrameSamples;
  // The origin is 30 * 1600 = 48000, so a foot put down in loop frame 45, at output frame 72000,
  // is logged at 24000, half a second into `stereo`.
  for (WalkSound::Step& s : walk.steps) s.frame -= origin;
  for (WalkSound::Started& s : walk.started) s.frame -= origin;
  for (WalkSound::Call& c : walk.calls) c.frame -= origin;
  // This is the straight distance over x and z, not the length of the path, and zero when no frame
  // was recorded.
  walk.walked = first ? std::hypot(last[0] - (*first)[0], last[2] - (*first)[2]) : 0.0;
  walk.dropped = state.sender->dropped();
  // The record points into this call's locals, so it must be cleared before they go.
  g_record = {};
  return walk;
}

WalkSound walk_sample_town(double seconds) { return hear_sample_town({.seconds = seconds, .walk = true, .farm = false}); }

}  // namespace ov_app::testing
