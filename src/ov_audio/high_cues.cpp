/*
 * Turns a cue number from 113 to 147 into partials, noise bursts or bank takes placed from time t,
 * and returns a length in seconds measured from t. synth_cue_high picks the recipe: short ones
 * stand in its switch, longer ones in the helpers above it. A recipe draws pitches, gains and
 * lengths from the shared SynthCtx, writes envelopes as timed points on a Partial and hands it
 * over through push, or leaves that work to builders and instruments. Deterministic mode replaces
 * the random counts and choices of form with fixed ones. Some cues also set voice_lowpass on the
 * context, not on a single partial.
 */
#include "ov_audio/high_cues.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/builders.hpp"
#include "ov_audio/dsp.hpp"
#include "ov_audio/instruments.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::high_cues {
namespace {

using dsp::Shape;
using partial::Partial;

constexpr std::uint8_t kWhite = 0;
constexpr std::uint8_t kBrown = 2;
constexpr std::uint8_t kSine = 3;
constexpr std::uint8_t kSaw = 4;
// Filter codes. 0 stands for no filter, and source() then leaves the cutoff curve empty.
constexpr std::uint8_t kLowPass = 1;
constexpr std::uint8_t kHighPass = 2;
constexpr std::uint8_t kBandPass = 3;

float range(synth::SynthCtx& ctx, float lo, float hi) { return ctx.range(lo, hi); }

// a + floor(k u), `fixed` in deterministic mode.
int count(synth::SynthCtx& ctx, int a, float k, int fixed) {
  // With a = 2, k = 4 and a draw of 0.6 this is 2 + floor(2.4) = 4; draws from 0 up to but not
  // including 1 give 2 to 5. Deterministic mode takes no draw here.
  return ctx.deterministic ? fixed : a + static_cast<int>(std::floor(k * ctx.uniform()));
}

// A draw below `p` (false in deterministic mode, which takes the plainer form).
bool chance(synth::SynthCtx& ctx, float p) { return !ctx.deterministic && ctx.uniform() < p; }

// A value clamped to [0, 1], NaN as 0.
float unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// Starts a partial that still lacks its envelopes. A filtered one gets a single cutoff point at
// `t`, so callers pass the partial's own start there; without a filter both `cutoff` and `t` are
// ignored.
Partial source(std::uint8_t kind, std::uint8_t filter = 0, float cutoff = 0.0f, float resonance = 1.0f, float t = 0.0f) {
  Partial p;
  p.source = kind;
  p.filter_mode = filter;
  p.resonance = resonance;
  if (filter != 0) p.cutoff.push(t, cutoff);
  return p;
}

// Has to come after the last amp point, because the partial's end is read from that envelope; a
// point added later would not reach the synth. A start that is negative or NaN gets an end of 0
// instead.
void push(synth::SynthCtx& ctx, Partial& p, float t) {
  p.start = t;
  p.end = t >= 0.0f ? p.amp.last_time() : 0.0f;
  synth::push_partial(ctx, p);
}

// The burst lasts attack plus decay, and callers that return its length add the two themselves:
// 0.001 + 0.05 gives the 0.051 of cue 125.
void noise_ad(synth::SynthCtx& ctx, float t, std::uint8_t kind, std::uint8_t filter, float cutoff, float q, float a,
              float d, float g) {
  builders::NoiseSpec spec;
  spec.source = kind;
  spec.filter = filter;
  spec.cutoff = cutoff;
  spec.resonance = q;
  spec.attack = a;
  spec.decay = d;
  spec.gain = g;
  builders::noise_burst(ctx, t, spec);
}

// `kind` is handed on as a plain number. The calls here use 0 and 1, not the source codes kSine
// and kSaw.
void glide(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g, std::uint8_t kind, float attack,
           builders::Vibrato vibrato = {}) {
  builders::glide_tone(ctx, t, f0, f1, len, g, kind, attack, vibrato);
}

// Sings one of three forms by a single draw: below 0.45 a few short sweeps, below 0.75 a trill,
// otherwise two slow notes. Deterministic mode takes a trill of ten notes.
float songbird_phrase(synth::SynthCtx& ctx, float t) {
  const float f = range(ctx, 2200.0f, 4800.0f);
  const float a = range(ctx, 0.04f, 0.09f);
  // Alternates between f and 1.12 f, swelling from 0.6 of the gain at both ends to about full in
  // the middle. It divides by n - 1, so n must be at least 2; the calls pass 6 to 14. Ten notes at
  // 0.038 s return 9 * 0.038 + 0.8 * 0.038 = 0.372 s.
  const auto trill = [&](int n, float d) {
    for (int i = 0; i < n; ++i) {
      const float fi = i % 2 == 1 ? 1.12f * f : f;
      const float swell = 0.6f + 0.4f * std::sin(std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n - 1));
      builders::sweep_tone(ctx, t + static_cast<float>(i) * d, fi, 1.03f * fi, 0.8f * d, swell * a);
    }
    return static_cast<float>(n - 1) * d + 0.8f * d;
  };
  if (ctx.deterministic) return trill(10, 0.038f);
  const float pick = ctx.uniform();
  if (pick < 0.45f) {
    const int n = count(ctx, 2, 4.0f, 3);
    // Drawn once for the phrase, so its notes all sweep the same way, up or down with even odds.
    const float ratio = ctx.uniform() >= 0.5f ? range(ctx, 1.15f, 1.35f) : range(ctx, 0.70f, 0.85f);
    float s = t;
    float end = t;
    for (int i = 0; i < n; ++i) {
      const float g = f * range(ctx, 0.94f, 1.06f);
      const float len = range(ctx, 0.05f, 0.10f);
      builders::sweep_tone(ctx, s, g, g * ratio, len, a);
      // Kept apart from `s`, which also takes in the pause, so the returned length stops with the
      // last note.
      end = s + len;
      s += len + 0.05f + range(ctx, 0.0f, 0.08f);
    }
    return end - t;
  }
  if (pick < 0.75f) {
    const int n = count(ctx, 6, 9.0f, 10);
    return trill(n, range(ctx, 0.032f, 0.044f));
  }
  builders::sweep_tone(ctx, t, 0.8f * f, 0.816f * f, 0.22f, 0.8f * a);
  builders::sweep_tone(ctx, t + 0.3f, 0.84f * f, 0.624f * f, 0.32f, 0.8f * a);
  // The second note starts at 0.3 s and lasts 0.32 s.
  return 0.62f;
}

