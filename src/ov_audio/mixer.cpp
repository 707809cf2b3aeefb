/*
 * Turns play commands, emitter beds and voice chat into interleaved stereo. Each render call
 * empties the command ring and then works in short sub-blocks: due commands become voices, and the
 * sources are rendered one at a time into a shared scratch buffer and added to bus pairs and
 * sends. The muffle, slap and reverb stages, the master gain and filter, and the limiter follow in
 * that order. Controls arrive through shared atomics read once per sub-block, and counters go back
 * the same way after the call. Gains ramp from the last sub-block's end values, so changes do not
 * click.
 */
#include "ov_audio/mixer.hpp"

#include "ov_audio/cue_table.hpp"
#include "ov_audio/distance.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::mixer {
namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The ramp of frame k of n from a to b: a + (k + 1) / n * (b - a).
float ramp(float a, float b, std::size_t k, std::size_t n) {
  // The first frame is already one step away from a and the last lands on b, so successive blocks
  // join without repeating a value.
  return a + static_cast<float>(k + 1) / static_cast<float>(n) * (b - a);
}

}  // namespace

// At yaw 0 the two vectors are (1, 0, 0) and (0, 0, -1). Both have unit length and no height, so a
// height difference affects a source's distance but not its side.
Listener Listener::from_yaw(std::array<double, 3> position, double yaw) {
  return Listener{position, {std::cos(yaw), 0.0, -std::sin(yaw)}, {-std::sin(yaw), 0.0, -std::cos(yaw)}};
}

// Maps a direction to an angle from 0 (left) to pi / 2 (right), whose cosine and sine are the left
// and right gains. A source straight ahead gives pi / 4, equal on both sides.
double pan_angle(const std::array<double, 3>& d, const Listener& listener) {
  const double distance = std::sqrt(dot(d, d));
  double theta = 0.0;
  // At almost no distance the direction means nothing, so theta stays 0 and the source sits in the
  // centre.
  if (!(distance < 1e-4)) theta = std::atan2(dot(d, listener.right), dot(d, listener.forward));
  // Sources behind the listener are mirrored to the front: 135 degrees to the right becomes 45,
  // and straight behind becomes the centre.
  if (theta > kHalfPi) theta = std::numbers::pi - theta;
  if (theta < -kHalfPi) theta = -std::numbers::pi - theta;
  return (theta + kHalfPi) / std::numbers::pi * kHalfPi;
}

