/*
 * Generates formant voices sample by sample and decodes voice looks. The curves are read on the
 * voice's own time axis, and a source of saw and noise runs through five filters in series.
 * Phases, noise and filter states carry over between calls, so a voice's blocks must be rendered
 * in order and without gaps. The look functions are independent of the renderer.
 */
#include "ov_audio/voices.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::voices {

void FormantCurve::push(float time, float value) {
  if (count >= 6) ov_base::fatal("a formant curve holds at most 6 points");
  times[count] = time;
  values[count] = value;
  ++count;
}

float FormantCurve::value_at(float t) const {
  if (count == 0) return 0.0f;
  if (t <= times[0]) return values[0];
  for (std::size_t m = 1; m < count; ++m) {
    // The first point later than t closes the segment: between (0, 400) and (2, 800), t = 0.5
    // gives 400 + 400 * 0.5 / 2 = 500.
    if (t < times[m]) {
      return values[m - 1] + (values[m] - values[m - 1]) * (t - times[m - 1]) / std::max(times[m] - times[m - 1], 0.000001f);
    }
  }
  return values[count - 1];
}

void update_formants(FormantVoice& voice, float t, float rate) {
  const float nyquist = 0.5f * rate;
  const float fc = std::min(voice.lowpass.value_at(t), 9000.0f);
  const float x = ov_base::clamp(fc / nyquist, 0.0f, 1.0f);
  // An empty low-pass curve gives 0 Hz and so silences the voice; `x != x` catches NaN.
  if (x != x || x <= 0.0f) {
    voice.coeffs[0] = dsp::kSilence;
  } else {
    voice.coeffs[0] = dsp::lowpass(x, std::pow(10.0f, voice.lowpass_resonance / 20.0f));
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const float f = std::min(voice.formants[k].value_at(t), 9000.0f);
    // The clamp keeps each peak strictly between 0 and Nyquist; 1000 Hz at a rate of 48000 gives
    // about 0.042.
    const float xk = ov_base::clamp(f / nyquist, 0.00001f, 0.999f);
    voice.coeffs[k + 1] = dsp::peaking(xk, voice.widths[k], kFormantGains[k]);
  }
}

bool FormantVoice::render(std::span<float> out, std::uint32_t from, float rate) {
  const auto n = static_cast<std::uint32_t>(out.size());
  const std::uint32_t s0 = ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_away(start * rate));
  const std::uint32_t s1 = ov_base::saturating_cast<std::uint32_t>(std::ceil(release_end * rate));
  // The sum is made in 64 bits so that a block near the top of the 32-bit range does not wrap.
  const std::uint64_t block_end = std::uint64_t{from} + n;
  if (s0 >= block_end) return true;
  const std::uint32_t b = std::max(from, s0);
  const std::uint32_t e = static_cast<std::uint32_t>(std::min<std::uint64_t>(s1, block_end));
  // Filters are set up only when there is a sample to render, before the first one passes through
  // them. The shelf is set just here, since `update_formants` leaves slot 4 alone.
  if (started == 0 && b < e) {
    started = 1;
    update_formants(*this, static_cast<float>(b) / rate, rate);
    const float c = ov_base::clamp(shelf_corner / (rate / 2.0f), 1e-5f, 0.999f);
    coeffs[4] = dsp::high_shelf(c, shelf_gain);
    next_update = b + 32;
  }
  const bool growl = growl_start > 0.0f || growl_end > 0.0f;
  for (std::uint32_t j = b; j < e; ++j) {
    const float t = static_cast<float>(j) / rate;
    // Updates count from the voice's first sample, not from block edges: a start at 101 updates at
    // 133, then 165.
    if (j >= next_update) {
      update_formants(*this, t, rate);
      next_update = j + 32;
    }
    const float cents = deviation.value_at(t);
    // Cycles per sample: 120 Hz at 48000 gives 0.0025, and a deviation of 1200 cents doubles it.
    const float d = std::exp(cents * 0.0005776227f) * pitch.value_at(t) / rate;
    const float s = dsp::blep_saw(phase, std::min(std::fabs(d), 0.5f));
    phase = dsp::wrap_phase(phase + d);
    // One-pole smoothing whose corner follows the pitch at three times its frequency (the factor
    // is 6 pi); d = 0.0025 gives k of about 0.045.
    const float k = 18.849556f * d / (18.849556f * d + 1.0f);
    level += (s - level) * k;
    // One draw per sample, scaled to -1..1, drives both shimmer and breath.
    const float r = static_cast<float>(static_cast<std::int32_t>(ov_base::xorshift32_next(noise_state))) * 4.656612873e-10f;
    const float v = (0.45f * level + 0.55f * s) * 1.4682702f;
    float m = 1.0f + shimmer * r;
    if (growl) {
      const float depth = growl_start + (growl_end - growl_start) *
                                            ov_base::clamp((t - start) / std::max(voiced_end - start, 1e-4f), 0.0f, 1.0f);
      m += depth * (dsp::poly_sin(growl_phase) - 1.0f);
      // Half the pitch step makes one growl cycle span two pitch cycles.
      growl_phase = dsp::wrap_phase(growl_phase + 0.5f * d);
    }
    // After `voiced_end` only the breath noise feeds the filters, until the release end.
    const float voiced = t < voiced_end ? amplitude.value_at(t) : 0.0f;
    float y = r * breath.value_at(t) + v * m * voiced;
    for (std::size_t f = 0; f < 5; ++f) y = states[f].step(coeffs[f], y);
    out[j - from] += y * gain;
  }
  return block_end < s1;
}

