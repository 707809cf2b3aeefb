/*
 * Runs the music from one state that holds smoothed weights, timers and the pattern step. Each
 * frame derives night, day and danger targets from daylight and threat, moves the weights toward
 * them, and multiplies them by the master level for both pads and notes. Notes are then sent up to
 * 0.3 s ahead with their own start times, so their timing does not depend on the frame rate.
 */
#include "ov_audio/scape/music.hpp"

#include "ov_audio/scape/send.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_audio::scape::music {
namespace {

// Indexed by pattern step. The non-zero entries must agree with kLowMask, because the mask alone
// decides whether a low note is sent.
constexpr std::array<float, 16> kLowAccent{1.0f, 0, 0, 0, 0, 0, 0.7f, 0, 1.0f, 0, 0, 0.45f, 0, 0, 0, 0};
constexpr std::array<float, 16> kHighAccent{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0.35f, 0};
constexpr std::uint32_t kLowMask = 0x941;  // steps 0, 6, 8 and 11

constexpr distance::DistanceModel kMusicLaw{2.0f, 60.0f, 1.3f, 0};

Sound note(std::uint8_t cue, double start, float gain, float intensity, float pitch, float reverb) {
  Sound s;
  s.cue = cue;
  s.start = start;
  s.law = kMusicLaw;
  s.gain = gain;
  s.intensity = intensity;
  s.pitch = pitch;
  s.reverb = reverb;
  s.world = 0;
  s.bus = 2;
  return s;
}

void pad(mixer_client::MixerClient& client, std::size_t slot, std::uint32_t preset, float level, float reverb) {
  emitters::EmitterValues v;
  v.preset = preset;
  v.level = level;
  v.level_time = 0.05f;
  v.tone = 0.0f;
  v.tone_time = 0.1f;
  v.reverb_send = reverb;
  v.law = {2.0f, 60.0f, 1.3f, 0.0f};
  v.flags = emitters::kMusicBus;
  set_emitter(client, slot, v);
}

}  // namespace

void update_music(MusicState& m, double now, double dt, float daylight, float threat,
                  mixer_client::MixerClient& client) {
  if (!m.started) {
    // Nothing is marked as started before the client is enabled, so the 3 s master fade and the
    // first delays count from that moment.
    if (!client.enabled) return;
    m.started = true;
    m.master_target = 1.0f;
    m.master_time = 3.0f;
    m.next_chime = now + 4.0;
    m.next_phrase = now + 2.0;
    m.next_step = now + 0.1;
  }

  const float n = unit(daylight);
  float scale = 1.0f;
  // The ends are set exactly; the float cosine at full day would leave a small remainder.
  if (n == 0.0f) {
    m.night_target = 1.0f;
    m.day_target = 0.0f;
  } else if (n == 1.0f) {
    m.night_target = 0.0f;
    m.day_target = 1.0f;
    scale = 0.8f;
  } else {
    m.night_target = std::cos(n * std::numbers::pi_v<float> / 2.0f);
    m.day_target = std::sin(n * std::numbers::pi_v<float> / 2.0f);
    scale = 1.0f - 0.2f * n;
  }
  // Daylight takes up to a fifth off the danger level: full threat gives 0.75 at night and 0.6 by
  // day.
  m.danger_target = std::min(threat, 1.0f) * 0.75f * scale;

  const auto k = [dt](double tau) { return static_cast<float>(1.0 - std::exp(-dt / tau)); };
  m.danger = approach(m.danger, m.danger_target, k(1.5));
  m.day = approach(m.day, m.day_target, k(0.35));
  m.night = approach(m.night, m.night_target, k(0.35));
  // The floor keeps a master time of 0 from dividing by zero; the level then follows its target
  // almost at once.
  m.master = approach(m.master, m.master_target, k(std::max(m.master_time, 0.001f)));

  pad(client, 4, 16, m.night * m.master, 0.35f);
  pad(client, 5, 17, m.day * m.master, 0.4f);

  for (double* t : {&m.next_chime, &m.next_phrase, &m.next_step}) {
    if (now - 1.0 > *t) *t = now + 0.05;
  }
  const double h = now + 0.3;

  if (h > m.next_chime) {
    if (m.night_target >= 0.01f) {
      const auto i = std::min(static_cast<std::size_t>(7.0f * draw(m.rng)), std::size_t{6});
      send(client, note(113, m.next_chime, m.night * m.master, 1.0f, kChimes[i] / 440.0f, 0.8f));
    }
    m.next_chime += 6.0 + 7.0 * draw(m.rng);
  }

  if (h > m.next_phrase) {
    if (m.day_target >= 0.01f) {
      std::size_t notes = 1;
      // About 65% of phrases have a single note; the rest are split evenly between two and three.
      if (draw(m.rng) < 0.35f) notes = static_cast<std::size_t>(2.0f * draw(m.rng)) == 0 ? 2 : 3;
      auto i = std::min(static_cast<std::size_t>(9.0f * draw(m.rng)), std::size_t{8});
      for (std::size_t note_k = 0; note_k < notes; ++note_k) {
        const float u = draw(m.rng);
        const float timbre = draw(m.rng);
        const double start = m.next_phrase + static_cast<double>(note_k) * (0.28 + 0.12 * static_cast<double>(u));
        send(client, note(timbre < 0.4f ? 115 : 114, start, m.day * m.master, 1.0f, kPhrase[i] / 440.0f, 0.6f));
        // The phrase walks one table entry up or down per note. At either end of kPhrase a step
        // outward repeats the same entry.
        if (draw(m.rng) >= 0.5f) {
          i = std::min<std::size_t>(i + 1, 8);
        } else if (i > 0) {
          --i;
        }
      }
    }
    m.next_phrase += 2.5 + 3.5 * draw(m.rng);
  }

  while (h > m.next_step) {
    // Only the sending is skipped when danger is faint. The step and its time still advance, so
    // the pulse comes back in rhythm.
    if (m.master * m.danger >= 0.002f) {
      const std::uint64_t s = m.step;
      if (((kLowMask >> s) & 1u) != 0) {
        send(client, note(116, m.next_step, m.master * m.danger, kLowAccent[s], 1.0f, 0.0f));
        ++m.steps_played;
      }
      // Bit 1 is ignored, so this matches steps 12 and 14, the non-zero entries of kHighAccent.
      if ((s & 0b1101u) == 0b1100u) {
        send(client, note(117, m.next_step, m.master * m.danger, kHighAccent[s], 1.0f, 0.0f));
        ++m.steps_played;
      }
    }
    m.step = (m.step + 1) % 16;
    m.next_step += kStep;
  }
}

}  // namespace ov_audio::scape::music