PanGains voice_pan(const ring::PlayCommand& c, std::uint32_t age, float rate, const Listener& listener) {
  if (c.placement != ring::Placement::Positional) {
    // No pan means full level on both sides, which differs from a pan of 0: that gives cos(pi /
    // 4), about 0.707, on each.
    if (!c.pan) return PanGains{1.0f, 1.0f, 1.0f};
    const float phi = (ov_base::clamp(*c.pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    return PanGains{std::cos(phi), std::sin(phi), 1.0f};
  }
  // The age counts samples, so the source moves along its velocity in the voice's own time: 24000
  // samples at 48 kHz is 0.5 s of travel.
  const double t = static_cast<double>(age) / rate;
  std::array<double, 3> d{};
  for (std::size_t i = 0; i < 3; ++i) d[i] = c.position[i] + c.velocity[i] * t - listener.position[i];
  const double distance = std::sqrt(dot(d, d));
  const float a = distance::distance_gain(c.law, static_cast<float>(distance));
  const double phi = pan_angle(d, listener);
  // The reverb send falls with the square root of the distance gain, so far sources sound more
  // reverberant: a gain of 0.25 leaves a send of 0.5.
  return PanGains{static_cast<float>(std::cos(phi)) * a, static_cast<float>(std::sin(phi)) * a, std::sqrt(a)};
}

std::pair<std::unique_ptr<Mixer>, MixerEnds> Mixer::create(synth::CueSynthesiser synthesiser) {
  std::unique_ptr<Mixer> mixer(new Mixer());
  mixer->ends_ = MixerEnds{std::make_shared<ring::CommandRing>(), std::make_shared<MixerShared>(),
                           std::make_shared<bank::BankTable>(), std::make_shared<voice_chat::Streams>()};
  mixer->synthesiser_ = synthesiser;
  // The slots and the pending list get their full size here; intake checks its count against
  // kPending and never grows the list.
  mixer->slots_.resize(kSlots);
  mixer->pending_.resize(kPending);
  for (std::size_t i = 0; i < emitters::kEmitters; ++i) mixer->beds_[i] = emitters::EmitterState::for_slot(i);
  mixer->set_sample_rate(48000.0f);
  // The copy shares the same objects with the caller through shared pointers. It must be made
  // before the mixer is moved into the result.
  MixerEnds ends = mixer->ends_;
  return {std::move(mixer), std::move(ends)};
}

// Brings the effects to the new rate together with rate_, since they must agree. The rate is held
// to 8000..192000 Hz, and the value returned is the one in use.
std::uint32_t Mixer::set_sample_rate(float rate) {
  rate = ov_base::clamp(rate, 8000.0f, 192000.0f);
  rate_ = rate;
  rate_u32_ = ov_base::saturating_cast<std::uint32_t>(rate);
  reverb_.set_sample_rate(rate);
  slap_.set_sample_rate(rate);
  echo_.set_sample_rate(rate);
  muffle_.set_sample_rate(rate);
  limiter_.set_sample_rate(rate);
  return rate_u32_;
}

void Mixer::render(std::span<float> out, std::uint32_t device_rate) {
  // The half hertz of slack keeps a rate that only differs by rounding from setting up the effects
  // again on each call.
  if (std::fabs(static_cast<float>(device_rate) - rate_) > 0.5f) set_sample_rate(static_cast<float>(device_rate));
  intake();
  std::size_t at = 0;
  while (at + 1 < out.size()) {
    const std::size_t samples = std::min<std::size_t>(out.size() - at, 2 * effects::kBlock);
    render_sub_block(out.subspan(at, samples), samples / 2);
    at += samples;
  }
  // An odd trailing sample (never asked for: buffers hold whole frames) stays silent rather than unwritten.
  if (at < out.size()) out[at] = 0.0f;
  write_status();
}

void Mixer::intake() {
  while (std::optional<ring::PlayCommand> message = ends_.ring->pop()) {
    const ring::PlayCommand& c = *message;
    // This comes before the finite check, so a stop works whatever its other fields hold. It also
    // clears the commands still waiting, while messages later in the ring are handled as usual.
    if (c.placement == ring::Placement::StopAll) {
      const std::uint32_t fade = ov_base::saturating_cast<std::uint32_t>(rate_ * 0.004f);
      for (voice_slot::VoiceSlot& slot : slots_) {
        // A voice that is already fading keeps its own fade. The new one is 4 ms, 192 samples at
        // 48 kHz, and at least 1, because 0 means not fading.
        if (slot.active && slot.fade == 0) slot.fade = std::max<std::uint32_t>(fade, 1);
      }
      pending_count_ = 0;
      continue;
    }
    if (!ring::is_finite(c)) {
      ++refused_;
      continue;
    }
    std::uint64_t start = 0;
    if (c.start_time) {
      // An absolute time in the past is raised to the current clock, so a late command starts at
      // once instead of being lost.
      start = std::max(ov_base::saturating_cast<std::uint64_t>(std::max(*c.start_time, 0.0) * rate_), clock_);
    } else {
      const std::uint64_t delay = ov_base::saturating_cast<std::uint64_t>(std::max(c.delay, 0.0f) * rate_);
      // The delay is capped at the room left above the clock, so that the sum cannot wrap round
      // and start the sound early.
      start = clock_ + std::min(delay, ~std::uint64_t{0} - clock_);
    }
    if (start > clock_) {
      if (pending_count_ >= kPending) {
        ++dropped_;
      } else {
        pending_[pending_count_++] = Pending{start, c};
      }
      continue;
    }
    start_voice(c, 0.0f);
  }
}

// Picks a slot, stealing a playing voice if needed, has the cue built into it and works out how
// long it lasts. The offset is the start in seconds inside the coming sub-block. Gives the length
// in samples, or nothing when the command was dropped.
std::optional<std::uint32_t> Mixer::start_voice(const ring::PlayCommand& c, float offset) {
  std::uint8_t klass = cue_table::priority_class(c.cue);
  // Sounds without a place in the world rank one class higher, up to 4, so they are harder to
  // steal.
  if (c.placement != ring::Placement::Positional && klass != 4) ++klass;
  const PanGains pan = voice_pan(c, 0, rate_, listener_);
  const float g = c.gain * cue_table::cue_gain(c.cue);
  const float audibility = std::max(pan.left, pan.right) * g;

  std::size_t playing = 0;
  std::optional<std::size_t> victim;
  float victim_weight = 0.0f;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const voice_slot::VoiceSlot& s = slots_[i];
    // Fading voices neither count against the playing limit nor can be stolen again.
    if (!s.active || s.fade != 0) continue;
    ++playing;
    const float through = std::min(static_cast<float>(s.age) / static_cast<float>(std::max<std::uint32_t>(s.length, 1)), 1.0f);
    // A voice grows easier to steal as it plays: from its full audibility at the start to a tenth
    // of it at the end. At audibility 0.5 and halfway through, the weight is 0.275.
    const float weight = s.audibility * (0.1f + 0.9f * (1.0f - through));
    // The victim is the voice of the lowest class and, within that class, the one with the least
    // weight.
    if (!victim || s.klass < slots_[*victim].klass || (s.klass == slots_[*victim].klass && weight < victim_weight)) {
      victim = i;
      victim_weight = weight;
    }
  }
  if (playing >= kPlaying) {
    const voice_slot::VoiceSlot& v = slots_[*victim];
    // The newcomer yields to a higher class, and within the same class it must be strictly louder;
    // a tie keeps the playing voice.
    if (v.klass > klass || (v.klass == klass && !(audibility > victim_weight))) {
      ++dropped_;
      return std::nullopt;
    }
    // The victim keeps its slot while it fades out, so the new voice needs another one below.
    slots_[*victim].fade = voice_slot::fade_samples(rate_);
    ++stolen_;
  }
  voice_slot::VoiceSlot* slot = nullptr;
  for (voice_slot::VoiceSlot& s : slots_) {
    if (!s.active) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    for (voice_slot::VoiceSlot& s : slots_) {
      // With no slot free, the voice with the smallest fade count gives way, as it loses the least
      // sound.
      if (s.fade != 0 && (slot == nullptr || s.fade < slot->fade)) slot = &s;
    }
  }
  if (slot == nullptr) {
    ++dropped_;
    return std::nullopt;
  }

  synth::SynthCtx ctx;
  // Partials and formant voices are written straight into the slot's storage, so only their counts
  // are stored afterwards; takes are gathered in the context and copied.
  ctx.partials = slot->partials;
  ctx.formant_voices = slot->formant_voices;
  ctx.bank = ends_.banks.get();
  ctx.seed = synth::derive_seed(c.seed);
  ctx.p[0] = c.intensity;
  ctx.p[1] = c.pitch;
  std::copy(c.params.begin(), c.params.end(), ctx.p.begin() + 2);

  const auto synthesise = [&]() { return synthesiser_ == nullptr ? 0.0f : synthesiser_(c.cue, ctx, offset); };
  float duration = 0.0f;
  const std::optional<cue_table::BankRecipe> recipe = cue_table::bank_recipe(c.cue);
  bool took = false;
  if (recipe && ends_.banks->get(recipe->row) != nullptr) {
    // Both draws come before the take is tried: r1 varies the rate, r2 the gain. If the take is
    // refused, the synthesised cue goes on from the seed they left behind.
    const float r1 = ctx.uniform();
    const float r2 = ctx.uniform();
    float gain = recipe->gain * (1.0f + 0.1f * (2.0f * r2 - 1.0f));
    const float rate = recipe->rate * (1.0f + recipe->spread * (2.0f * r1 - 1.0f));
    // The recipe's share decides how much intensity matters: with a share of 0.4 and intensity 0.5
    // the gain is 0.6 + 0.2 = 0.8 of its value. Intensity above 1 adds nothing.
    if (recipe->intensity > 0.0f) gain *= (1.0f - recipe->intensity) + recipe->intensity * std::min(c.intensity, 1.0f);
    if (recipe->lowpass > 0.0f) ctx.voice_lowpass = recipe->lowpass;
    const std::uint64_t span = recipe->count == cue_table::kAll ? ~std::uint64_t{0} : recipe->count;
    const bank::TakeResult take = bank::add_take(ctx, recipe->row, recipe->first, span, offset, gain, rate);
    if (take.added) {
      took = true;
      duration = take.length;
      if (recipe->second_layer > 0.0f) {
        const bank::TakeResult second = bank::add_take(ctx, recipe->row, 1, 1, offset, recipe->second_layer, rate);
        if (second.added) duration = std::max(duration, second.length);
      }
      // Here the synthesised cue plays on top of the take, and the longer of the two sets the
      // duration.
      if (recipe->also) duration = std::max(duration, synthesise());
    }
  }
  if (!took) duration = synthesise();

  slot->partial_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(ctx.partials_used, voice_slot::kPartials));
  slot->formant_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(ctx.formant_voices_used, voice_slot::kFormantVoices));
  slot->take_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(ctx.take_count, voice_slot::kTakes));
  std::copy_n(ctx.takes.begin(), slot->take_count, slot->takes.begin());

  slot->lowpass_state = {};
  slot->lowpass_enabled = ctx.voice_lowpass > 0.0f;
  if (slot->lowpass_enabled) slot->lowpass = dsp::lowpass(ctx.voice_lowpass / (rate_ / 2.0f), 1.0592537f);

  // The voice must outlast its longest part, so takes, partials and formant voices are all
  // compared with the nominal duration.
  float last = offset + duration;
  for (std::uint32_t i = 0; i < slot->take_count; ++i) {
    const synth::TakeRequest& t = slot->takes[i];
    const bank::SoundBank* row = ends_.banks->get(t.bank);
    if (row == nullptr) continue;
    const bank::Take& take = row->takes[std::min<std::size_t>(t.take, row->takes.size() - 1)];
    // Take frames become seconds through both rates: 4410 frames of a 44100 Hz row at rate 2 last
    // 0.05 s.
    last = std::max(last, t.start + static_cast<float>(take.len) / (row->rate * t.rate));
  }
  for (std::uint32_t i = 0; i < slot->partial_count; ++i) last = std::max(last, slot->partials[i].end);
  for (std::uint32_t i = 0; i < slot->formant_count; ++i) last = std::max(last, slot->formant_voices[i].release_end);
  // The extra sample covers the fraction cut off by trunc: 0.5 s at 48 kHz gives 24001.
  const std::uint32_t length = ov_base::saturating_cast<std::uint32_t>(std::trunc(rate_ * last) + 1.0f);

  slot->active = true;
  slot->fade = 0;
  slot->command = c;
  slot->klass = klass;
  slot->gain = g;
  slot->age = 0;
  slot->length = length;
  // Marks the last gains as left over from the slot's earlier voice, so mix_voice does not ramp
  // from them.
  slot->first_block = true;
  slot->audibility = audibility;
  return length;
}

