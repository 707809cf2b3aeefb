// The frame's sound cues and one sound presenter step beside their floor. `BM_CuesAndPresenter` runs the cue
// pass over 500 mixed events (hits, blocks, impacts, bells, footfall-like thumps and spoken lines) against
// a snapshot of 64 views, then one presenter step over a world of nine chunks of trees, sound places and a
// river; `BM_PlainLoop` reads the same events and views (one bisection per event) and fills the ring with
// as many requests as the cue pass sends (counted once beforehand). The ring is drained after each iteration in both. The cue pass and the presenter should
// stay within 1.5× of the plain loop.
#include "ov_app/sound/cues.hpp"
#include "ov_app/present/water/water.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using ov_app::sound::CueEvent;
using ov_world::chunk_data::ChunkData;

struct SoundBenchWorld {
  SoundBenchWorld() {
    state.ends.ring = std::make_shared<ov_audio::ring::CommandRing>();
    state.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
    state.sender.emplace(state.ends.ring, state.ends.shared);
    state.sender->enabled = true;
    for (std::uint32_t id = 1; id <= 64; ++id) {
      ov_sim::view::EntityView v;
      v.id = id;
      v.kind = static_cast<std::uint8_t>(id % 4 == 0 ? 5 : 0);
      v.pos = {static_cast<double>(id), 0.0, static_cast<double>(id % 7)};
      v.health = {50.0, 100.0};
      views.push_back(v);
    }
    constexpr std::array<std::uint8_t, 10> kKinds{5, 16, 15, 83, 12, 19, 31, 20, 63, 45};
    for (std::uint32_t k = 0; k < 500; ++k) {
      CueEvent e;
      e.kind = kKinds[k % kKinds.size()];
      e.subject = 1 + k % 64;
      e.second = 1 + (k * 7) % 64;
      e.position = {static_cast<double>(k % 50), 0.0, static_cast<double>(k % 30)};
      e.value = 10.0 + k % 40;
      e.code = static_cast<std::uint8_t>(k % 5);
      e.type = static_cast<std::uint8_t>(k % 5);
      events.push_back(e);
    }
    for (std::int32_t j = -1; j <= 1; ++j) {
      for (std::int32_t i = -1; i <= 1; ++i) {
        ChunkData& d = chunks[{i, j}];
        d.coord = {i, j};
        d.model_names = {"oak/tree#1", "pine/tall", "oak/bush"};
        for (int p = 0; p < 200; ++p) {
          ov_world::chunk_data::Placement placement;
          placement.position = {static_cast<float>(p % 64), 0.0f, static_cast<float>((p * 13) % 64)};
          placement.model = static_cast<std::uint16_t>(p % 3);
          d.placements.push_back(placement);
        }
      }
    }
    places = ov_world::sound_places::parse_sound_places(
        "e frogs 10 0 10 1\ne owl 30 5 -20 0.8\ne water -40 0 5 1\nw 20 20 8 1\na pass 0 0 100\nf 5 1 5\n");
    auto river = std::make_shared<ov_app::water::RiverList>();
    river->push_back({.x = {-300, -100, 100, 300},
                      .z = {40, 45, 50, 60},
                      .distance = {0, 200, 400, 600},
                      .half_width = {6, 6, 7, 8}});
    rivers = river;
    sources.places = &places;
    sources.rivers = rivers;
    sources.chunk = [this](ov_world::ChunkCoord c) -> const ChunkData* {
      const auto it = chunks.find({c.i, c.j});
      return it == chunks.end() ? nullptr : &it->second;
    };
    sources.has_host = true;
    sources.views = views;
    sources.player = 1;
  }
  void drain() {
    while (state.ends.ring->pop()) {
    }
  }
  ov_app::sound_files::SoundState state;
  std::vector<ov_sim::view::EntityView> views;
  std::vector<CueEvent> events;
  std::map<std::pair<std::int32_t, std::int32_t>, ChunkData> chunks;
  ov_world::sound_places::SoundPlaces places;
  std::shared_ptr<const ov_app::water::RiverList> rivers;
  ov_app::sound::SoundSources sources;
};

// The requests one cue pass over the events sends.
std::uint64_t requests_per_pass() {
  SoundBenchWorld w;
  for (std::size_t from = 0; from < w.events.size(); from += 50) {
    ov_app::sound::play_cues(w.state, 1, std::span<const CueEvent>(w.events).subspan(from, 50), w.views);
    w.drain();
  }
  return w.state.sender->sent();
}

void BM_PlainLoop(benchmark::State& bench) {
  SoundBenchWorld w;
  const std::uint64_t total = requests_per_pass();
  const std::uint64_t n = w.events.size();
  for (auto _ : bench) {
    for (std::uint64_t k = 0; k < n; ++k) {
      const CueEvent& e = w.events[k];
      const auto it = std::lower_bound(w.views.begin(), w.views.end(), e.subject,
                                       [](const ov_sim::view::EntityView& v, std::uint32_t id) { return v.id < id; });
      for (std::uint64_t r = k * total / n; r < (k + 1) * total / n; ++r) {
        ov_audio::ring::PlayCommand c;
        c.placement = ov_audio::ring::Placement::Positional;
        c.position = it != w.views.end() ? it->pos : e.position;
        c.intensity = static_cast<float>(e.value / 40.0);
        w.state.sender->send(e.kind, c);
      }
      if ((k + 1) % 50 == 0) w.drain();
    }
    w.drain();
  }
  bench.counters["requests"] = static_cast<double>(total);
}
BENCHMARK(BM_PlainLoop);

void BM_CuesAndPresenter(benchmark::State& bench) {
  SoundBenchWorld w;
  double x = 0.0;
  for (auto _ : bench) {
    for (std::size_t from = 0; from < w.events.size(); from += 50) {
      ov_app::sound::play_cues(w.state, 1, std::span<const CueEvent>(w.events).subspan(from, 50), w.views);
      w.drain();
    }
    x += 0.1;
    ov_app::sound::present(w.state, w.sources, {x, 2.0, 12.0}, 1.0 / 60.0);
    w.drain();
  }
}
BENCHMARK(BM_CuesAndPresenter);

}  // namespace

namespace {

// The two halves on their own, to see where the time goes.
void BM_CuesOnly(benchmark::State& bench) {
  SoundBenchWorld w;
  for (auto _ : bench) {
    for (std::size_t from = 0; from < w.events.size(); from += 50) {
      ov_app::sound::play_cues(w.state, 1, std::span<const CueEvent>(w.events).subspan(from, 50), w.views);
      w.drain();
    }
  }
}
BENCHMARK(BM_CuesOnly);

void BM_PresenterOnly(benchmark::State& bench) {
  SoundBenchWorld w;
  double x = 0.0;
  for (auto _ : bench) {
    x += 0.1;
    ov_app::sound::present(w.state, w.sources, {x, 2.0, 12.0}, 1.0 / 60.0);
    w.drain();
  }
}
BENCHMARK(BM_PresenterOnly);

}  // namespace