float owl(synth::SynthCtx& ctx, float t) {
  struct Hoot {
    float at;
    float f0;
    float f1;
    float release;
  };
  // `release` counts from the hoot's own start. The two short hoots are silent at 0.26 s, before
  // their 0.3 s glide is over, so they end near 325 Hz and not at 320.
  constexpr Hoot kHoots[3] = {{0.0f, 380.0f, 335.0f, 0.42f}, {0.55f, 360.0f, 320.0f, 0.26f}, {0.85f, 360.0f, 320.0f, 0.26f}};
  for (const Hoot& hoot : kHoots) {
    const float s = t + hoot.at;
    Partial p = source(kSine, kLowPass, 1100.0f, 1.0f, s);
    p.fm_rate = 6.0f;
    p.fm_depth.push(s, 5.0f);
    p.pitch.push(s, hoot.f0);
    p.pitch.push(s + 0.3f, hoot.f1, Shape::Linear);
    p.amp.push(s, 0.0f);
    p.amp.push(s + 0.06f, 0.05f, Shape::Linear);
    p.amp.push(s + hoot.release, 0.0f, Shape::Linear);
    push(ctx, p, s);
  }
  return 0.85f + 0.26f;
}

float fire_crackle(synth::SynthCtx& ctx, float t) {
  const bool big = chance(ctx, 0.12f);
  // Bank row 1 is preferred; without it a band-pass noise burst takes its place, 30 ms long for a
  // big crackle and 12 ms otherwise.
  if (ctx.bank != nullptr && ctx.bank->get(1) != nullptr) {
    const float rate = range(ctx, 0.9f, 1.1f);
    // Read before take_slice so that it indexes the request this call adds; read afterwards, it
    // would point past it.
    const std::uint64_t before = ctx.take_count;
    if (!instruments::take_slice(ctx, big ? 0.75f : 0.0f, big ? 1.0f : 0.75f, t, rate)) return 0.05f;
    const synth::TakeRequest& take = ctx.takes[before];
    const bank::SoundBank* row = ctx.bank->get(1);
    // Sample count over the speed it is played at: 4410 samples in a row of rate 44100, played at
    // 1.1, last 0.091 s. The index is held to the row's last take.
    return static_cast<float>(row->takes[std::min<std::size_t>(take.take, row->takes.size() - 1)].len) / (rate * row->rate);
  }
  const float cutoff = range(ctx, 1200.0f, 4700.0f);
  const float q = range(ctx, 2.0f, 6.0f);
  const float gain = big ? range(ctx, 0.5f, 0.8f) : range(ctx, 0.08f, 0.28f);
  const float len = big ? 0.03f : 0.012f;
  builders::bp_noise(ctx, t, cutoff, q, gain, len);
  return len;
}