void Mixer::render_sub_block(std::span<float> out, std::size_t n) {
  const std::uint64_t end = clock_ + n;
  const float dt = static_cast<float>(n) / rate_;
  // Commands that fall due in this sub-block start at their frame inside it.
  std::size_t i = 0;
  while (i < pending_count_) {
    if (pending_[i].start < end) {
      // The entry is copied first because its place is refilled from the end of the list. The
      // index stays put so that the entry moved in is examined too; the waiting order is not kept.
      const Pending due = pending_[i];
      pending_[i] = pending_[pending_count_ - 1];
      --pending_count_;
      // A start 120 frames into the sub-block at 48 kHz becomes an offset of 0.0025 s.
      start_voice(due.command, static_cast<float>(due.start - clock_) / rate_);
      continue;
    }
    ++i;
  }

  MixerShared& shared = *ends_.shared;
  listener_ = Listener::from_yaw({shared.listener[0].load(), shared.listener[1].load(), shared.listener[2].load()},
                                 shared.yaw.load());
  params_.effects.target = shared.sfx.load();
  params_.ambience.target = shared.ambience.load();
  params_.music.target = shared.music.load();
  params_.voice.target = shared.voice.load();
  // Mute only sets the target to 0; the level moves there through update, as for a volume change.
  params_.master.target = shared.muted.load(std::memory_order_relaxed) != 0 ? 0.0f : shared.master.load();
  params_.master_cutoff.target = shared.muffled.load(std::memory_order_relaxed) != 0 ? 650.0f : 20000.0f;
  params_.enclosure.target = shared.enclosure.load();
  const float openness = shared.openness.load();
  params_.muffle_cutoff.target = effects::muffle_target(openness);
  // A closed space keeps 0.15 of the world's level and an open one all of it. The reverb target is
  // cut twice: at openness 0.5 it is 0.65 * 0.575, about 0.37.
  params_.world_gain.target = 0.15f + 0.85f * openness;
  params_.world_reverb.target = (0.3f + 0.7f * openness) * (0.15f + 0.85f * openness);
  // The pair holds the gain at the start and at the end of the sub-block. Braced initialisers are
  // evaluated left to right, so update runs before value is read.
  bus_effects_ = {params_.effects.update(dt), params_.effects.value};
  bus_ambience_ = {params_.ambience.update(dt), params_.ambience.value};
  bus_music_ = {params_.music.update(dt), params_.music.value};

  // The sources below add to these buffers, so they must start from silence.
  for (effects::Pair* pair : {&p0_, &p1_, &p2_, &p3_, &w0_, &w1_}) pair->clear(n);
  std::fill_n(r_.begin(), n, 0.0f);
  std::fill_n(rw_.begin(), n, 0.0f);
  std::fill_n(e_.begin(), n, 0.0f);

  std::uint32_t active = 0;
  std::uint32_t partials = 0;
  for (voice_slot::VoiceSlot& voice : slots_) {
    if (!voice.active) continue;
    const PanGains pan = voice_pan(voice.command, voice.age, rate_, listener_);
    // The scratch buffer serves one source at a time and must be mixed before the next one is
    // rendered.
    voice_slot::render_voice(voice, std::span<float>(scratch_.data(), n), rate_, ends_.banks.get());
    mix_voice(voice, pan, n);
    // The check follows the mixing, so a voice's last samples are heard before its slot is freed.
    if (!voice.has_content()) {
      voice.active = false;
      voice.fade = 0;
      continue;
    }
    ++active;
    partials += voice.partial_count;
  }

  active_emitters_ = mix_emitters(n);
  params_.voice.update(dt);
  mix_chat(n, params_.voice.value);
  // Only the voices feed e_, so the echo can run here; it must come before the stages that read
  // p1_.
  echo_.process(e_, p1_, n);
  active_voices_ = active;
  active_partials_ = partials;
  peak_voices_ = std::max(peak_voices_, active);

  // Each update stands in a statement of its own because the order of evaluating function
  // arguments is not fixed, and value has to be read after it.
  const float c0 = params_.muffle_cutoff.update(dt);
  const float g0 = params_.world_gain.update(dt);
  const float f0 = params_.world_reverb.update(dt);
  // The world pairs and rw_ reach the output through this call alone, since master reads only the
  // p pairs and the reverb return.
  muffle_.process(w0_, w1_, rw_, p0_, p1_, r_, c0, params_.muffle_cutoff.value, g0, params_.world_gain.value, f0,
                  params_.world_reverb.value, n);
  const float e0 = params_.enclosure.update(dt);
  slap_.process(p0_, p1_, r_, e0, params_.enclosure.value, n);
  reverb_return_.clear(n);
  // The reverb reads r_, so it runs after the slap stage, the last one handed that buffer.
  for (std::size_t k = 0; k < n; ++k) reverb_.process(r_[k], reverb_return_.left[k], reverb_return_.right[k]);
  master(out, n);
  limiter_.process(out.first(2 * n));
  // The clock moves on only now, because the start offsets above are measured from the beginning
  // of the sub-block.
  clock_ = end;
  ++sub_blocks_;
}

