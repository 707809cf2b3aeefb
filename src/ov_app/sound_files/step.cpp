/*
 * Each frame takes in finished settings reads, banks and device lists first, then publishes the
 * listener, then sends one-shot cues through the sender. Without a sender the frame ends after the
 * loading half, so the clocks stand still and interface presses are not taken. Two clocks grow by
 * the frame time: `voice_clock` times the held click, `director_clock` the rattles and the pulse.
 * Settings are not written while a start-up read is held, because the levels in the state may
 * still be the ones from before the file.
 */
#include "ov_app/sound_files/step.hpp"

#include "ov_app/ui/input.hpp"
#include "ov_audio/settings.hpp"
#include "ov_base/log.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::sound_files {
namespace {

using ov_audio::ring::Placement;
using ov_audio::ring::PlayCommand;

// Advances the caller's xorshift state and keeps its top 24 bits, which a float holds exactly, so
// the result lies in 0 to just under 1. The state must not be 0, which would stay 0.
float unit(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s >> 8) * 0x1p-24f;
}

PlayCommand request(float gain, std::uint8_t bus = 0) {
  PlayCommand c;
  c.law = {2.0f, 60.0f, 1.3f, 0};
  c.gain = gain;
  c.bus = bus;
  return c;
}

// Stays true as long as either blob is held, also when its result has arrived but has not been
// taken.
bool reads_pending(const SoundState& s) { return s.settings_read.blob.has_value() || s.migration_read.blob.has_value(); }

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

double forward(double dt) { return dt > 0.0 ? dt : 0.0; }  // a negative or NaN step adds nothing

}  // namespace

// Only the mixer's copy is limited; the settings in the state keep their values, and those are
// what gets written to the file.
void share_levels(SoundState& state) {
  const auto& s = state.settings;
  if (state.ends.shared) {
    auto& shared = *state.ends.shared;
    shared.master.store(std::clamp(s.master, 0.0f, 1.0f));
    shared.sfx.store(std::clamp(s.effects, 0.0f, 1.0f));
    shared.ambience.store(std::clamp(s.ambience, 0.0f, 1.0f));
    shared.music.store(std::clamp(s.music, 0.0f, 1.0f));
    shared.voice.store(std::clamp(s.voice, 0.0f, 1.0f));
    shared.muted.store(s.muted ? 1 : 0, std::memory_order_relaxed);
  }
}

void apply_text(SoundState& state, std::string_view text) {
  state.settings = ov_audio::settings::read_settings(text);
  share_levels(state);
  if (state.output != nullptr) state.output->set_device(state.settings.output);
}

void read_settings_files(SoundState& state) {
  // The start-up read of "audio.txt".
  if (state.settings_read.blob) {
    blob::Taken taken = blob::blob_take(state.settings_read);
    if (taken.kind == blob::Taken::Kind::Text) {
      apply_text(state, taken.text);
    } else if (taken.kind == blob::Taken::Kind::NoText && state.migration_storage) {
      // Moving the handle out and clearing the optional lets the older file be read once only: a
      // later empty result finds no storage here.
      ov_platform::storage::Storage storage = std::move(*state.migration_storage);
      state.migration_storage.reset();
      state.migration_read.name = std::string(kOldSettingsFile);
      state.migration_read.blob = storage.read(kOldSettingsFile);
    }
  }
  // The one read of the older file: applied, written as "audio.txt", removed.
  if (state.migration_read.blob) {
    blob::Taken taken = blob::blob_take(state.migration_read);
    if (taken.kind == blob::Taken::Kind::Text) {
      apply_text(state, taken.text);
      if (!reads_pending(state) && state.settings_storage) {
        blob::retain_pending_blobs(state.pending_writes);
        state.pending_writes.push_back(
            state.settings_storage->write(kSettingsFile, bytes_of(ov_audio::settings::to_text(state.settings))));
      }
      if (state.settings_storage) state.pending_writes.push_back(state.settings_storage->remove(kOldSettingsFile));
    }
  }
  if (state.settings_storage) blob::retain_pending_blobs(state.pending_writes);
}