float songbird_song(synth::SynthCtx& ctx, float t) {
  const auto& p = ctx.p;
  float base = p[2] > 0.0f ? p[2] : 3900.0f;
  const float period = p[4] > 0.0f ? p[4] : 9.0f;
  const float phase = p[3] > 0.0f ? p[3] : 0.0f;
  // Without p[5] the song runs for the rest of the period: a period of 9 and a phase of 2 give 7
  // s. The end is tested only after an element, so even an end at or before t lets one sound if it
  // fits.
  const float end = t + (p[5] > 0.0f ? p[5] : period - phase);
  float h = t;
  for (;;) {
    // Every element may add up to 18 partials; one that might not fit is not begun.
    if (ctx.partials_used + 18 > ctx.partials.size()) break;
    // Loudness over the period: 0.5 at its start, 1 halfway through and 0.5 again at its end.
    const float e = 0.5f + 0.5f * std::sin(std::numbers::pi_v<float> * (phase + h - t) / period);
    // The fixed 0.5 lands in the middle branch, so deterministic songs are made of single glides.
    const float r = ctx.deterministic ? 0.5f : ctx.uniform();
    if (r < 0.4f) {
      // At most 6 + 12 = 18 notes with one partial each, which is the room checked at the head of
      // the loop. Raising this count means raising that reserve too.
      const int m = count(ctx, 6, 13.0f, 12);
      const float b2 = base * range(ctx, 1.08f, 1.30f);
      const float note = 1.0f / range(ctx, 22.0f, 38.0f);
      const float l = 0.85f * note;
      for (int k = 0; k < m; ++k) {
        const float fk = k % 2 == 0 ? base : b2;
        const float w = range(ctx, 0.7f, 1.0f);
        Partial part = source(kSine);
        part.pitch.push(h, fk);
        // The floor of 20 keeps the target of the exponential above zero even when p[2] sets a
        // tiny base.
        part.pitch.push(h + l, std::max(1.05f * fk, 20.0f), Shape::Exponential);
        part.amp.push(h, 0.0f);
        // The attack may take at most 40 % of the note, so it ends before the hold point at 60 %.
        // At these rates the 4 ms apply: the shortest l is 0.85 / 38 = 22 ms, and 40 % of that is
        // 9 ms.
        part.amp.push(h + std::min(0.4f * l, 0.004f), w * e, Shape::Linear);
        // Repeats the peak value, so the note holds its level up to here and the linear fall
        // starts at 60 %, not right after the attack.
        part.amp.push(h + 0.6f * l, w * e, Shape::Step);
        part.amp.push(h + l, 0.0f, Shape::Linear);
        push(ctx, part, h);
        h += note;
      }
    } else if (r < 0.7f) {
      const float f0 = base * range(ctx, 0.8f, 1.3f);
      const float f1 = base * range(ctx, 0.8f, 1.3f);
      const float len = range(ctx, 0.07f, 0.20f);
      glide(ctx, h, f0, f1, len, e, 0, 0.008f);
      h += len;
    } else {
      const int m = count(ctx, 3, 4.0f, 4);
      const float f = 1.1f * base;
      const float note = 1.0f / range(ctx, 9.0f, 14.0f);
      const float len = 0.7f * note;
      for (int k = 0; k < m; ++k) {
        Partial part = source(kSine);
        part.pitch.push(h, f);
        part.pitch.push(h + len, std::max(f * range(ctx, 0.72f, 0.90f), 20.0f), Shape::Exponential);
        part.amp.push(h, 0.0f);
        part.amp.push(h + std::min(0.4f * len, 0.005f), e, Shape::Linear);
        part.amp.push(h + 0.6f * len, e, Shape::Step);
        part.amp.push(h + len, 0.0f, Shape::Linear);
        push(ctx, part, h);
        h += note;
      }
    }
    const float gap = range(ctx, 0.02f, 0.13f);
    const float drift = range(ctx, 0.93f, 1.08f);
    // The base wanders by a factor of 0.93 to 1.08 after each element, and the clamp stops the
    // steps from piling up. A base from p[2] is not clamped before the first element.
    base = ov_base::clamp(base * drift, 2800.0f, 5600.0f);
    // Leaving before the gap is added keeps a trailing pause out of the returned length.
    if (!(h + gap < end)) break;
    h += gap;
  }
  // The floor covers a song that found no room for even its first element, where h is still t.
  return std::max(h - t, 0.01f);
}