// Adds the rendered voice to its bus pair and its sends, ramping from the last sub-block's gains
// to the current ones. Bus 3 ignores the world flag, has no sends and takes the effects level.
void Mixer::mix_voice(voice_slot::VoiceSlot& voice, const PanGains& pan, std::size_t n) {
  const ring::PlayCommand& c = voice.command;
  const std::uint8_t bus = c.bus;
  const std::array<float, 2>& b = bus == 1 ? bus_ambience_ : bus == 2 ? bus_music_ : bus_effects_;
  const bool world = c.world != 0;
  effects::Pair& pair = bus == 3 ? p3_
                        : bus == 1 ? (world ? w1_ : p1_)
                        : bus == 2 ? (world ? w0_ : p2_)
                                   : (world ? w0_ : p0_);
  effects::Mono& send_to = world ? rw_ : r_;
  const float g = voice.gain;
  const float s = c.reverb_send;
  const float end_left = pan.left * g * b[1];
  const float end_right = pan.right * g * b[1];
  const float end_send = pan.send * g * s * b[1];
  // A new voice begins at its own pan, so its attack is not softened by a fade from 0; later
  // sub-blocks go on from the stored gains.
  const float start_left = voice.first_block ? pan.left * g * b[0] : voice.last_left;
  const float start_right = voice.first_block ? pan.right * g * b[0] : voice.last_right;
  const float start_send = voice.first_block ? pan.send * g * s * b[0] : voice.last_send;
  const bool sends = bus != 3 && s > 0.0f;
  // Each gain steps by (end - start) / n before it is used.
  const float inv_n = 1.0f / static_cast<float>(n);
  const float step_left = (end_left - start_left) * inv_n;
  const float step_right = (end_right - start_right) * inv_n;
  float gl = start_left;
  float gr = start_right;
  for (std::size_t k = 0; k < n; ++k) {
    gl += step_left;
    gr += step_right;
    pair.left[k] += scratch_[k] * gl;
    pair.right[k] += scratch_[k] * gr;
  }
  if (sends) {
    const float step_send = (end_send - start_send) * inv_n;
    float gs = start_send;
    for (std::size_t k = 0; k < n; ++k) {
      gs += step_send;
      send_to[k] += scratch_[k] * gs;
    }
  }
  if (bus != 3 && c.echo_send > 0.0f) {
    // The echo is fed before pan and distance are applied, with a constant gain across the
    // sub-block.
    const float echo = g * c.echo_send * 0.8f * b[1];
    for (std::size_t k = 0; k < n; ++k) e_[k] += scratch_[k] * echo;
  }
  voice.last_left = end_left;
  voice.last_right = end_right;
  voice.last_send = end_send;
  voice.first_block = false;
  // Refreshed here so that the next choice of a victim reflects the present distance and bus
  // level.
  voice.audibility = std::max(pan.left, pan.right) * g * b[1];
}

