/*
 * Turns a cue's parameters into formant voice records: `formant_voice` picks a word and, for each
 * of its syllables, stretches the stored curves to a drawn duration and pitch, levels the gain
 * with `loudness` and pushes the record. The inventory is three flat tables read together, with
 * words per kind, syllables per word and the syllable rows, so `word` finds a row by summing
 * counts. The draws all come from the context's one random sequence, so their number and order
 * decide what a seed sounds like.
 */
#include "ov_audio/speech.hpp"

#include "ov_audio/dsp.hpp"
#include "ov_audio/voices.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::speech {
namespace {

using F4 = std::array<float, 4>;

// Vowel targets: F1..F4 of an adult male voice.
constexpr F4 kAh{730, 1090, 2440, 3400};
constexpr F4 kUh{640, 1190, 2390, 3300};
constexpr F4 kOo{330, 870, 2240, 3300};
constexpr F4 kEe{270, 2290, 3010, 3500};
constexpr F4 kEh{530, 1840, 2480, 3500};
constexpr F4 kAe{660, 1720, 2410, 3400};
constexpr F4 kAw{570, 840, 2410, 3300};
constexpr F4 kEr{490, 1350, 1690, 3300};
constexpr F4 kIh{390, 1990, 2550, 3500};
constexpr F4 kU{440, 1020, 2240, 3300};

// Pitch ratios at the start, at a fifth and at the end of a syllable (the fifth carries a 0.05 jitter).
struct Contour {
  float start;
  float peak;
  float end;
};

// Breath levels of a voiced syllable.
struct Breath {
  float onset;
  float cap;
  float sustained;
  float tail;
};

// A voiced syllable: the vowel moves from `from` to `to` in its first quarter and back; the level rises in
// 7 %, eases to 0.8 by 60 % and ends at 0.
constexpr Syllable voiced(F4 from, F4 to, float duration, float jitter, float offset, Contour c, Breath b,
                          float growl = 0.0f, float growl_end = 1.0f, float swing = 0.0f) {
  // `bandwidth` keeps its default of 1 here and in `whispered`, so the inventory's rows all start
  // from the same base bandwidths.
  Syllable s;
  // Each count must match the points written beside it. Readers stop at the count, and the unused
  // slots hold default points at rel 0, which would break the rising order the curves rely on.
  s.pitch = {{{0.0f, c.start, 0.0f}, {0.2f, c.peak, 0.05f}, {1.0f, c.end, 0.0f}}};
  s.pitch_count = 3;
  s.amp = {{{0.0f, 0.0f}, {0.07f, 1.0f}, {0.6f, 0.8f}, {1.0f, 0.0f}}};
  s.amp_count = 4;
  s.formants = {{{0.0f, from}, {0.25f, to}, {1.0f, from}}};
  s.formant_count = 3;
  s.duration = duration;
  s.duration_jitter = jitter;
  s.offset = offset;
  s.onset = b.onset;
  s.onset_cap = b.cap;
  s.sustained = b.sustained;
  s.tail = b.tail;
  s.growl = growl;
  s.growl_end = growl_end;
  s.swing = swing;
  return s;
}

// A whispered syllable: breath only, with a slower rise.
constexpr Syllable whispered(F4 from, F4 to, float duration, float jitter, float offset) {
  // The onset and sustained levels go unread for a whisper, whose breath follows its level curve
  // instead. The zero tail does matter: it keeps the 0.12 s breath tail out of the syllable's
  // length.
  Syllable s = voiced(from, to, duration, jitter, offset, {1.0f, 1.05f, 0.95f}, {0.0f, 0.0f, 0.0f, 0.0f});
  s.amp = {{{0.0f, 0.0f}, {0.15f, 1.0f}, {0.7f, 0.7f}, {1.0f, 0.0f}}};
  s.whisper = true;
  return s;
}

// Every syllable, word after word, kind after kind.
constexpr std::array<Syllable, 36> kSyllables{{
    // Kind 0: a man's grunts and efforts.
    voiced(kUh, kAh, 0.22f, 0.12f, 0.0f, {1.12f, 1.3f, 0.9f}, {0.5f, 0.04f, 0.0f, 0.3f}),
    voiced(kAh, kAw, 0.3f, 0.1f, 0.0f, {1.0f, 1.15f, 0.8f}, {0.4f, 0.05f, 0.0f, 0.3f}),
    voiced(kUh, kEr, 0.18f, 0.15f, 0.0f, {1.2f, 1.25f, 0.85f}, {0.6f, 0.04f, 0.05f, 0.2f}, 0.2f, 1.5f),
    voiced(kAe, kAh, 0.45f, 0.1f, 0.0f, {1.1f, 1.4f, 0.7f}, {0.5f, 0.06f, 0.0f, 0.4f}, 0.0f, 1.0f, 0.2f),
    // Kind 1: brighter calls.
    voiced(kEh, kAe, 0.25f, 0.12f, 0.0f, {1.2f, 1.4f, 1.0f}, {0.4f, 0.04f, 0.0f, 0.2f}),
    voiced(kEe, kIh, 0.35f, 0.1f, 0.0f, {1.3f, 1.6f, 1.1f}, {0.3f, 0.05f, 0.05f, 0.3f}, 0.0f, 1.0f, 0.3f),
    voiced(kAh, kEh, 0.2f, 0.15f, 0.0f, {1.1f, 1.2f, 0.9f}, {0.5f, 0.04f, 0.0f, 0.25f}),
    // Kind 2: cries of pain.
    voiced(kAh, kAe, 0.5f, 0.1f, 0.0f, {1.3f, 1.5f, 0.8f}, {0.6f, 0.06f, 0.1f, 0.4f}, 0.1f, 1.8f, 0.25f),
    voiced(kUh, kAh, 0.28f, 0.12f, 0.0f, {1.2f, 1.35f, 0.75f}, {0.7f, 0.05f, 0.05f, 0.3f}, 0.15f, 1.5f),
    voiced(kOo, kU, 0.4f, 0.1f, 0.0f, {1.0f, 1.1f, 0.7f}, {0.4f, 0.06f, 0.0f, 0.35f}),
    voiced(kEr, kUh, 0.16f, 0.15f, 0.0f, {1.15f, 1.2f, 0.95f}, {0.8f, 0.04f, 0.1f, 0.2f}, 0.3f, 1.2f),
    // Kind 3: shouts.
    voiced(kAh, kAh, 0.38f, 0.08f, 0.0f, {1.4f, 1.6f, 1.1f}, {0.3f, 0.04f, 0.0f, 0.3f}, 0.05f, 2.0f, 0.15f),
    voiced(kAe, kEh, 0.3f, 0.1f, 0.0f, {1.5f, 1.7f, 1.2f}, {0.3f, 0.04f, 0.0f, 0.25f}),
    voiced(kAw, kAh, 0.42f, 0.1f, 0.0f, {1.3f, 1.5f, 0.9f}, {0.35f, 0.05f, 0.0f, 0.35f}, 0.1f, 1.5f, 0.2f),
    // Kind 4: low, rough voices.
    voiced(kU, kUh, 0.26f, 0.12f, 0.0f, {0.95f, 1.05f, 0.85f}, {0.5f, 0.05f, 0.05f, 0.3f}, 0.25f, 1.4f),
    voiced(kAw, kU, 0.34f, 0.1f, 0.0f, {1.0f, 1.1f, 0.8f}, {0.45f, 0.05f, 0.0f, 0.3f}, 0.2f, 1.2f),
    voiced(kUh, kAw, 0.2f, 0.12f, 0.0f, {1.05f, 1.1f, 0.9f}, {0.55f, 0.04f, 0.05f, 0.2f}, 0.35f, 1.0f),
    // Kind 5: breathy laughs.
    voiced(kAh, kUh, 0.14f, 0.15f, 0.0f, {1.2f, 1.25f, 1.0f}, {0.9f, 0.05f, 0.2f, 0.2f}),
    voiced(kEh, kAh, 0.18f, 0.15f, 0.0f, {1.25f, 1.3f, 1.05f}, {0.8f, 0.05f, 0.2f, 0.25f}),
    voiced(kUh, kUh, 0.24f, 0.12f, 0.0f, {1.0f, 1.1f, 0.85f}, {1.0f, 0.06f, 0.3f, 0.35f}),
    // Kind 6: sighs.
    voiced(kAh, kUh, 0.6f, 0.1f, 0.0f, {1.0f, 1.05f, 0.75f}, {1.0f, 0.1f, 0.35f, 0.5f}, 0.0f, 1.0f, 0.1f),
    voiced(kEr, kUh, 0.5f, 0.1f, 0.0f, {0.95f, 1.0f, 0.8f}, {0.9f, 0.1f, 0.3f, 0.45f}),
    // Kind 7: yells.
    voiced(kAh, kAe, 0.3f, 0.1f, 0.0f, {1.3f, 1.55f, 1.0f}, {0.3f, 0.04f, 0.0f, 0.2f}, 0.0f, 1.0f, 0.2f),
    voiced(kOo, kAh, 0.36f, 0.1f, 0.0f, {1.2f, 1.45f, 0.9f}, {0.35f, 0.05f, 0.0f, 0.25f}),
    voiced(kEe, kEh, 0.22f, 0.12f, 0.0f, {1.4f, 1.6f, 1.2f}, {0.3f, 0.04f, 0.0f, 0.2f}),
    // Kind 8: hails; word 2 has two syllables.
    voiced(kAh, kAw, 0.28f, 0.1f, 0.0f, {1.1f, 1.3f, 0.95f}, {0.4f, 0.04f, 0.0f, 0.25f}),
    voiced(kEh, kEe, 0.24f, 0.12f, 0.0f, {1.2f, 1.35f, 1.0f}, {0.4f, 0.04f, 0.0f, 0.2f}),
    voiced(kEh, kEh, 0.16f, 0.1f, 0.0f, {1.1f, 1.2f, 1.0f}, {0.4f, 0.04f, 0.0f, 0.0f}),
    voiced(kAh, kAw, 0.3f, 0.1f, 0.2f, {1.2f, 1.35f, 0.85f}, {0.3f, 0.05f, 0.0f, 0.3f}),
    // Kind 9: whispers; words 0 and 1 have two syllables, word 2 three (the last one voiced).
    whispered(kUh, kAh, 0.12f, 0.15f, 0.0f),
    whispered(kAh, kUh, 0.2f, 0.12f, 0.16f),
    whispered(kEe, kIh, 0.1f, 0.15f, 0.0f),
    whispered(kOo, kU, 0.22f, 0.12f, 0.14f),
    whispered(kIh, kEh, 0.13f, 0.1f, 0.0f),
    whispered(kAh, kUh, 0.28f, 0.1f, 0.2f),
    voiced(kUh, kAh, 0.3f, 0.12f, 0.55f, {1.0f, 1.1f, 0.85f}, {0.6f, 0.08f, 0.0f, 0.4f}),
}};

// Syllables per word, word after word.
constexpr std::array<std::uint8_t, 31> kWordSyllables{1, 1, 1, 1,  1, 1, 1,  1, 1, 1, 1,  1, 1, 1,  1, 1, 1,
                                                      1, 1, 1,  1, 1,  1, 1, 1,  1, 1, 2,  2, 2, 3};

// `word` indexes by running sums without a bounds check, so a row added without its count would
// shift the words after it. Only the totals are compared, so the order of the counts still has to
// follow the order of the rows by hand.
constexpr bool inventory_adds_up() {
  std::size_t words = 0;
  for (const std::uint8_t n : kWordCounts) words += n;
  std::size_t syllables = 0;
  for (const std::uint8_t n : kWordSyllables) syllables += n;
  return words == kWordSyllables.size() && syllables == kSyllables.size();
}
static_assert(inventory_adds_up(), "every word of every kind has its syllables in the inventory");

// Gives a value in [-1, 1), so `1 + k * draw` stays within k of 1. Deterministic mode gives 0 and
// leaves the seed alone, which turns each jittered value into its nominal one.
float signed_draw(synth::SynthCtx& ctx) { return ctx.deterministic ? 0.0f : 2.0f * ctx.uniform() - 1.0f; }

// Linear interpolation over (rel, value) points, holding the ends; segments at least 1e-6 long.
template <class Point, class Value>
float at(std::span<const Point> points, float r, Value value) {
  if (points.empty()) return 0.0f;
  if (r <= points.front().rel) return value(points.front());
  for (std::size_t m = 1; m < points.size(); ++m) {
    // Points must be in rising order of rel: the first one beyond `r` then closes the segment that
    // holds it. For a voiced level curve at r = 0.25 that is the segment from 0.07 to 0.6, giving
    // 1 - 0.2 * 0.18 / 0.53, about 0.93.
    if (r < points[m].rel) {
      const float span = std::max(points[m].rel - points[m - 1].rel, 1e-6f);
      const float a = value(points[m - 1]);
      return a + (value(points[m]) - a) * (r - points[m - 1].rel) / span;
    }
  }
  return value(points.back());
}

// The most harmonics one probe sums: every harmonic below 6000 Hz down to a pitch of 11.7 Hz. A pitch from
// the cue's parameters near 0 would otherwise make millions of them on the audio thread.
constexpr int kMaxHarmonics = 512;

}  // namespace