float rising_song(synth::SynthCtx& ctx, float t) {
  ctx.voice_lowpass = 3200.0f;
  const float c = range(ctx, 0.9f, 1.12f);
  const int n = count(ctx, 3, 4.0f, 5);
  float s = t;
  float end = t;
  float gap = range(ctx, 0.55f, 0.70f);
  for (int j = 0; j < n; ++j) {
    const float len = std::max(0.44f - 0.04f * static_cast<float>(j), 0.2f);
    glide(ctx, s, 1250.0f * c, 2020.0f * c, len, 0.5f, 0, 0.05f);
    end = s + len;
    s += gap;
    // The gaps run from start to start and shrink by 10 to 22 % each time, while the whistles
    // shorten by 0.04 s, so the song speeds up.
    gap *= range(ctx, 0.78f, 0.90f);
  }
  int tail = 12;
  // Three songs in ten have no tail; the others get 8 to 15 notes.
  if (!ctx.deterministic) tail = ctx.uniform() >= 0.7f ? 0 : 8 + static_cast<int>(std::floor(8.0f * ctx.uniform()));
  for (int m = 0; m < tail; ++m) {
    const float g = m % 2 == 0 ? 1900.0f : 2150.0f;
    // Fades without reaching zero: of 12 notes the first has 0.45 and the last (1 - 11 / 16.8) *
    // 0.45 = 0.16. With no tail the loop does not run, so nothing is divided by 0.
    const float level = (1.0f - static_cast<float>(m) / (1.4f * static_cast<float>(tail))) * 0.45f;
    glide(ctx, s, g * c, 1.04f * g * c, 0.09f, level, 0, 0.01f);
    end = s + 0.09f;
    s += 0.11f;
  }
  return end - t;
}

float birds_or_rattles(synth::SynthCtx& ctx, float t) {
  const float wanted = ov_base::round_half_away(ctx.p[2]);
  // One to three calls: 2.5 rounds to 3, 7 is held to 3, and anything that rounds to 1 or less, or
  // is NaN, gives 1.
  const int c = wanted > 1.0f ? static_cast<int>(std::min(wanted, 3.0f)) : 1;
  float s = t;
  float end = t;
  if (ctx.bank != nullptr && ctx.bank->get(19) != nullptr) {
    for (int i = 0; i < c; ++i) {
      const float gain = 0.3f * range(ctx, 0.85f, 1.15f);
      const float rate = ctx.p[1] * range(ctx, 0.8f, 1.2f);
      const float start = s + range(ctx, 0.0f, 0.3f);
      const bank::TakeResult take = bank::add_take(ctx, 19, 7, 1, start, gain, rate);
      // A refused take adds no length: the next one starts only the gap later.
      s = take.added ? start + take.length : start;
      end = std::max(end, s);
    }
    // If takes are refused and their gaps come out as zero, `end` is still t; the floor keeps the
    // length above zero.
    return std::max(end - t, 0.01f);
  }
  for (int i = 0; i < c; ++i) {
    const float len = instruments::rattle(ctx, s, ctx.p[1]);
    end = s + len;
    s = end + range(ctx, 0.12f, 0.50f);
  }
  return end - t;
}

float crash(synth::SynthCtx& ctx, float t) {
  const float a = range(ctx, 0.4f, 1.0f);
  const float d = range(ctx, 0.015f, 0.03f);
  builders::hp_click(ctx, t, 0.55f * a, 1700.0f, d);
  noise_ad(ctx, t, kWhite, kBandPass, range(ctx, 700.0f, 1100.0f), 2.0f, 0.001f, 0.05f, 0.5f * a);
  const float f0 = range(ctx, 70.0f, 95.0f);
  const float len = range(ctx, 0.5f, 0.95f);
  builders::thump(ctx, t + 0.01f, f0, 34.0f, len, 0.6f * a);
  // Counted from t, unlike `s` below, which is an absolute time; hence the `- t` where the two are
  // compared.
  float end = 0.013f + len;
  const int n = count(ctx, 3, 8.0f, 7);
  float s = t;
  for (int k = 0; k < n; ++k) {
    const float kf = static_cast<float>(k);
    // The pieces land further and further apart: 20 to 160 ms before the first, 2.5 times that
    // before the sixth.
    s += (1.0f + 0.3f * kf) * range(ctx, 0.02f, 0.16f);
    Partial p = source(kWhite, kBandPass, range(ctx, 1400.0f, 4200.0f), 3.0f, s);
    const float decay = range(ctx, 0.008f, 0.020f);
    p.amp.push(s, 0.0001f);
    // Dividing by n + 2 keeps the last piece audible: of seven, the first has 0.25 a and the last
    // a third of that.
    p.amp.push(s + 0.001f, (1.0f - kf / static_cast<float>(n + 2)) * 0.25f * a, Shape::Linear);
    // An exponential cannot run to or from zero, so this envelope starts and ends at 0.0001.
    p.amp.push(s + 0.001f + decay, 0.0001f, Shape::Exponential);
    push(ctx, p, s);
    end = std::max(end, s + 0.001f + decay - t);
  }
  return end;
}

