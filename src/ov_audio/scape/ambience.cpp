/*
 * Turns one frame of listener and scene state into mixer commands. Sustained beds are emitters
 * whose values are set again on each call, while single calls are sounds with a start time, sent
 * up to 0.3 s ahead. Timers, smoothed weights and random generators persist in the soundscape
 * state between frames, so each stage must run with a clock that moves forward. The blended mix
 * scales the wind, day, night and region beds and sets the rates of the layers. Random draws are
 * taken in a fixed statement order, so moving one changes what every later draw yields.
 */
#include "ov_audio/scape/ambience.hpp"

#include "ov_audio/scape/send.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::scape::ambience {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kHalfPiF = std::numbers::pi_v<float> / 2.0f;

// cos and sin of n pi / 2, exact at the ends.
std::pair<float, float> night_day(float n) {
  // The float cosine of kHalfPiF is a tiny non-zero number, so the ends are spelled out: full day
  // gives a night weight of exactly 0.
  if (n == 0.0f) return {1.0f, 0.0f};
  if (n == 1.0f) return {0.0f, 1.0f};
  return {std::cos(n * kHalfPiF), std::sin(n * kHalfPiF)};
}

// Fills the values the beds share. The caller overrides what differs, as the river does with its
// law, position and positional flag.
emitters::EmitterValues bed(std::uint32_t preset, float level, float level_time, float tone, float tone_time) {
  emitters::EmitterValues v;
  v.preset = preset;
  v.level = level;
  v.level_time = level_time;
  v.tone = tone;
  v.tone_time = tone_time;
  v.law = {2.0f, 60.0f, 1.3f, 0.0f};
  v.flags = emitters::kAmbienceBus | emitters::kWorld;
  return v;
}

// The beds follow the soundscape's blended mix, not the scene's: a region change fades in like the region beds.
// Without a scene mix the blended one is the defaults, whose day, night and wind scales are 1.
float channel(const SoundscapeState& s, std::size_t c) { return s.mix[c]; }

}  // namespace

// Tries the rings from the nearest outward, so the closest ring with water wins. The random first
// bearing g keeps one direction from being favoured: u = 0.5 gives g = 6 and starts at pi. Both
// outcomes take two draws in total. The result can exceed 2 pi, which sine and cosine accept.
double toward_water(double x, double z, const WaterTest& water, std::uint32_t& rng) {
  const float u = draw(rng);
  const auto g = std::min(static_cast<int>(12.0f * u), 11);
  if (water) {
    for (const double r : {8.0, 16.0, 28.0}) {
      for (int k = 0; k < 12; ++k) {
        const double theta = static_cast<double>(g + k) * kPi / 6.0;
        if (water(x + r * std::cos(theta), z + r * std::sin(theta))) return theta + 0.4 * draw(rng) - 0.2;
      }
    }
  }
  return 2.0 * kPi * draw(rng);
}

