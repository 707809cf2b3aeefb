/*
 * Turns a place-kind name into a sparse set of mix settings, and supplies the full default mix
 * that such settings are laid over. The data is one constant table with a row per kind, written in
 * mix channel order, where NaN marks a channel the kind leaves alone. A lookup scans the table for
 * the exact name and copies the row's real numbers into a fresh record, whose entries are rotated
 * against the channels. Both functions return new values and keep no state, so they can be called
 * in any order.
 */
#include "ov_audio/places.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace ov_audio::places {
namespace {

constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();

struct Kind {
  std::string_view name;
  // A row has to spell out all 26 values. A shorter list would still compile, but the language
  // fills the tail with 0.0 and not NaN, so the kind would set those channels to 0 instead of
  // leaving them alone.
  std::array<float, 26> channels;  // by mix channel; NaN where the kind sets nothing
};

// The place kinds by mix channel 0 to 25 ("shore" shares "water"'s row).
constexpr std::array<Kind, 19> kKinds{{
    {"fen",
     {kAbsent, kAbsent, 0.5f, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.4f,    6.0f, kAbsent, 0.0f,
      0.7f,    kAbsent, 0.8f, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.9f, kAbsent, kAbsent}},
    {"ice", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
             kAbsent, kAbsent, 2.0f,    0.0f,    0.0f,    0.55f,   1.3f,    0.25f,   kAbsent,
             kAbsent, kAbsent, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent}},
    {"dark",
     {1.6f, 0.8f, 3.0f,  kAbsent, kAbsent, kAbsent, kAbsent, 0.08f,   kAbsent, kAbsent, kAbsent, kAbsent, 0.05f,
      0.3f, 0.4f, 0.04f, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"moor", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 1.4f,    0.2f,    kAbsent,
              kAbsent, kAbsent, kAbsent, 0.25f,   kAbsent, 1.4f,    1.5f,    kAbsent, kAbsent,
              kAbsent, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"rock", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.15f,  kAbsent,
              kAbsent, kAbsent, kAbsent, 0.7f,    kAbsent, kAbsent, 1.15f,   0.15f,  kAbsent,
              kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"snow", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
              kAbsent, kAbsent, 0.3f,    0.0f,    0.0f,    0.55f,   1.3f,    0.25f,   kAbsent,
              kAbsent, kAbsent, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent}},
    {"pines", {kAbsent, kAbsent, kAbsent, 0.15f,   0.3f,    kAbsent, kAbsent, kAbsent, kAbsent,
               kAbsent, kAbsent, kAbsent, 0.6f,    kAbsent, 1.1f,    kAbsent, kAbsent, kAbsent,
               kAbsent, 1.0f,    kAbsent, kAbsent, 0.4f,    kAbsent, kAbsent, kAbsent}},
    {"water", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
               1.1f,    kAbsent, kAbsent, 0.6f,    kAbsent, kAbsent, 1.15f,   kAbsent, kAbsent,
               kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 1.0f,    kAbsent}},
    {"downs", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 1.2f,    0.2f,    kAbsent, kAbsent,
               kAbsent, kAbsent, kAbsent, 0.5f,    kAbsent, 1.2f,    1.3f,    kAbsent, kAbsent,
               kAbsent, kAbsent, 0.35f,   kAbsent, 0.5f,    kAbsent, kAbsent, kAbsent}},
    {"meadow", {kAbsent, kAbsent, kAbsent, 0.15f,   kAbsent, 1.6f,    kAbsent, kAbsent, kAbsent,
                kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
                kAbsent, kAbsent, kAbsent, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent}},
    {"fields", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 2.0f,    kAbsent, kAbsent, kAbsent,
                kAbsent, kAbsent, kAbsent, 0.9f,    kAbsent, kAbsent, 1.1f,    kAbsent, kAbsent,
                kAbsent, kAbsent, kAbsent, kAbsent, 0.8f,    kAbsent, kAbsent, kAbsent}},
    {"forest", {kAbsent, kAbsent, kAbsent, 0.35f,   0.4f,    kAbsent, kAbsent, kAbsent, kAbsent,
                kAbsent, kAbsent, kAbsent, 1.4f,    kAbsent, kAbsent, 0.9f,    kAbsent, kAbsent,
                1.0f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"autumn", {kAbsent, kAbsent, kAbsent, kAbsent, 0.3f,    kAbsent, kAbsent, 0.2f,    kAbsent,
                kAbsent, kAbsent, kAbsent, 0.8f,    kAbsent, kAbsent, 1.05f,   kAbsent, kAbsent,
                1.2f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"blossom", {kAbsent, kAbsent, kAbsent, 0.3f,    kAbsent, 0.2f,    kAbsent, kAbsent, kAbsent,
                 kAbsent, kAbsent, kAbsent, 1.5f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
                 0.4f,    kAbsent, kAbsent, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent}},
    {"redrock", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.8f, 1.6f,
                 kAbsent, kAbsent, kAbsent, 0.4f,    kAbsent, kAbsent, 1.1f,    0.6f, kAbsent,
                 kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.7f}},
    {"glowcap",
     {0.6f, 0.4f, 2.0f,  kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 0.15f,
      0.3f, 0.4f, 0.04f, kAbsent, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"drowned",
     {0.7f, 0.3f, 2.0f, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 5.0f, kAbsent, 0.0f,
      0.6f, 0.5f, 0.5f, kAbsent, 0.5f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 1.0f, kAbsent, kAbsent}},
    {"urskogen", {0.8f,    kAbsent, kAbsent, 0.2f,    0.8f,    kAbsent, kAbsent, kAbsent, kAbsent,
                  kAbsent, kAbsent, kAbsent, 0.9f,    kAbsent, kAbsent, 0.3f,    kAbsent, 0.3f,
                  0.7f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    {"gorgefloor",
     {kAbsent, kAbsent, 0.6f, kAbsent, kAbsent, kAbsent, kAbsent, 0.6f,    1.2f,    kAbsent, kAbsent, kAbsent, 0.5f,
      kAbsent, kAbsent, 0.8f, 1.0f,    kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, 1.0f}},
}};

}  // namespace

distance::MixParams default_mix() {
  distance::MixParams mix{};
  // The index here is the mix channel itself. In a record from place_kind the same four channels
  // are entries 0 to 3, so the two forms must not be indexed alike.
  for (std::size_t c = 12; c <= 15; ++c) mix[c] = 1.0f;
  return mix;
}

distance::MixOverrides place_kind(std::string_view name) {
  distance::MixOverrides record{};
  // The alias is resolved before the search and changes only the local view of the name. A table
  // row called "shore" would therefore never be reached.
  if (name == "shore") name = "water";
  // Names are 3 to 10 bytes long: any other length is no kind without a comparison.
  if (name.size() < 3 || name.size() > 10) return record;
  // Row order does not affect the result, since whole names are compared and no two rows share
  // one. A new kind with a name outside the length bounds above is never found unless they are
  // widened too; "fen" and "gorgefloor" are the present extremes.
  for (const Kind& kind : kKinds) {
    if (kind.name != name) continue;
    for (std::size_t c = 0; c < 26; ++c) {
      // The test has to be isnan, as NaN compares unequal even to itself. The shift by 14 cancels
      // the record's own offset of 12, because 14 + 12 = 26. For "fen", channel 12 (0.0) goes to
      // entry 0, channel 10 (6.0) to entry 24 and channel 23 (0.9) to entry 37 mod 26 = 11.
      if (!std::isnan(kind.channels[c])) record[(c + 14) % 26] = kind.channels[c];
    }
    break;
  }
  return record;
}

}  // namespace ov_audio::places