float cicada(synth::SynthCtx& ctx, float t) {
  const float f = range(ctx, 6200.0f, 9000.0f);
  const float r = range(ctx, 55.0f, 90.0f);
  const int n = count(ctx, 1, 3.0f, 2);
  float s = t;
  float end = t;
  for (int i = 0; i < n; ++i) {
    // Cut down to whole cycles of the modulation, at least one: 60 Hz for a drawn 0.33 s is
    // floor(19.8) = 19 cycles, or 0.317 s.
    const float b = std::max(std::floor(r * range(ctx, 0.25f, 0.90f)), 1.0f) / r;
    Partial p = source(kWhite, kBandPass, f, 7.0f, s);
    // Five cycles in and four out, each held to 40 % of the burst, so at least a fifth is left at
    // full level and the points stay in time order.
    const float attack = std::min(5.0f / r, 0.4f * b);
    const float release = std::min(4.0f / r, 0.4f * b);
    p.amp.push(s, 0.0f);
    p.amp.push(s + attack, 0.051f, Shape::Linear);
    p.amp.push(s + b - release, 0.051f, Shape::Step);
    p.amp.push(s + b, 0.0f, Shape::Linear);
    p.lfo_rate = r;
    p.lfo_depth = 1.0f;
    p.lfo_multiply = 1;
    push(ctx, p, s);
    end = s + b;
    s = end + range(ctx, 0.25f, 0.80f);
  }
  return end - t;
}

// n chirps from t, each at 'from..to' Hz with gain and length drawn, the start advancing by 'gap'.
float chirps(synth::SynthCtx& ctx, float t, int n, float from, float to, float g0, float g1, float l0, float l1,
             float gap0, float gap1) {
  float s = t;
  float end = t;
  for (int i = 0; i < n; ++i) {
    const float f = range(ctx, from, to);
    const float g = range(ctx, g0, g1);
    const float len = range(ctx, l0, l1);
    builders::chirp(ctx, s, f, g, len);
    // The gap can be shorter than a chirp, so an earlier long one may outlast a later short one;
    // the maximum keeps it in the length.
    end = std::max(end, s + len);
    s += range(ctx, gap0, gap1);
  }
  return end - t;
}

}  // namespace

// The gain a low-pass at `cutoff` leaves at `freq`, so a sound centred on one frequency can be
// muffled by scaling its level. A cutoff of 0 or less, of 20000 or more, or NaN means no muffling
// and gives 1.
float muffle(float cutoff, float freq) {
  if (!(cutoff > 0.0f && cutoff < 20000.0f)) return 1.0f;
  // The cutoff as a fraction of 24 kHz, half the rate passed below: 6000 Hz gives 0.25.
  const float c = std::min(cutoff / 24000.0f, 1.0f);
  if (c >= 0.999f) return 1.0f;
  return dsp::magnitude(dsp::lowpass(c, 1.0592537f), freq, 48000.0f);
}