// Look 0x01020001 is the higher voice at step 0, old, timbre 1: pitch is 160 * 1 * 0.95 = 152 Hz
// and amount 0.18 + 0.12 + 0.25 - 0.04 = 0.51.
VoiceParams voice_params(std::uint32_t look) {
  constexpr std::array<float, 3> kAmount{0.0f, 0.18f, -0.08f};
  constexpr std::array<float, 3> kScaleTwo{1.0f, 0.8f, 1.3f};
  constexpr std::array<float, 3> kScaleOne{1.0f, 0.92f, 1.06f};
  constexpr std::array<float, 3> kScaleThree{1.0f, 0.85f, 1.2f};
  const bool higher = (look & 0xFFu) == 1u;
  const std::uint32_t step = std::min<std::uint32_t>((look >> 8) & 0xFFu, 7u);
  const std::uint32_t age = (look >> 16) & 0xFFu;
  const std::uint32_t timbre_byte = look >> 24;
  const std::size_t timbre = timbre_byte == 1 || timbre_byte == 2 ? timbre_byte : 0;
  const float lo = higher ? 160.0f : 95.0f;
  // The powers (hi / lo)^(step / 7) of both voices, in single precision (f64 rounded to f32, the same bits
  // on every CPU); made once and never destroyed.
  static const auto& powers = *new std::array<std::array<float, 8>, 2>([] {
    std::array<std::array<float, 8>, 2> t{};
    for (std::size_t voice = 0; voice < 2; ++voice) {
      const float ratio = voice == 1 ? 260.0f / 160.0f : 165.0f / 95.0f;
      for (std::size_t k = 0; k < 8; ++k) {
        // Steps are equal ratios, not equal Hz: step 0 gives 1, step 7 the full ratio, and each
        // lower-voice step raises the pitch by about 8.2%.
        t[voice][k] = static_cast<float>(ov_base::pow(static_cast<double>(ratio), static_cast<double>(k) / 7.0));
      }
    }
    return t;
  }());
  const float power = powers[higher ? 1 : 0][step];
  const float age_factor = age == 0 ? 1.04f : age == 2 ? 0.95f : 1.0f;
  VoiceParams v;
  v.pitch = lo * power * age_factor;
  v.scale_one = kScaleOne[timbre] * (higher ? 1.16f : 1.0f) * (age == 0 ? 1.03f : 1.0f);
  v.scale_two = kScaleTwo[timbre] * (higher ? 1.15f : 1.0f);
  const float age_shift = age == 0 ? -0.05f : age == 2 ? 0.25f : 0.0f;
  // A young higher voice of timbre 2 sums to -0.05, which becomes 0.
  v.amount = std::max(kAmount[timbre] + 0.12f + age_shift + (higher ? -0.04f : 0.0f), 0.0f);
  v.scale_three = kScaleThree[timbre];
  return v;
}

// A linear search that returns on a match keeps the entry's place; appending may reallocate and
// invalidate references into the list.
void set_voice_look(VoiceLooks& looks, std::int32_t speaker, std::uint32_t look) {
  for (auto& [id, code] : looks) {
    if (id == speaker) {
      code = look;
      return;
    }
  }
  looks.emplace_back(speaker, look);
}

}  // namespace ov_audio::voices