// Mixes the continuous beds in the manner of the voices, but without an echo send or a bus 3
// route: a bus other than 1 or 2 uses the effects level. Gives the number of beds that sounded.
std::uint32_t Mixer::mix_emitters(std::size_t n) {
  std::uint32_t active = 0;
  const std::span<float> x(scratch_.data(), n);
  for (std::size_t i = 0; i < emitters::kEmitters; ++i) {
    emitters::EmitterState& bed = beds_[i];
    const emitters::EmitterValues v = emitters::read(ends_.shared->emitters[i]);
    if (!emitters::render_bed(bed, v, x, rate_)) continue;
    float left = 1.0f;
    float right = 1.0f;
    float send = v.reverb_send;
    if ((v.flags & emitters::kPositional) != 0) {
      const float law = v.law[3];
      // The model number travels as a float. Values from 1 up to but not including 3 are cut to 1
      // or 2, and others give model 0, so the cast never gets a value outside its range.
      const std::uint8_t model = law >= 1.0f && law < 3.0f ? static_cast<std::uint8_t>(law) : 0;
      const distance::DistanceModel model_law{v.law[0], v.law[1], v.law[2], model};
      std::array<double, 3> d{};
      for (std::size_t k = 0; k < 3; ++k) d[k] = v.position[k] - listener_.position[k];
      const float a = distance::distance_gain(model_law, static_cast<float>(std::sqrt(dot(d, d))));
      const double phi = pan_angle(d, listener_);
      left = static_cast<float>(std::cos(phi)) * a;
      right = static_cast<float>(std::sin(phi)) * a;
      send = v.reverb_send * std::sqrt(a);
    }
    const std::uint32_t bus = emitters::bus_of(v.flags);
    const bool world = (v.flags & emitters::kWorld) != 0;
    const std::array<float, 2>& b = bus == 1 ? bus_ambience_ : bus == 2 ? bus_music_ : bus_effects_;
    effects::Pair& pair = world ? (bus == 1 ? w1_ : w0_) : bus == 1 ? p1_ : bus == 2 ? p2_ : p0_;
    effects::Mono& send_to = world ? rw_ : r_;
    const std::array<float, 3> end{left * b[1], right * b[1], send * b[1]};
    // A restarted bed begins at its own gains, not at those it had when it last sounded.
    const std::array<float, 3> start =
        bed.restart ? std::array<float, 3>{left * b[0], right * b[0], send * b[0]} : bed.last_gains;
    bed.restart = false;
    for (std::size_t k = 0; k < n; ++k) {
      pair.left[k] += x[k] * ramp(start[0], end[0], k, n);
      pair.right[k] += x[k] * ramp(start[1], end[1], k, n);
      send_to[k] += x[k] * ramp(start[2], end[2], k, n);
    }
    bed.last_gains = end;
    ++active;
  }
  return active;
}

