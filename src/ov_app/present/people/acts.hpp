// This file defines what a townsperson's figure does each frame, chosen from its view: the act it plays (of
// the 38 of the people clip set's act table, `ov_anim::kActNames`), the gesture layered on top (of the 12
// named layers, `ov_anim::kNamedLayers`), what it holds (its dress code and the held item that code gives),
// and how far a seated figure is raised. Every choice is a pure function of its inputs, so that the per-frame
// sync (people.hpp) only strings them together.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::people::acts {

// Act numbers used by name below (the act table's order).
inline constexpr std::uint8_t kIdle = 0, kSit = 1, kHammer = 2, kScythe = 3, kSweep = 4, kDrink = 5, kFiddle = 6,
                              kMend = 7, kGuard = 8, kMourn = 9, kWeed = 10, kCower = 11, kThreaten = 12,
                              kTune = 13, kChop = 14, kSticks = 15, kSleep = 16, kAbed = 17, kClimb = 34,
                              kSaw = 32, kScrape = 33, kThrow = 31, kGroundOut = 35;
// Gestures: 0 talk … 5 rainHunch are held while chosen; 6 wave … 9 shout play once.
inline constexpr std::uint8_t kTalk = 0, kCarry = 1, kLead = 2, kFlee = 3, kRainHand = 4, kRainHunch = 5, kWave = 6,
                              kNod = 7, kFlinch = 8, kShout = 9;
inline constexpr std::uint8_t kNoGesture = 255;
inline constexpr std::uint8_t kUnchosen = 254;
// The lowest doing code of ground work and of keeping a shop.
inline constexpr std::uint8_t kGroundWork = 37, kKeepShop = 38;

// A work station's act: its trade word's act and, for "hew", "saw" and "scrape", the dress code it sets.
struct StationAct {
  std::uint8_t act = 0;
  std::optional<std::uint8_t> dress_code;
  friend bool operator==(const StationAct&, const StationAct&) = default;
};
std::optional<StationAct> station_act(std::string_view word);

// The dress code a doing code gives (unless a station set one), with the record's current code `current`:
// `standing` the person stands, `settled` it is at its spot, `moved` how far it is from its last stand.
std::uint8_t dress_code(std::uint8_t doing, bool standing, bool settled, std::uint8_t held, std::uint8_t current,
                        double moved);

// What a dress code makes the figure hold, and its option bytes: the carry option (8), the hand option (3) and
// the side option (7); absent options keep the dress's.
struct Holding {
  std::uint8_t held = 0;
  std::optional<std::uint8_t> carry, hand, side;
  friend bool operator==(const Holding&, const Holding&) = default;
};
// `class_item` is the dress class's own item (code 0), `sex` the dress request's sex byte.
Holding holding(std::uint8_t code, std::uint8_t class_item, std::uint8_t sex);

struct ActChoice {
  std::uint8_t act = 0;
  std::uint8_t gesture = kNoGesture;
  friend bool operator==(const ActChoice&, const ActChoice&) = default;
};
// The act and gesture of a person: climbing climbs; a station act plays as it is; a standing person (or one
// whose doing code is played on the move) plays its doing code's act, with its held item and whether it
// lies in bed; a walker idles. Doing codes 37 (ground work) pick one of three ground acts by the seed.
ActChoice choose_act(std::uint8_t doing, bool standing, bool climbing, std::optional<std::uint8_t> station,
                     std::uint8_t held, bool in_bed, std::int32_t seed);

// The activity name a shopkeeper plays for its building's trade name ("idle" for a trade not known).
std::string_view shop_activity(std::string_view trade);

// The gesture after the corrections: fleeing at 3.7 m/s or faster (never the guards, role kinds 9 and 10, nor
// doing code 11), a rain gesture for a walker out of its spot, a talker's turns (doing code 6).
std::uint8_t corrected_gesture(std::uint8_t gesture, std::uint8_t doing, std::uint8_t role, double speed, bool settled,
                               float rain, std::int32_t seed, double clock, double talk_phase);

// The lift a frame of `dt` seconds leaves: toward 0.95 − 0.46 × height / 1.72 m for a seated stander (doing
// code 31), else toward 0, by min(4 dt, 1) of the way.
float lift_step(float lift, std::uint8_t doing, bool standing, float height, float dt);

// The once-played gesture of a reaction kind (0 wave, 1 nod, 2 flinch, 4 shout), none for another.
std::optional<std::uint8_t> reaction_gesture(std::uint8_t kind);

}  // namespace ov_app::people::acts