// Two running sums lead to the rows. For kind 8, word 2 the eight kinds before it hold 25 words,
// so the word index is 27; the 27 words before that one have one syllable each, so the result is
// rows 27 and 28. The span points into the constant table and stays valid for the whole run.
std::span<const Syllable> word(std::size_t kind, std::size_t w) {
  std::size_t index = w;
  for (std::size_t k = 0; k < kind; ++k) index += kWordCounts[k];
  std::size_t first = 0;
  for (std::size_t i = 0; i < index; ++i) first += kWordSyllables[i];
  return {kSyllables.data() + first, kWordSyllables[index]};
}

// The result is a linear amplitude factor, not decibels, so `loudness` can multiply it straight
// into a harmonic's level. It is 0 at 0 Hz, and the positive constants keep the denominator above
// 0.
float a_weight(float f) {
  const double f2 = static_cast<double>(f) * f;
  const double num = 148693630.0 * f2 * f2;
  const double den = (f2 + 424.36002) * std::sqrt((f2 + 11599.289) * (f2 + 544496.44)) * (f2 + 148693630.0);
  return static_cast<float>(num / den / 0.794);
}

// Probes the syllable at the middles of six equal parts and keeps the loudest probe, not an
// average. Each probe takes the harmonics of the pitch at that moment through a low-pass at F1 and
// peaking filters at F2..F4, weights them by `a_weight` and adds their power. Pitch jitter and the
// deviation curve are not part of the estimate.
float loudness(const Syllable& s, float g, float h, float f1_db, const std::array<float, 3>& q) {
  const std::span<const PitchPoint> pitch(s.pitch.data(), s.pitch_count);
  const std::span<const LevelPoint> amp(s.amp.data(), s.amp_count);
  const std::span<const FormantPoint> formants(s.formants.data(), std::min<std::size_t>(s.formant_count, 4));
  // The floor also bounds the caller's division: a nearly silent estimate raises the gain by at
  // most 50.
  float u = 0.02f;
  for (int i = 0; i < 6; ++i) {
    const float r = (static_cast<float>(i) + 0.5f) / 6.0f;
    const float e = at(amp, r, [](const LevelPoint& p) { return p.level; });
    const float f = g * at(pitch, r, [](const PitchPoint& p) { return p.ratio; });
    // Written as a negated range so that a NaN pitch is skipped too. From 6000 Hz up not even the
    // first harmonic would count.
    if (!(f > 0.0f && f < 6000.0f)) continue;
    std::array<float, 4> fr{};
    for (std::size_t k = 0; k < 4; ++k) {
      fr[k] = std::min(at(formants, r, [k](const FormantPoint& p) { return p.f[k]; }) * h, 9000.0f);
    }
    std::array<dsp::Coeffs, 4> filters{};
    // Frequencies are passed as a fraction of 24000 Hz, half the 48 kHz rate, and the resonance is
    // turned from decibels into an amplitude ratio: 20 dB becomes 10.
    filters[0] = dsp::lowpass(fr[0] / 24000.0f, std::pow(10.0f, f1_db / 20.0f));
    for (std::size_t k = 0; k < 3; ++k) {
      // The 9000 Hz cap already holds the fraction to 0.375, so it is the lower bound that acts,
      // when a tiny formant scale pushes the frequency towards 0.
      filters[k + 1] = dsp::peaking(ov_base::clamp(fr[k + 1] / 24000.0f, 0.00001f, 0.999f), q[k], voices::kFormantGains[k]);
    }
    double sum = 0.0;
    // At 120 Hz this sums 49 harmonics, since the 50th lands exactly on 6000 and is left out.
    for (int n = 1; n <= kMaxHarmonics && static_cast<double>(n) * f < 6000.0; ++n) {
      const double fn = static_cast<double>(n) * f;
      double response = 1.0;
      for (const dsp::Coeffs& c : filters) response *= dsp::magnitude(c, static_cast<float>(fn), 48000.0f);
      // The source's harmonics fall off as n to the power -1.15, so the second has about 0.45 of
      // the first's amplitude. Squares are summed because the harmonics add by power; the root is
      // taken once at the end.
      const double part = a_weight(static_cast<float>(fn)) * response / std::pow(static_cast<double>(n), 1.15);
      sum += part * part;
    }
    u = std::max(u, e * static_cast<float>(std::sqrt(sum)));
  }
  return u;
}

