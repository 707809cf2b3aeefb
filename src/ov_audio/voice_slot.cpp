/*
 * Mixes a voice's sources by adding each one into a shared buffer, then filters and fades the sum.
 * The used entries of each content array sit at its front, so a finished source is replaced by the
 * last one and the loops look at the same index again. Every source is placed by `age`, which must
 * advance only after all of them have rendered.
 */
#include "ov_audio/voice_slot.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_audio::voice_slot {
namespace {

// Removes element i of a slot array by moving the last one in use into it.
template <class T, std::size_t N>
void remove_at(std::array<T, N>& items, std::uint32_t& count, std::uint32_t i) {
  // The first test also catches a count of 0, where `count - 1` would wrap.
  if (i >= count || count > N) ov_base::fatal("voice content index {} outside {}", i, count);
  items[i] = items[count - 1];
  --count;
}

// Plays the take requests into x; a request ends when its row is missing or its last sample is reached.
void render_takes(VoiceSlot& v, std::span<float> x, float rate, const bank::BankTable* banks) {
  std::uint32_t i = 0;
  while (i < v.take_count) {
    const synth::TakeRequest& request = v.takes[i];
    const bank::SoundBank* row = banks == nullptr ? nullptr : banks->get(request.bank);
    if (row == nullptr) {
      remove_at(v.takes, v.take_count, i);
      continue;
    }
    // A take index past the row's end plays the last take.
    const bank::Take take = row->takes[std::min<std::size_t>(request.take, row->takes.size() - 1)];
    const std::span<const float> samples(row->samples.data() + take.start, take.len);
    const auto s = ov_base::saturating_cast<std::int64_t>(request.start * rate);
    // Source samples per output frame: a 24000 Hz row at request rate 1 and 48000 Hz output moves
    // 0.5 a frame.
    const double step = static_cast<double>(row->rate) * request.rate / rate;
    // Interpolation reads `q + 1`, so the position must stay below the last sample; a take of 0 or
    // 1 samples ends at its first frame.
    const double last = static_cast<double>(take.len) - 1.0;
    // Frames before the take's start add nothing: the loop starts at the first frame at or after it.
    const std::int64_t first = std::clamp<std::int64_t>(s - static_cast<std::int64_t>(v.age), 0,
                                                        static_cast<std::int64_t>(x.size()));
    // With s = 1000 and age = 960, `first` is 40 and `base` is -40, so p starts at 0. Computing p
    // from k avoids accumulating rounding errors.
    const double base = static_cast<double>(static_cast<std::int64_t>(v.age) - s);
    const float gain = request.gain;
    bool ended = false;
    for (auto k = static_cast<std::size_t>(first); k < x.size(); ++k) {
      const double p = step * (base + static_cast<double>(k));
      // The negated test also ends the take on a NaN position, before it becomes an index.
      if (!(p < last)) {
        ended = true;
        break;
      }
      const auto q = static_cast<std::size_t>(p);
      const float frac = static_cast<float>(p - static_cast<double>(q));
      const float a = samples[q];
      x[k] += (a + (samples[q + 1] - a) * frac) * gain;
    }
    if (ended) {
      remove_at(v.takes, v.take_count, i);
      continue;
    }
    ++i;
  }
}

}  // namespace

std::uint32_t fade_samples(float rate) {
  return std::max<std::uint32_t>(1, ov_base::saturating_cast<std::uint32_t>(rate * 0.004f));
}

void render_voice(VoiceSlot& v, std::span<float> x, float rate, const bank::BankTable* banks) {
  std::fill(x.begin(), x.end(), 0.0f);
  const auto n = static_cast<std::uint32_t>(x.size());
  std::uint32_t i = 0;
  while (i < v.partial_count) {
    if (v.partials[i].render(x, v.age, v.age + n, rate)) {
      ++i;
    } else {
      remove_at(v.partials, v.partial_count, i);
    }
  }
  i = 0;
  while (i < v.formant_count) {
    if (v.formant_voices[i].render(x, v.age, rate)) {
      ++i;
    } else {
      remove_at(v.formant_voices, v.formant_count, i);
    }
  }
  render_takes(v, x, rate, banks);
  if (v.lowpass_enabled) {
    for (float& s : x) s = v.lowpass_state.step(v.lowpass, s);
  }
  v.age += n;
  if (v.fade > 0) {
    const float total = static_cast<float>(fade_samples(rate));
    for (float& s : x) {
      s *= static_cast<float>(v.fade) / total;
      // A fade ending inside the block stays at 0 instead of wrapping, which silences the
      // remaining samples.
      if (v.fade > 0) --v.fade;
    }
    // Dropping all content here makes `has_content` false.
    if (v.fade == 0) {
      v.partial_count = 0;
      v.formant_count = 0;
      v.take_count = 0;
    }
  }
}

}  // namespace ov_audio::voice_slot