void update_beds(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                 mixer_client::MixerClient& client) {
  AmbienceState& a = s.ambience;
  const double now = l.now;
  const float n = unit(l.daylight);
  const auto [cos_n, sin_n] = night_day(n);
  // The weights start at the daylight's own values, so the first frame does not fade in from
  // silence. The timers get different delays so that the calls do not all begin together.
  if (!a.started) {
    a.night = a.night_target = cos_n;
    a.day = a.day_target = sin_n;
    a.next_chirp = now + 0.5;
    const float u1 = draw(a.rng);
    const float u2 = draw(a.rng);
    a.next_night_call = now + 15.0 + 20.0 * u1;
    a.next_day_call = now + 1.0 + 2.0 * u2;
    a.next_lap = now + 1.0;
    a.next_gurgle = now + 2.0;
    a.started = true;
  }
  // A timer more than 1 s late is moved just ahead of now. Without this, a long pause would make
  // the chirp loop below send its whole backlog at once.
  for (double* t : {&a.next_chirp, &a.next_night_call, &a.next_day_call, &a.next_lap, &a.next_gurgle}) {
    if (now - 1.0 > *t) *t = now + 0.1;
  }

  // Wetness moves in steps of 0.02 and stops at 1: rain 0.32 without storm gives 0.192, rounded to
  // 10 / 50 = 0.2.
  const float wet =
      static_cast<float>(ov_base::round_half_away(50.0 * std::min(0.6f * (l.rain + l.storm), 1.0f)) / 50.0);
  // Full wetness leaves a fifth of the night weight but none of the day weight. The caps at 1 let
  // a region's channels 12 and 13 lower these weights, not raise them.
  a.night_target = (1.0f - 0.8f * wet) * cos_n * std::min(channel(s, 13), 1.0f);
  a.day_target = (1.0f - wet) * sin_n * std::min(channel(s, 12), 1.0f);
  // The smoothing share follows from the elapsed time instead of the frame count: dt = 0.35 s
  // gives about 0.63, and dt = 0 gives 0.
  const auto k = static_cast<float>(1.0 - std::exp(-l.dt / 0.35));
  a.night = approach(a.night, a.night_target, k);
  a.day = approach(a.day, a.day_target, k);

  const auto wind = static_cast<float>(std::clamp(l.wind, 0.0, 1.0));
  const float m = channel(s, 14);
  const float t = unit(l.tree_cover);
  // Level runs from 0.025 to 0.125 times channel 14, and tone from 230 to 930, as wind goes from 0
  // to 1. The next two beds cap that channel at 1.5; this one takes it whole.
  set_emitter(client, 0, bed(0, (0.1f * wind + 0.025f) * m, 0.08f, 700.0f * wind + 230.0f, 0.08f));
  // Gusts count only as far as there are trees, while steady wind counts by its square: wind 0.5
  // without gusts gives 0.25, hence a level of 0.007 at channel 14 = 1.
  const float leaves = std::min(0.9f * t * static_cast<float>(l.gust_open) + wind * wind, 1.0f);
  set_emitter(client, 1, bed(1, (leaves * 0.02f + 0.002f) * std::min(m, 1.5f), 0.08f, 0.0f, 0.08f));
  set_emitter(client, 2, bed(2, std::min(m, 1.5f) * (0.022f * wind + 0.008f) * a.day, 0.12f, 0.0f, 0.08f));

  const double h = now + 0.3;
  // A loop, because gaps can be as short as 0.12 s and several chirps may fall inside the 0.3 s
  // look-ahead.
  while (h > a.next_chirp) {
    // The target decides whether a chirp is sent, the smoothed weight how loud it is. The timer
    // and the counter advance either way, so the schedule keeps running through the day.
    if (a.night_target >= 0.01f) {
      Sound c;
      c.cue = 118;
      c.start = a.next_chirp;
      c.pan = std::clamp(1.6f * draw(a.rng) - 0.8f, -1.0f, 1.0f);
      c.gain = a.night;
      send(client, c);
    }
    ++a.calls[0];
    a.next_chirp += 0.12 + 0.8 * draw(a.rng);
  }
  // One test per frame is enough here, since the next call lies at least 25 s after this one.
  if (h > a.next_night_call) {
    if (a.night_target >= 0.01f) {
      Sound c;
      c.cue = 120;
      c.start = a.next_night_call;
      c.pan = std::clamp(1.4f * draw(a.rng) - 0.7f, -1.0f, 1.0f);
      c.gain = a.night;
      c.reverb = 0.6f;
      send(client, c);
    }
    ++a.calls[1];
    a.next_night_call += 25.0 + 35.0 * draw(a.rng);
  }
  if (h > a.next_day_call) {
    if (a.day_target >= 0.01f) {
      // Named variables fix the order of the three draws. The place lies 8 to 32 m away on the
      // ground and 3 to 9 m above the listener.
      const double theta = 2.0 * kPi * draw(a.rng);
      const double r = 8.0 + 24.0 * draw(a.rng);
      const double up = 3.0 + 6.0 * draw(a.rng);
      Sound c;
      c.cue = 119;
      c.at = Position{l.position[0] + r * std::cos(theta), l.position[1] + up, l.position[2] + r * std::sin(theta)};
      c.start = a.next_day_call;
      c.law = {10.0f, 60.0f, 1.3f, 0};
      c.gain = a.day;
      c.reverb = 0.25f;
      send(client, c);
    }
    ++a.calls[2];
    const float u = draw(a.rng);
    const float u2 = draw(a.rng);
    // About a quarter of the gaps are short (0.4 to 1.2 s), which groups calls into bursts; the
    // rest last 1.5 to 6 s. Channel 12 divides the gap, and its floor of 0.5 prevents a division
    // by zero and at most doubles the gap.
    const double gap = u < 0.25f ? 0.4 + 0.8 * u2 : 1.5 + 4.5 * u2;
    a.next_day_call += gap / std::max(channel(s, 12), 0.5f);
  }
  // Laps are tested against now instead of the look-ahead and set no start time. The next one is
  // counted from now because the shore may have been out of range for a while.
  if (scene.shore.present && scene.shore.distance < 35.0 && now >= a.next_lap) {
    Sound c;
    c.cue = 61;
    c.at = scene.shore.position;
    send(client, c);
    ++a.calls[3];
    a.next_lap = now + 0.6 + 1.8 * draw(a.rng);
  }
  // Emitter 6 is set on frames without a river too, with level 0, a zero position and no
  // positional flag, so values from an earlier river do not linger.
  emitters::EmitterValues river = bed(4, scene.river.present ? 1.0f : 0.0f, 0.3f, 0.0f, 0.1f);
  river.law = {4.0f, 50.0f, 1.0f, 1.0f};
  river.position = scene.river.present ? scene.river.position : Position{};
  if (scene.river.present) river.flags |= emitters::kPositional;
  set_emitter(client, 6, river);
  if (scene.river.present && scene.river.distance < 30.0 && now >= a.next_gurgle) {
    Sound c;
    c.cue = 122;
    c.at = scene.river.position;
    c.law = {4.0f, 50.0f, 1.0f, 1};
    send(client, c);
    ++a.calls[4];
    a.next_gurgle = now + 0.8 + 2.5 * draw(a.rng);
  }
}