// A refused write is dropped without a sign to the caller; nothing queues it for later.
void write_settings(SoundState& state) {
  if (reads_pending(state) || !state.settings_storage) return;
  blob::retain_pending_blobs(state.pending_writes);
  state.pending_writes.push_back(
      state.settings_storage->write(kSettingsFile, bytes_of(ov_audio::settings::to_text(state.settings))));
}

void step(SoundState& state, const StepInput& in) {
  read_settings_files(state);
  if (state.ends.banks) load_banks(state.banks, *state.ends.banks);
  if (state.listing) {
    if (auto lists = ov_platform::audio::devices::take_lists(state.listing, state.output)) {
      state.device_lists = std::move(*lists);
    }
  }
  state.output_missing = state.output != nullptr && state.output->device_missing();

  if (!state.sender) return;
  auto& sender = *state.sender;
  // Set before any cue below, since a disabled sender puts nothing on the ring.
  sender.enabled = state.output_open;
  auto& shared = sender.shared();
  for (std::size_t k = 0; k < 3; ++k) shared.listener[k].store(in.listener[k]);
  shared.yaw.store(in.yaw);
  shared.muffled.store(in.muffled ? 1 : 0, std::memory_order_relaxed);

  state.voice_clock += forward(in.dt);

  // One click however many controls were activated; held a moment for an output that is about to open.
  if (ui::take_activations() != 0) {
    state.click_pending = true;
    state.click_time = state.voice_clock;
  }
  if (state.click_pending) {
    // The open output is checked before the age, so a click still held plays even if this frame
    // took it past 0.4 s.
    if (sender.enabled) {
      state.click_pending = false;
      sender.send(149, request(1.0f, 3));
    } else if (state.voice_clock - state.click_time > 0.4 || (state.engine_handed && !state.output_open)) {
      state.click_pending = false;
    }
  }

  state.director_clock += forward(in.dt);
  const double now = state.director_clock;

  // Skeletons standing close rattle now and then; each keeps its own wait.
  std::size_t k = 0;
  for (const SoundBeing& being : state.beings) {
    if (being.kind != 2 || (being.state != 2 && being.state != 3)) continue;
    auto it = std::find_if(state.being_timers.begin(), state.being_timers.end(),
                           [&](const BeingTimer& t) { return t.id == being.id; });
    if (it == state.being_timers.end()) {
      const float u = unit(state.creature_draw);
      state.being_timers.push_back({being.id, now + 1.0 + 4.0 * static_cast<double>(u)});
      // The append may have moved the vector's storage, so the iterator is taken afresh.
      it = state.being_timers.end() - 1;
    }
    // Slots before `k` belong to beings already met this frame. With timers 9, 10, 11 and beings
    // 10, 9 the order becomes 10, 9, 11, and the resize to 2 drops 11.
    std::iter_swap(it, state.being_timers.begin() + static_cast<std::ptrdiff_t>(k));
    BeingTimer& timer = state.being_timers[k];
    const double dx = being.position[0] - in.listener[0];
    const double dz = being.position[2] - in.listener[2];
    // A timer that runs out beyond 12 m stays due, so the skeleton rattles as soon as it comes
    // close.
    if (now >= timer.due && std::sqrt(dx * dx + dz * dz) < 12.0) {
      PlayCommand c = request(1.0f);
      c.placement = Placement::Positional;
      c.position = {being.position[0], being.position[1] + 1.6, being.position[2]};
      sender.send(31, c);
      const float u = unit(state.creature_draw);
      timer.due = now + 4.0 + 6.0 * static_cast<double>(u);
    }
    ++k;
  }
  state.being_timers.resize(k);

  // The low-health pulse.
  if (in.pulse && in.health < 0.3 && !state.low_health_off && now >= state.pulse_next) {
    // At health 0.1 the gain is 0.8 + 2 × 0.2 = 1.2 and the next pulse comes after 0.55 + 0.18 =
    // 0.73 s; lower health is louder and faster.
    const float h = static_cast<float>(in.health);
    sender.send(17, request(0.8f + 2.0f * (0.3f - h)));
    state.pulse_next = now + 0.55 + 1.8 * in.health;
  }
}

}  // namespace ov_app::sound_files
