/*
 * Supplies the random draws of a cue's build and the push functions that fill the voice's slots.
 * All draws step the context's one seed, while a partial gets a noise state of its own derived
 * from a single draw. Both push functions check for room first and count what does not fit in
 * `dropped`.
 */
#include "ov_audio/synth.hpp"

#include "ov_base/random.hpp"

namespace ov_audio::synth {

std::uint32_t SynthCtx::next_u32() { return ov_base::xorshift32_next(seed); }

// The shift leaves 24 bits, which a float holds exactly, so nothing rounds up and the largest
// result stays just below 1.
float SynthCtx::uniform() { return static_cast<float>(next_u32() >> 8) * 5.9604645e-8f; }

float SynthCtx::range(float lo, float hi) { return deterministic ? 0.5f * (lo + hi) : lo + (hi - lo) * uniform(); }

float SynthCtx::jitter(float v, float k) {
  if (deterministic) return v;
  return v * (1.0f + k * (2.0f * uniform() - 1.0f));
}

std::uint32_t derive_seed(std::uint32_t s) {
  const std::uint32_t h = ov_base::murmur3_fmix32(s ^ 0x9E3779B9u);
  // Zero must not get through: xorshift maps 0 to 0, and the noise would stay stuck there.
  return h == 0 ? 1u : h;
}

void reset_partial(partial::Partial& p, std::uint32_t seed) {
  constexpr float k2pow31 = 4.656612873e-10f;
  p.seed = seed;
  p.noise_state = derive_seed(seed);
  p.noise_filter = {};
  // Sources 1 and 2 start with a random filter state instead of zeros. The signed cast spreads
  // each draw over -1 to 1 before scaling. These draws step the partial's own noise state, so a
  // partial costs the context one draw whatever its source.
  if (p.source == 1) {
    const std::uint32_t c = ov_base::xorshift32_next(p.noise_state);
    const std::uint32_t d = ov_base::xorshift32_next(p.noise_state);
    const std::uint32_t e = ov_base::xorshift32_next(p.noise_state);
    p.noise_filter = {static_cast<float>(static_cast<std::int32_t>(c)) * k2pow31 * 1.4455955f,
                      static_cast<float>(static_cast<std::int32_t>(d)) * k2pow31 * 1.1002406f,
                      static_cast<float>(static_cast<std::int32_t>(e)) * k2pow31 * 1.2812002f};
  } else if (p.source == 2) {
    const std::uint32_t c = ov_base::xorshift32_next(p.noise_state);
    p.noise_filter[0] = static_cast<float>(static_cast<std::int32_t>(c)) * k2pow31 * 0.0995037f;
  }
  p.phase = p.source == 4 ? 0.5f : 0.0f;
  p.fm_phase = 0.0f;
  p.lfo_phase = 0.0f;
  p.coeffs = dsp::kPass;
  p.filter_state = {};
  p.started = 0;
}

partial::Partial* push_partial(SynthCtx& ctx, partial::Partial p) {
  if (ctx.partials_used >= ctx.partials.size()) {
    ++ctx.dropped;
    return nullptr;
  }
  reset_partial(p, ctx.next_u32());
  partial::Partial& slot = ctx.partials[ctx.partials_used++];
  slot = p;
  return &slot;
}

voices::FormantVoice* push_formant_voice(SynthCtx& ctx, const voices::FormantVoice& v) {
  if (ctx.formant_voices_used >= ctx.formant_voices.size()) {
    ++ctx.dropped;
    return nullptr;
  }
  voices::FormantVoice& slot = ctx.formant_voices[ctx.formant_voices_used++];
  // Copied as it is, without a reset or a draw: the caller has already set the noise state.
  slot = v;
  return &slot;
}

}  // namespace ov_audio::synth