void update_region_beds(const SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                        mixer_client::MixerClient& client) {
  // One index ties three numberings together: i = 4 reads mix channel 21 and sets preset 11 on
  // emitter 11. The last, i = 8, reads channel 25, so moving mix channels means changing these
  // offsets.
  for (std::uint32_t i = 0; i < 9; ++i) {
    emitters::EmitterValues v = bed(emitters::kNoPreset, 0.0f, 0.5f, 0.0f, 0.1f);
    if (scene.has_mix) {
      const float level = s.mix[17 + i];
      v.preset = 7 + i;
      // Traces of a region below 0.01 are sent as 0, although the preset stays assigned.
      v.level = level >= 0.01f ? level : 0.0f;
      v.drive_a = static_cast<float>(std::min(l.wind * s.mix[15], 1.0));
      v.drive_b = static_cast<float>(std::min(l.gust * s.mix[15], 1.0));
    }
    set_emitter(client, 7 + i, v);
  }
}

void update_weather(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                    mixer_client::MixerClient& client) {
  AmbienceState& a = s.ambience;
  const double now = l.now;
  const float r = l.rain;
  const float t = l.tree_cover;
  // Steps of 0.001, reduced by up to 35% under trees: rain 1 with cover 0.5 gives 0.09075, rounded
  // to 0.091. Indoors the bed fades to 0.
  a.rain_level_target =
      l.indoors != 0 ? 0.0f
                     : static_cast<float>(ov_base::round_half_away(1000.0 * (0.11f * r * (1.0f - 0.35f * t))) / 1000.0);
  // Trees and fog darken the rain: 6000 in the open, 1800 under full cover, 300 with full fog as
  // well.
  a.rain_tone_target = static_cast<float>(ov_base::round_half_away(6000.0f - 4200.0f * t - 1500.0f * l.fog));
  a.rain_tone = approach(a.rain_tone, a.rain_tone_target, static_cast<float>(1.0 - std::exp(-l.dt / 0.8)));
  a.rain_level = approach(a.rain_level, a.rain_level_target, static_cast<float>(1.0 - std::exp(-l.dt / 0.6)));
  set_emitter(client, 3, bed(6, a.rain_level, 0.05f, a.rain_tone, 0.05f));

  const double h = now + 0.25;
  // A latch with two thresholds: rain must first exceed 0.25 outdoors and then fall below 0.1 to
  // start 60 to 90 s of dripping. A shower that peaks at 0.2 leaves no drips, and wavering between
  // the thresholds does not restart them.
  if (r > 0.25f && l.indoors == 0) a.was_pouring = true;
  if (r < 0.1f && a.was_pouring) {
    a.drips_until = now + 60.0 + 30.0 * draw(a.weather_rng);
    a.was_pouring = false;
  }
  if (r > 0.05f) {
    // After a dry spell the timer lies in the past; raising it to now keeps the loop from sending
    // drops for the time without rain.
    a.next_drop = std::max(a.next_drop, now);
    while (h > a.next_drop) {
      Sound c;
      c.start = a.next_drop;
      c.params[0] = a.rain_tone;
      // Indoor drops carry a random intensity and leave the gain alone, because the smoothed rain
      // level that outdoor drops use as gain sinks to 0 under a roof.
      if (l.indoors != 0) {
        c.cue = 126;
        c.intensity = 0.5f + 0.5f * draw(a.weather_rng);
        send(client, c);
        a.next_drop += (0.06 + 0.3 * draw(a.weather_rng)) / (r + 0.2);
      } else {
        c.cue = 124;
        c.gain = a.rain_level;
        send(client, c);
        // Heavier rain shortens the gap: rain 1 gives 0.025 to 0.125 s, while rain just above 0.05
        // gives about 0.12 to 0.6 s.
        a.next_drop += (0.03 + 0.12 * draw(a.weather_rng)) / (r + 0.2);
      }
      ++a.drops;
    }
  }
  if (t > 0.25f && now < a.drips_until) {
    // An overdue timer restarts at a random moment within the next second, so no missed drips are
    // made up for.
    if (now > a.next_drip) a.next_drip = now + draw(a.weather_rng);
    while (h > a.next_drip) {
      Sound c;
      c.cue = 125;
      c.start = a.next_drip;
      send(client, c);
      ++a.drips;
      a.next_drip += 0.25 + 1.4 * draw(a.weather_rng);
    }
  }

  // Sound travels at 343 m/s, so a strike at 686 m is heard after 2 s. Intensity is 1 up to 150 m,
  // 0.5 at 850 m and 0 from 1550 m. Each call sends every listed distance, so one left in the list
  // would sound again on the next frame.
  for (const double d : scene.thunder) {
    const double delay = d / 343.0;
    const auto level = static_cast<float>(1.0 - std::clamp((d - 150.0) / 1400.0, 0.0, 1.0));
    Sound c;
    c.start = now + delay;
    c.intensity = level;
    // Near strikes get cue 127 on top of cue 128, with the same start and intensity.
    if (d < 600.0) {
      c.cue = 127;
      send(client, c);
    }
    c.cue = 128;
    send(client, c);
    ++a.strikes;
  }
}