int deviation_segments(float d) {
  // 0.22 s is 4.4 steps and gives 4. The limits mean that a syllable pushes 3 to 6 deviation
  // points, counting the one at its start.
  const std::int32_t m = ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(d / 0.05f));
  return std::min(std::max(m, 2), 5);
}

float formant_voice(synth::SynthCtx& ctx, float t) {
  const auto& p = ctx.p;
  // Out-of-range kinds are clamped, so 12.7 gives kind 9 and -3 gives kind 0, while words wrap:
  // word 5 of a kind with three words is word 2.
  const std::size_t kind = std::min<std::size_t>(ov_base::saturating_cast<std::uint8_t>(p[2]), kKinds - 1);
  const std::size_t w = ov_base::saturating_cast<std::uint64_t>(p[3]) % kWordCounts[kind];
  const float effort = p[4] > 0.0f ? std::min(p[4], 1.0f) : 0.0f;
  // From here on a parameter at 0 or below means "not set" and takes its neutral value. NaN fails
  // the comparison as well and ends up the same.
  const float pitch = p[5] > 0.0f ? p[5] : 120.0f;
  const float tract = p[6] > 0.0f ? p[6] : 1.0f;
  const float loud = p[7] > 0.0f ? p[7] : 1.0f;
  const float rough = p[8] > 0.0f ? p[8] : 0.0f;
  const float clarity = p[9] > 0.0f ? p[9] : 1.0f;
  // Bandwidths follow only half of the tract's change: a tract scale of 1.2 widens them by 1.1.
  const float gb = (tract - 1.0f) * 0.5f + 1.0f;
  // Runs from 0.1225 without effort to 0.175 at full effort.
  const float g0 = (0.7f + 0.3f * effort) * 0.175f;
  // The random part of the pitch deviation in cents: 12 either way for a smooth voice, 37 at a
  // roughness of 1.
  const float jc = 12.0f + 25.0f * rough;

  float length = 0.0f;
  for (const Syllable& s : word(kind, w)) {
    voices::FormantVoice v;
    const float d = s.duration * (1.0f + s.duration_jitter * signed_draw(ctx));
    const float w0 = t + s.offset;
    // 0.12 s is where the breath tail pushed below has its last point, so the two values must
    // change together.
    const float x = s.tail > 0.0f ? 0.12f : 0.0f;
    v.start = w0;
    v.voiced_end = w0 + d;
    v.release_end = w0 + d + x + 0.05f;
    const float h = tract * (1.0f + 0.03f * signed_draw(ctx));

    const std::size_t formant_points = std::min<std::size_t>(s.formant_count, 6);
    for (std::size_t i = 0; i < formant_points; ++i) {
      const FormantPoint& fp = s.formants[i];
      const float time = w0 + fp.rel * d;
      v.lowpass.push(time, std::min(fp.f[0] * h, 9000.0f));
      for (std::size_t k = 0; k < 3; ++k) v.formants[k].push(time, std::min(fp.f[k + 1] * h, 9000.0f));
    }
    const std::array<float, 4> widths{90.0f, 120.0f, 170.0f, 260.0f};
    std::array<float, 4> b{};
    for (std::size_t k = 0; k < 4; ++k) b[k] = widths[k] * s.bandwidth * gb / clarity;
    const F4 first = s.formants[0].f;
    // F1 over its bandwidth is a Q, here expressed in decibels and never below 0: 640 Hz over 90
    // Hz is 7.1, or about 17 dB. This and the widths below come from the first formant point alone
    // and stay fixed while the formants move.
    v.lowpass_resonance = std::max(20.0f * std::log10(first[0] * h / b[0]), 0.0f);
    for (std::size_t k = 0; k < 3; ++k) v.widths[k] = first[k + 1] * h / b[k + 1];

    const float g = pitch * (1.0f + 0.03f * signed_draw(ctx)) * (s.whisper ? 1.2f : 1.0f);
    for (std::size_t i = 0; i < std::min<std::size_t>(s.pitch_count, 6); ++i) {
      const PitchPoint& pp = s.pitch[i];
      // A point without jitter takes no draw, so giving an inventory point a jitter also shifts
      // the draws after it.
      const float wobble = pp.jitter > 0.0f ? 1.0f + pp.jitter * signed_draw(ctx) : 1.0f;
      v.pitch.push(w0 + pp.rel * d, g * pp.ratio * wobble);
    }
    float largest = 0.0f;
    for (std::size_t i = 0; i < std::min<std::size_t>(s.amp_count, 6); ++i) {
      const LevelPoint& ap = s.amp[i];
      v.amplitude.push(w0 + ap.rel * d, s.whisper ? ap.level * 0.08f : ap.level);
      largest = std::max(largest, ap.level);
    }
    // Dividing by the estimate evens out the vowels: one that measures twice as loud gets half the
    // gain. It reads the resonance and widths, which therefore have to be set first. A whisper
    // skips it, as its sound is mainly the breath.
    v.gain = s.whisper ? g0 : g0 * largest / loudness(s, g, h, v.lowpass_resonance, v.widths);

    if (s.whisper) {
      for (std::size_t i = 0; i < std::min<std::size_t>(s.amp_count, 6); ++i) {
        v.breath.push(w0 + s.amp[i].rel * d, s.amp[i].level * 0.22f * 1.4f * loud);
      }
    } else {
      // The onset breath lasts 40 % of the syllable up to its cap: for 0.22 s with a cap of 0.04
      // that is 0.04, not 0.088.
      const float lb = std::min(0.4f * d, s.onset_cap);
      // The 0.03 floor leaves a trace of breath under syllables whose sustained level is 0.
      const float held = 0.22f * std::max(s.sustained * loud, 0.03f);
      v.breath.push(w0, 0.0001f);
      // The onset peaks halfway through its time and is never weaker than the sustained breath it
      // falls back to.
      v.breath.push(w0 + 0.5f * lb, 0.22f * std::max({s.onset * loud, s.sustained * loud, 0.02f}));
      v.breath.push(w0 + lb, held);
      v.breath.push(w0 + d - 0.01f, held);
      if (s.tail * loud > 0.0f) {
        v.breath.push(w0 + d + 0.02f, s.tail * loud * 0.22f * 0.6f);
        v.breath.push(w0 + d + 0.12f, 0.0001f);
      } else {
        v.breath.push(w0 + d + 0.02f, 0.0001f);
      }
    }

    v.shelf_gain = kShelfGains[kind];
    v.shelf_corner = 2200.0f * h;
    v.shimmer = 0.22f + 0.5f * rough;
    const float growl = std::min(s.growl + rough, 0.9f);
    // Roughness adds growl to syllables that have none of their own; below the threshold the
    // record keeps its default growl values. The end is a factor on the start: growl 0.2 with end
    // factor 1.5 runs from 0.1 to 0.15.
    if (growl > 0.02f) {
      v.growl_start = 0.5f * growl;
      v.growl_end = 0.5f * std::min(s.growl_end * growl, 0.95f);
    }

    const int segments = deviation_segments(d);
    v.deviation.push(w0, 0.0f);
    for (int k = 1; k <= segments; ++k) {
      const float frac = static_cast<float>(k) / static_cast<float>(segments);
      // The swing changes sides at each point and widens towards the end. With a swing of 0.2
      // octaves over five segments the points are +48, -96, +144, -192 and +240 cents before the
      // random part.
      const float sign = k % 2 == 1 ? 1.0f : -1.0f;
      v.deviation.push(w0 + d * frac, sign * s.swing * 1200.0f * frac + signed_draw(ctx) * jc);
    }

    // Drawn before the push and in deterministic mode too, so a syllable that finds no slot uses
    // up the same draws as one that does.
    v.noise_state = synth::derive_seed(ctx.next_u32());
    synth::push_formant_voice(ctx, v);
    // Offsets count from the word's start and syllables may overlap, so the length is the latest
    // end, not a sum.
    length = std::max(length, d + x + s.offset);
  }
  return length;
}

}  // namespace ov_audio::speech
