// This file defines the formant voice builder, `formant_voice`: the spoken sounds of people (grunts, shouts,
// cries, whispered breaths) built as `FormantVoice` records from a built-in inventory of words. The cue's
// p2 picks the voice kind (0..9), p3 the word, p4 the effort and p5..p9 the voice's own values (pitch,
// vocal tract scale, breath loudness, roughness, clarity). Each syllable of the word becomes one record with
// drawn duration, pitch and formant scale, its gain normalised by an A-weighted loudness estimate; a synth
// voice holds 3, further syllables are counted as dropped.
//
// The inventory: 10 kinds with 4, 3, 4, 3, 3, 3, 2, 3, 3, 3 words, 36 syllables in all (kind 8 word 2 and
// kind 9 words 0 and 1 have two, kind 9 word 2 three). Kind 0 word 0 and kind 9 word 2 are fixed rows of
// the game's design; the others are authored in the same form from the classic vowel targets of an adult
// male voice (730/1090/2440/3400 "ah", 640/1190/2390/3300 "uh", 330/870/2240/3300 "oo", 270/2290/3010/3500
// "ee" and their neighbours).
#pragma once

#include "ov_audio/synth.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_audio::speech {

inline constexpr std::size_t kKinds = 10;

// Words per voice kind and the kind's brightness shelf, dB.
inline constexpr std::array<std::uint8_t, kKinds> kWordCounts{4, 3, 4, 3, 3, 3, 2, 3, 3, 3};
inline constexpr std::array<float, kKinds> kShelfGains{2, 5, 2, 4, 0, 0, 0, 1, 3, 1};

struct PitchPoint {
  float rel = 0.0f;     // 0..1 of the syllable
  float ratio = 1.0f;   // of the pitch base
  float jitter = 0.0f;  // above 0: the point's value is jittered by this much
};
struct LevelPoint {
  float rel = 0.0f;
  float level = 0.0f;
};
struct FormantPoint {
  float rel = 0.0f;
  std::array<float, 4> f{};  // F1..F4, Hz
};

// One syllable of the inventory.
struct Syllable {
  std::array<PitchPoint, 6> pitch{};
  std::uint8_t pitch_count = 0;
  std::array<LevelPoint, 6> amp{};
  std::uint8_t amp_count = 0;
  std::array<FormantPoint, 6> formants{};
  std::uint8_t formant_count = 0;
  float duration = 0.0f;         // s
  float duration_jitter = 0.0f;
  float offset = 0.0f;           // s from the word's start
  float onset = 0.0f;            // onset breath level
  float onset_cap = 0.0f;        // s, the onset breath's longest time
  float sustained = 0.0f;        // sustained breath level
  float tail = 0.0f;             // breath tail level
  float growl = 0.0f;
  float growl_end = 1.0f;        // growl end factor
  float swing = 0.0f;            // intonation swing, octaves
  float bandwidth = 1.0f;        // bandwidth scale
  bool whisper = false;
};

// The syllables of word `word` of kind `kind` (both in range), in order.
std::span<const Syllable> word(std::size_t kind, std::size_t word);

// The A-weighting curve divided by 0.794 (about 1 at 1 kHz).
float a_weight(float f);

// The loudness estimate U of a voiced syllable at pitch base `g`, formant scale `h`, with the first
// formant's resonance `f1_db` and the Q of F2..F4: at least 0.02.
float loudness(const Syllable& s, float g, float h, float f1_db, const std::array<float, 3>& q);

// The segments of a syllable's pitch deviation curve for a duration of `d` s: the nearest whole number of
// 0.05 s steps, kept within 2..5.
int deviation_segments(float d);

// Builds the word the cue's parameters name into the context from `t`; gives its length (0 for none).
float formant_voice(synth::SynthCtx& ctx, float t);

}  // namespace ov_audio::speech