void update_layers(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                   mixer_client::MixerClient& client) {
  LayersState& st = s.layers;
  const distance::MixParams& m = s.mix;
  const double now = l.now;
  const float n = l.daylight;
  const float r = l.rain;
  const auto w = static_cast<float>(std::min(l.wind * m[15], 1.0));
  const auto g = static_cast<float>(std::min(l.gust * m[15], 1.0));
  // Reaches 0 once 1.5 times the rain plus the storm is 1 or more, which stops every layer that
  // has it as a factor.
  const float dry = 1.0f - std::min(1.5f * r + l.storm, 1.0f);
  // A bump over the middle of the daylight range: the first term works between 0.05 and 0.4, the
  // second takes it away between 0.6 and 0.95.
  const float band = smooth((n - 0.05f) / 0.35f) * (1.0f - smooth((n - 0.6f) / 0.35f));
  const auto W = [n](float a, float b) { return window(n, a, b); };
  // The position in this array is the layer number, so its order must match the cases of the
  // switch below. Each entry scales the layer's rate; layer 14 is left at 1.
  const std::array<float, 18> factors{
      0.5f * l.storm + 1.7f * g + 0.3f,
      0.8f * (1.0f - n) + 0.6f,
      2.5f * r + 0.6f,
      W(0.5f, 0.4f) * dry,
      W(0.6f, 0.3f) * dry,
      (1.0f - 0.5f * w) * W(0.5f, 0.4f) * dry,
      std::max(0.6f * W(0.2f, 0.6f), band) * dry,
      (1.0f - 0.5f * r) * W(0.3f, 0.5f),
      W(0.3f, 0.4f) * dry * (0.8f * band + 0.7f),
      std::max(W(0.2f, 0.6f), 0.35f) * dry,
      (1.0f + 0.5f * r) * (1.25f - W(0.25f, 0.45f)),
      0.7f * n + 0.5f,
      (1.0f - w) * W(0.5f, 0.4f) * dry,
      W(0.6f, 0.4f) * dry,
      1.0f,
      W(0.1f, 0.4f) * dry * (0.6f * band + 0.4f) * (1.0f - w),
      w + 1.0f,
      W(0.4f, 0.5f),
  };
  // Mix channel and events per minute at channel value 1, for layers 12 to 17. Channels 21 to 24
  // are also levels of region beds, so these layers grow and fade with their region.
  constexpr std::array<std::pair<std::size_t, float>, 6> kHigh{
      {{22, 7}, {22, 14}, {23, 16}, {23, 5}, {24, 46}, {21, 7}}};
  const Position& p = l.position;
  std::uint32_t& rng = st.rng;
  const auto u = [&rng]() { return static_cast<double>(draw(rng)); };

  // One positional event at bearing theta, horizontal distance d and height y + up.
  const auto event = [&](std::uint8_t cue, double start, double theta, double d, double up, float big_g, float reverb) {
    // The gain carries its own distance loss, half of big_g at 45 m and a third at 90 m, so d must
    // be the distance the sound is really placed at.
    Sound c;
    c.cue = cue;
    c.at = Position{p[0] + d * std::cos(theta), p[1] + up, p[2] + d * std::sin(theta)};
    c.start = start;
    c.law = {1.0f, 1.0f, 0.0f, 0};
    c.gain = big_g / (static_cast<float>(d) / 45.0f + 1.0f);
    c.reverb = reverb;
    c.echo = m[16];
    return c;
  };
  const auto simple = [&](std::uint8_t cue, double t, double d0, double d1, double up0, double up1, float big_g,
                          float reverb, bool to_water = false) {
    // d1 and up1 are spans, not upper ends: 90 and 130 mean 90 to 220 m. Separate statements keep
    // the draws in a fixed order.
    const double theta = to_water ? toward_water(p[0], p[2], scene.water_test, rng) : 2.0 * kPi * u();
    const double d = d0 + d1 * u();
    const double up = up0 + up1 * u();
    send(client, event(cue, t, theta, d, up, big_g, reverb));
  };

  for (std::size_t layer = 0; layer < 18; ++layer) {
    LayerTimer& timer = st.timers[layer];
    // Events per minute. Layers below 12 read the channel of their own number, the others go
    // through kHigh: channel 22 at 0.5 with a factor of 1 gives layer 12 a rate of 3.5.
    const float rate = layer < 12
                           ? m[layer] * factors[layer]
                           : std::max(m[kHigh[layer - 12].first], 0.0f) * kHigh[layer - 12].second * factors[layer];
    // Written as a negation so that a NaN rate also stops the layer. Clearing active makes the
    // layer draw a fresh first time when it returns.
    if (!(rate > 0.02f)) {
      timer.active = 0;
      continue;
    }
    const double mean = 60.0 / static_cast<double>(rate);
    // A timer further ahead than the longest gap means the rate rose a lot: draw it anew. The longest gap is
    // counted from the event's start, which may lie up to the look-ahead past now, so a gap drawn at its bound
    // is not mistaken for a rise (that would cut it to a fraction of the mean).
    if (timer.active == 0 || timer.next - now > 3.0 * mean + 0.3) timer.next = now + (0.08 + 0.82 * u()) * mean;
    while (timer.next < now + 0.3) {
      // A late event is moved to just after now, and the next gap is counted from that moment, so
      // a pause causes no burst.
      const double t = std::max(timer.next, now + 0.02);
      switch (layer) {
        case 0: {
          const double theta = 2.0 * kPi * u();
          const double d = 8.0 + 32.0 * u();
          Sound c = event(105, t, theta, d, 2.0 + 7.0 * u(), 1.1f, 0.35f);
          c.intensity = g + 0.3f;
          send(client, c);
          break;
        }
        case 1: {
          const double pick = u();
          if (pick < 0.45) {
            simple(129, t, 90, 130, 0, 10, 0.34f, 0.9f);
          } else if (pick < 0.75) {
            simple(130, t, 120, 140, 10, 20, 0.3f, 0.8f);
          } else {
            simple(131, t, 100, 140, 0, 0, 0.22f, 0.9f);
          }
          break;
        }
        case 2:
          simple(132, t, 2, 12, -1, 1.5, 0.5f, 0.25f);
          break;
        case 3:
          simple(133, t, 70, 100, 5, 9, 0.3f, 0.6f);
          break;
        case 4:
          simple(104, t, 30, 80, 5, 9, 0.9f, 0.5f);
          break;
        case 5: {
          const double theta = 2.0 * kPi * u();
          const double d = 10.0 + 50.0 * u();
          const double up = 35.0 + 45.0 * u();
          const auto length = static_cast<float>(5.0 + 8.0 * u());
          auto pitch = static_cast<float>(3200.0 + 1400.0 * u());
          // One song of 5 to 13 s is sent at once as pieces of at most 2 s from the same place: a
          // length of 5 gives pieces at 0, 2 and 4 lasting 2, 2 and 1. Each piece carries its
          // offset and the total length, and the pitch drifts by up to a tenth between pieces.
          for (float o = 0.0f; o < length;) {
            const float piece = std::min(length - o, 2.0f);
            Sound c = event(134, t + o, theta, d, up, 0.2f, 0.15f);
            c.params = {pitch, o, length, piece, 0, 0, 0, 0};
            send(client, c);
            pitch = std::clamp(pitch * static_cast<float>(0.9 + 0.2 * u()), 2800.0f, 5600.0f);
            o += piece;
          }
          break;
        }
        case 6:
          simple(135, t, 80, 140, 5, 25, 0.34f, 0.6f);
          break;
        case 7:
          simple(136, t, 50, 150, 8, 52, 0.3f, 0.45f);
          break;
        case 8: {
          const double heading = 2.0 * kPi * u();
          const int count = 2 + std::min(static_cast<int>(4.0 * u()), 3);
          for (int k = 0; k < count; ++k) {
            const double theta = heading - 0.5 + u();
            const double d = 15.0 + 45.0 * u();
            const double up = 15.0 + 30.0 * u();
            const double start = t + 1.3 * u();
            const double length = 0.45 + 0.65 * u();
            // v is the way covered during the sound, 20 to 45 m to either side, so dividing by
            // length gives a speed: 30 m in 0.75 s is 40 m/s. The motion is at right angles to
            // heading, around which the whole group is placed.
            double v = 20.0 + 25.0 * u();
            if (u() < 0.5) v = -v;
            Sound c = event(137, start, theta, d, up, 0.085f, 0.3f);
            c.params[0] = static_cast<float>(length);
            c.velocity = {static_cast<float>(v * -std::sin(heading) / length), 0.0f,
                          static_cast<float>(v * std::cos(heading) / length)};
            send(client, c);
          }
          break;
        }
        case 9: {
          // The second draw happens only when daylight is below 0.5, so by day the near cue is
          // certain and one draw fewer is used.
          const bool far = n < 0.5f && u() < 0.5;
          if (far) {
            simple(138, t, 150, 250, 0, 0, 0.5f, 1.0f, true);
          } else {
            simple(139, t, 25, 85, 0, 6, 0.26f, 0.4f, true);
          }
          break;
        }
        case 10: {
          const int count = 1 + std::min(static_cast<int>(4.0 * u()), 3);
          const double base = toward_water(p[0], p[2], scene.water_test, rng);
          for (int k = 0; k < count; ++k) {
            const double theta = base - 0.7 + 1.4 * u();
            const double d = 5.0 + 30.0 * u();
            // Each start is k times a fresh gap of 0.15 to 0.7 s, so the first falls on t and
            // later ones may come out of order.
            const double start = t + static_cast<double>(k) * (0.15 + 0.55 * u());
            Sound c = event(140, start, theta, d, -0.5, 0.55f, 0.15f);
            c.params[0] = static_cast<float>(1 + std::min(static_cast<int>(3.0 * u()), 2));
            c.pitch = static_cast<float>(0.7 + 0.65 * u());
            send(client, c);
          }
          break;
        }
        case 11:
          if (u() >= 0.3) {
            simple(141, t, 80, 340, -3, 0, 0.75f, 0.8f);
          } else {
            simple(142, t, 150, 350, -5, 0, 0.9f, 0.7f);
          }
          break;
        case 12: {
          const double theta = 2.0 * kPi * u();
          const double d = 1.5 + 4.5 * u();
          const double up = -0.8 + 1.1 * u();
          const double length = 1.4 + 2.0 * u();
          // The sound starts v before its place on the x axis and moves at 2 v / length, so it
          // passes the place halfway and ends v beyond it: v = 6 over 2 s moves at 6 m/s.
          double v = 4.0 + 5.0 * u();
          if (u() < 0.5) v = -v;
          Sound c = event(143, t, theta, d, up, 0.06f, 0.05f);
          (*c.at)[0] -= v;
          c.params[0] = static_cast<float>(length);
          c.velocity = {static_cast<float>(2.0 * v / length), 0.0f, 0.0f};
          send(client, c);
          break;
        }
        case 13:
          simple(144, t, 2, 14, -1, 0, 0.11f, 0.02f);
          break;
        case 14:
          simple(145, t, 2, 16, -1, 0, 0.42f, 0.12f, true);
          break;
        case 15:
          simple(146, t, 0.3, 0.9, -0.2, 0.5, 0.022f, 0.0f);
          break;
        case 16:
          simple(61, t, 4, 18, -1.2, 0, 0.55f, 0.05f, true);
          break;
        default:
          simple(147, t, 3, 17, -1.5, 0, 0.3f, 0.3f);
          break;
      }
      ++timer.events;
      // Exponential gaps make events fall irregularly around the mean: u = 0.5 gives 0.69, or 6.9
      // s at a mean of 10 s. The clamp also catches the infinite value at u = 1, and its upper
      // bound of 3 must agree with the test for distant timers above the loop.
      const double e = std::clamp(-std::log(1.0 - u()), 0.33, 3.0);
      timer.next = t + e * mean;
    }
    timer.active = 1;
  }
}

}  // namespace ov_audio::scape::ambience