// `t` is the absolute start, and the result is counted from it. Most recipes work out the length
// from the same numbers as their envelopes, so a changed envelope needs its return value changed
// as well.
float synth_cue_high(std::uint8_t cue, synth::SynthCtx& ctx, float t) {
  const auto& p = ctx.p;
  switch (cue) {
    case 113:
      // p[1] scales the pitch: 1.5 gives 660 Hz. The return value repeats the length passed here.
      builders::fm_tone(ctx, t, 440.0f * p[1], 4.0f, 0.035f, 3.5f, 0.8f);
      return 4.0f;
    case 114:
      builders::fm_tone(ctx, t, 440.0f * p[1], 2.8f, 0.022f, 2.0f, 0.4f);
      return 2.8f;
    case 115:
      builders::fm_tone(ctx, t, 440.0f * p[1], 0.9f, 0.03f, 1.0f, 1.1f);
      return 0.9f;
    case 116:
      builders::thump(ctx, t, 68.0f, 40.0f, 0.4f, 0.7f * p[0]);
      noise_ad(ctx, t, kBrown, kLowPass, 260.0f, 1.0f, 0.002f, 0.18f, 0.35f * p[0]);
      return 0.4f;
    case 117:
      builders::thump(ctx, t, 115.0f, 78.0f, 0.25f, 0.45f * p[0]);
      return 0.25f;
    case 118: {
      const float f = range(ctx, 4300.0f, 4900.0f);
      const float a = range(ctx, 0.012f, 0.037f);
      for (int i = 0; i < 3; ++i) {
        const float s = t + 0.045f * static_cast<float>(i);
        Partial part = source(kSine);
        part.pitch.push(s, f);
        part.amp.push(s, 0.0f);
        part.amp.push(s + 0.006f, a, Shape::Linear);
        part.amp.push(s + 0.024f, 0.0f, Shape::Linear);
        push(ctx, part, s);
      }
      // The third pulse starts at 2 * 0.045 s and lasts 0.024 s.
      return 0.09f + 0.024f;
    }
    case 119:
      return songbird_phrase(ctx, t);
    case 120:
      return owl(ctx, t);
    case 121:
      return fire_crackle(ctx, t);
    case 122: {
      float end = t;
      for (int i = 0; i < 3; ++i) {
        // Each start is drawn from t and not from the chirp before, so the three may overlap or
        // come in any order; hence the maximum below.
        const float s = t + 0.05f + range(ctx, 0.0f, 0.3f);
        builders::chirp(ctx, s, range(ctx, 350.0f, 950.0f), 0.08f, 0.06f);
        end = std::max(end, s + 0.06f);
      }
      return end - t;
    }
    case 123: {
      const float f = range(ctx, 450.0f, 1750.0f);
      const float g = range(ctx, 0.03f, 0.08f);
      const float len = range(ctx, 0.025f, 0.07f);
      builders::chirp(ctx, t, f, g, len);
      return len;
    }
    case 124: {
      const float f = range(ctx, 1800.0f, 4400.0f);
      noise_ad(ctx, t, kWhite, kBandPass, f, 3.0f, 0.001f, 0.012f, range(ctx, 0.03f, 0.08f) * muffle(p[2], f));
      return 0.013f;
    }
    case 125: {
      const float f = range(ctx, 900.0f, 1800.0f);
      noise_ad(ctx, t, kWhite, kBandPass, f, 9.0f, 0.001f, 0.05f, range(ctx, 0.05f, 0.09f));
      return 0.051f;
    }
    case 126: {
      const float f = range(ctx, 700.0f, 1600.0f);
      noise_ad(ctx, t, kWhite, kBandPass, f, 2.0f, 0.001f, 0.015f, 0.0225f * p[0] * muffle(p[2], f));
      const float g = range(ctx, 650.0f, 1150.0f);
      Partial part = source(kSine);
      part.pitch.push(t, g);
      part.pitch.push(t + 0.03f, 0.4f * g, Shape::Exponential);
      part.amp.push(t, 0.0f);
      // Tone and noise are muffled each at its own frequency, so a low p[2] also shifts the
      // balance between them.
      part.amp.push(t + 0.002f, 0.027f * p[0] * muffle(p[2], g), Shape::Linear);
      part.amp.push(t + 0.045f, 0.0005f, Shape::Exponential);
      push(ctx, part, t);
      return 0.045f;
    }
    case 127: {
      Partial part = source(kWhite, kHighPass, 900.0f, 0.6f, t);
      part.amp.push(t, 0.0f);
      part.amp.push(t + 0.01f, 0.5f * unit(p[0]), Shape::Linear);
      part.amp.push(t + 0.6f, 0.001f, Shape::Exponential);
      push(ctx, part, t);
      return 0.6f;
    }
    case 128: {
      // From 1 to 0 the rumble gets longer, darker, softer and slower to rise: length 2.5 to 6.5
      // s, cutoff 420 to 160 Hz, peak 0.55 to 0.19, reached after 0.25 to 1.05 s.
      const float b = unit(p[0]);
      const float x = 1.0f - b;
      const float g = 0.35f + 0.65f * b;
      const float len = 2.5f + 4.0f * x;
      Partial part = source(kBrown, kLowPass, 160.0f + 260.0f * b, 0.7f, t);
      part.amp.push(t, 0.0f);
      part.amp.push(t + 0.25f + 0.8f * x, 0.55f * g, Shape::Linear);
      // A dip at 45 % of the length, followed by a weaker second swell at 60 %.
      part.amp.push(t + 0.45f * len, 0.25f * g, Shape::Linear);
      part.amp.push(t + 0.6f * len, 0.4f * g, Shape::Linear);
      part.amp.push(t + len, 0.001f, Shape::Exponential);
      push(ctx, part, t);
      return len;
    }
    case 129: {
      ctx.voice_lowpass = 750.0f;
      const float c = range(ctx, 270.0f, 360.0f);
      const int n = chance(ctx, 0.4f) ? 2 : 1;
      float end = 0.0f;
      for (int k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        // The second call starts at least 1.9 s after the first, which lasts at most 1.9 s, so the
        // two do not overlap.
        const float offset = k == 0 ? 0.0f : kf * range(ctx, 1.9f, 2.6f);
        const float to = c * range(ctx, 0.84f, 0.90f);
        const float len = range(ctx, 1.1f, 1.9f);
        const builders::Vibrato vibrato{1, range(ctx, 4.0f, 6.0f), 4.0f};
        glide(ctx, t + offset, (1.0f - 0.07f * kf) * c, to, len, 0.5f, 0, 0.3f, vibrato);
        end = std::max(end, offset + len);
      }
      return end;
    }
    case 130:
      ctx.voice_lowpass = 1300.0f;
      return instruments::croak(ctx, t);
    case 131: {
      ctx.voice_lowpass = 1100.0f;
      const float c = range(ctx, 460.0f, 620.0f);
      const int n = count(ctx, 2, 2.0f, 3);
      float s = t;
      float end = t;
      for (int i = 0; i < n; ++i) {
        const float f = ctx.deterministic ? c : c * range(ctx, 0.97f, 1.03f);
        const float len = range(ctx, 0.25f, 0.40f);
        glide(ctx, s, f, 0.7f * c, len, 0.5f, 0, 0.03f);
        end = s + len;
        s += range(ctx, 0.55f, 0.90f);
      }
      return end - t;
    }
    case 132: {
      const int n = chance(ctx, 0.3f) ? 2 : 1;
      float end = t;
      for (int k = 0; k < n; ++k) {
        const float s = k == 0 ? t : t + static_cast<float>(k) * range(ctx, 0.12f, 0.30f);
        const float f = range(ctx, 850.0f, 2100.0f);
        const float g = range(ctx, 0.1f, 0.22f);
        const float len = range(ctx, 0.02f, 0.045f);
        builders::chirp(ctx, s, f, g, len);
        const float cutoff = range(ctx, 2800.0f, 5200.0f);
        noise_ad(ctx, s, kWhite, kBandPass, cutoff, 3.0f, 0.001f, 0.008f, range(ctx, 0.03f, 0.08f));
        end = std::max({end, s + len, s + 0.009f});
      }
      return end - t;
    }
    case 133: {
      ctx.voice_lowpass = 2200.0f;
      const float f1 = range(ctx, 630.0f, 705.0f);
      const float f2 = f1 * range(ctx, 0.79f, 0.85f);
      const float d = range(ctx, 1.05f, 1.25f);
      const int n = count(ctx, 2, 6.0f, 5);
      float end = 0.0f;
      for (int k = 0; k < n; ++k) {
        const float spread = ctx.deterministic ? 1.0f : range(ctx, 0.97f, 1.03f);
        // The spread scales the whole offset, so it grows with k: at d = 1.2 the fifth call moves
        // by up to 0.14 s around 4.8 s.
        const float s = t + static_cast<float>(k) * d * spread;
        glide(ctx, s, f1, 0.985f * f1, 0.17f, 0.5f, 0, 0.03f);
        // The octave above each note, at 0.07 against 0.5, gliding by the same ratio so that it
        // stays in tune with it.
        glide(ctx, s, 2.0f * f1, 1.97f * f1, 0.17f, 0.07f, 0, 0.03f);
        glide(ctx, s + 0.33f, f2, 0.985f * f2, 0.26f, 0.5f, 0, 0.03f);
        glide(ctx, s + 0.33f, 2.0f * f2, 1.97f * f2, 0.26f, 0.07f, 0, 0.03f);
        // The second note starts 0.33 s into the call and lasts 0.26 s.
        end = s + 0.59f - t;
      }
      return end;
    }
    case 134:
      return songbird_song(ctx, t);
    case 135:
      return rising_song(ctx, t);
    case 136:
      ctx.voice_lowpass = 2600.0f;
      return instruments::croak(ctx, t);
    case 137: {
      const float d = p[2] > 0.0f ? p[2] : 0.78f;
      const float f = range(ctx, 4700.0f, 6600.0f);
      const float ratio = range(ctx, 0.88f, 0.96f);
      const float rate = range(ctx, 28.0f, 42.0f);
      const float depth = range(ctx, 250.0f, 450.0f);
      Partial part = source(kSine);
      part.pitch.push(t, f);
      part.pitch.push(t + d, f * ratio, Shape::Linear);
      part.fm_rate = rate;
      part.fm_depth.push(t, depth);
      // The same rate as the frequency modulation, so pitch and loudness waver at one speed.
      part.lfo_rate = rate;
      part.lfo_depth = 0.6666666f;
      part.lfo_multiply = 1;
      part.amp.push(t, 0.0f);
      part.amp.push(t + 0.3f * d, 0.6f, Shape::Linear);
      part.amp.push(t + d, 0.0f, Shape::Linear);
      push(ctx, part, t);
      return d;
    }
    case 138: {
      ctx.voice_lowpass = 1500.0f;
      const float d = range(ctx, 1.7f, 2.6f);
      const float f = range(ctx, 520.0f, 620.0f);
      const float peak = f * range(ctx, 1.4f, 1.55f);
      Partial part = source(kSine);
      part.pitch.push(t, f);
      part.pitch.push(t + 0.35f * d, peak, Shape::Linear);
      // The peak is drawn between 1.4 and 1.55 f, but this step sets 1.48 f, so the fall to 1.05 f
      // covers the same ratio each time.
      part.pitch.push(t + 0.6f * d, 1.48f * f, Shape::Step);
      part.pitch.push(t + d, 1.05f * f, Shape::Linear);
      part.amp.push(t, 0.0f);
      part.amp.push(t + 0.3f * d, 0.5f, Shape::Linear);
      part.amp.push(t + 0.7f * d, 0.4f, Shape::Linear);
      part.amp.push(t + d, 0.0f, Shape::Linear);
      push(ctx, part, t);
      return d;
    }
    case 139: {
      ctx.voice_lowpass = 5000.0f;
      float f = range(ctx, 2600.0f, 3500.0f);
      const float spacing = range(ctx, 0.12f, 0.17f);
      const int n = count(ctx, 3, 5.0f, 5);
      for (int l = 0; l < n; ++l) {
        glide(ctx, t + static_cast<float>(l) * spacing, 1.06f * f, 0.92f * f, 0.08f, l == 0 ? 0.5f : 0.4f, 0, 0.008f);
        // Each note lies 0.5 to 4 % below the one before, so the run sinks as it goes.
        f *= range(ctx, 0.96f, 0.995f);
      }
      return static_cast<float>(n - 1) * spacing + 0.08f;
    }
    case 140:
      return birds_or_rattles(ctx, t);
    case 141:
      return crash(ctx, t);
    case 142: {
      ctx.voice_lowpass = 400.0f;
      const float f = range(ctx, 40.0f, 56.0f);
      const float len = range(ctx, 1.6f, 3.2f);
      glide(ctx, t, f, f * range(ctx, 0.8f, 0.92f), len, 0.5f, 1, 0.4f * len);
      // A faint partial at about five times the pitch: for f = 50 it slides from 255 to 230 Hz,
      // still under the 400 Hz voice low-pass.
      glide(ctx, t, 5.1f * f, 4.6f * f, len, 0.05f, 0, 0.5f * len);
      return len;
    }
    case 143: {
      const float d = p[2] > 0.0f ? p[2] : 2.4f;
      const float f = range(ctx, 180.0f, 250.0f);
      Partial part = source(kSaw, kLowPass, 1100.0f, 0.7f, t);
      part.pitch.push(t, 1.04f * f);
      part.pitch.push(t + d, 0.96f * f, Shape::Linear);
      part.fm_rate = range(ctx, 5.0f, 9.0f);
      part.fm_depth.push(t, 6.0f);
      part.amp.push(t, 0.0f);
      part.amp.push(t + 0.5f * d, 1.0f, Shape::Linear);
      part.amp.push(t + d, 0.0f, Shape::Linear);
      push(ctx, part, t);
      return d;
    }
    case 144:
      return cicada(ctx, t);
    case 145: {
      // The product of two draws leans towards small counts: two draws of 0.5 give 1 + floor(1.5)
      // = 2. Six is the most.
      const int n = ctx.deterministic ? 2 : 1 + static_cast<int>(std::floor(6.0f * ctx.uniform() * ctx.uniform()));
      return chirps(ctx, t, n, 170.0f, 520.0f, 0.04f, 0.09f, 0.12f, 0.30f, 0.05f, 0.30f);
    }
    case 146: {
      const float f = range(ctx, 480.0f, 680.0f);
      const float len = range(ctx, 0.8f, 2.6f);
      // Two saws 1.3 % apart beat against each other, at about 8 Hz for f = 600. Each draws its
      // own end pitch, so the beating changes along the way.
      for (const float detune : {1.0f, 1.013f}) {
        const float pitch = detune * f;
        const float to = pitch * range(ctx, 0.9f, 1.12f);
        const float rise = range(ctx, 0.3f, 0.6f);
        Partial part = source(kSaw, kBandPass, 3.0f * f, 1.5f, t);
        part.pitch.push(t, pitch);
        part.pitch.push(t + len, to, Shape::Linear);
        part.amp.push(t, 0.0f);
        part.amp.push(t + rise * len, 0.5f, Shape::Linear);
        part.amp.push(t + len, 0.0f, Shape::Linear);
        push(ctx, part, t);
      }
      return len;
    }
    case 147: {
      const int n = count(ctx, 5, 14.0f, 12);
      return chirps(ctx, t, n, 700.0f, 1900.0f, 0.02f, 0.05f, 0.05f, 0.14f, 0.03f, 0.14f);
    }
    default:
      // An unknown cue adds no sound but still returns a short length above zero.
      return 0.01f;
  }
}

}  // namespace ov_audio::high_cues