// Resamples the 48 kHz chat streams to the device rate by linear interpolation and mixes them. The
// fraction f and the two neighbouring samples stay in the stream's state, so the interpolation
// runs on across sub-blocks.
void Mixer::mix_chat(std::size_t n, float v1) {
  const double step = 48000.0 / rate_;
  for (std::size_t s = 0; s < voice_chat::kStreams; ++s) {
    voice_chat::VoiceChatStream& stream = (*ends_.chat)[s];
    voice_chat::StreamState& state = chat_[s];
    std::uint64_t read = stream.read.load(std::memory_order_relaxed);
    // The acquire load comes before the samples are read, and read is released only after they
    // have been used, so a ring place is not given back too early. The counters run on without
    // being reduced; their difference is the fill.
    std::uint64_t available = stream.write.load(std::memory_order_acquire) - read;
    // An empty stream is still mixed while it rings, so that its last samples run out to silence
    // instead of being cut.
    if (available == 0 && !state.ringing) continue;
    for (std::size_t k = 0; k < n; ++k) {
      // A loop is needed because low device rates consume several samples per frame: at 24 kHz the
      // step is 2. When the ring runs dry, zeros follow.
      while (state.f >= 1.0) {
        float sample = 0.0f;
        if (available > 0) {
          // The mask picks the right place only if kRingSize is a power of two.
          sample = stream.ring[read & (voice_chat::kRingSize - 1)];
          ++read;
          --available;
        }
        state.f -= 1.0;
        state.a = state.b;
        state.b = sample;
      }
      scratch_[k] = state.a + (state.b - state.a) * static_cast<float>(state.f);
      state.f += step;
    }
    stream.read.store(read, std::memory_order_release);
    state.ringing = state.b != 0.0f || available > 0 || state.a != 0.0f;

    const float gain = stream.gain.load();
    const bool positional = stream.positional.load(std::memory_order_relaxed) != 0;
    const bool world = stream.world.load(std::memory_order_relaxed) != 0;
    float left = gain * v1;
    float right = gain * v1;
    float send = 0.0f;
    if (positional) {
      std::array<double, 3> d{};
      for (std::size_t i = 0; i < 3; ++i) d[i] = stream.position[i].load() - listener_.position[i];
      const float p = voice_chat::proximity(std::sqrt(dot(d, d)));
      const double phi = pan_angle(d, listener_);
      left = static_cast<float>(std::cos(phi)) * p * gain * v1;
      right = static_cast<float>(std::sin(phi)) * p * gain * v1;
      // The send falls with the square root of the proximity: at 0.25 it is 0.125 of the gain.
      // Chat without a position has no send and goes to p3_.
      send = std::sqrt(p) * 0.25f * gain * v1;
    }
    effects::Pair& pair = !positional ? p3_ : world ? w0_ : p0_;
    effects::Mono& send_to = world ? rw_ : r_;
    for (std::size_t k = 0; k < n; ++k) {
      const float x = scratch_[k];
      pair.left[k] += x * ramp(state.left, left, k, n);
      pair.right[k] += x * ramp(state.right, right, k, n);
      if (positional) send_to[k] += x * ramp(state.send, send, k, n);
    }
    state.left = left;
    state.right = right;
    state.send = send;
  }
}

// Sums the buses and half the reverb return, applies the ramped master gain and the optional
// low-pass, and writes interleaved frames.
void Mixer::master(std::span<float> out, std::size_t n) {
  const float dt = static_cast<float>(n) / rate_;
  const float m0 = params_.master.update(dt);
  const float m1 = params_.master.value;
  const float cut0 = params_.master_cutoff.update(dt);
  const float cut1 = params_.master_cutoff.value;
  // The filter runs only if a cutoff lies below 0.45 of the rate. At 48 kHz that limit is 21600
  // Hz, so the open 20000 Hz still filters; at 44.1 kHz it is 19845 Hz and the signal passes
  // straight through.
  const bool filtered = cut0 < 0.45f * rate_ || cut1 < 0.45f * rate_;
  const dsp::Coeffs k = filtered ? dsp::lowpass(cut1 / (rate_ / 2.0f), 1.1220185f) : dsp::kPass;
  for (std::size_t i = 0; i < n; ++i) {
    const float m = ramp(m0, m1, i, n);
    float left = m * (p0_.left[i] + p1_.left[i] + p2_.left[i] + 0.5f * reverb_return_.left[i]);
    float right = m * (p0_.right[i] + p1_.right[i] + p2_.right[i] + 0.5f * reverb_return_.right[i]);
    if (filtered) {
      left = master_lowpass_[0].step(k, left);
      right = master_lowpass_[1].step(k, right);
    }
    // The p3_ pair joins after the filter, so muffling leaves it clear while the master gain and
    // mute still apply.
    out[2 * i] = left + m * p3_.left[i];
    out[2 * i + 1] = right + m * p3_.right[i];
  }
}

// Relaxed stores suffice for counters that stand alone. A reader may catch values of two different
// render calls and should not expect them to agree.
void Mixer::write_status() {
  MixerShared& s = *ends_.shared;
  constexpr auto relaxed = std::memory_order_relaxed;
  s.sub_blocks.store(sub_blocks_, relaxed);
  s.clock.store(clock_, relaxed);
  s.active_voices.store(active_voices_, relaxed);
  s.active_partials.store(active_partials_, relaxed);
  s.peak_voices.store(peak_voices_, relaxed);
  s.stolen.store(stolen_, relaxed);
  s.dropped.store(dropped_, relaxed);
  s.refused.store(refused_, relaxed);
  s.rate.store(rate_u32_, relaxed);
  s.active_emitters.store(active_emitters_, relaxed);
}

}  // namespace ov_audio::mixer
