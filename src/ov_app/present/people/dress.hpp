// This file defines how a townsperson is dressed and built before the crowd draws it: the dress request made
// from the realm's record of the person (`dress_request`, with its wealth word read by `wealth_of`), the dress
// class and held item of its role (`dress_class`), which of the three bodies draws it (`body_slot`; the body
// measures of that body are `ov_anim::bodies::body_measures`), and the person's own posture and motion traits
// drawn from a hash of its identifier (`person_hash`, `motion_traits`, `posture`). Everything here is pure: the
// same person gives the same figure on every run and thread.
#pragma once

#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_rules/people/realm.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::people::dress {

// A person's work station in its place: its kind, where it stands and its trade word ("saw", "hew", ...).
struct Station {
  std::uint8_t kind = 0;
  double x = 0.0, z = 0.0;
  std::string_view word;
  friend bool operator==(const Station&, const Station&) = default;
};

// What the realm says about a person, as the looks builder is asked for it, with the station it works at and
// the trade of the shop it keeps.
struct DressRequest {
  std::string_view work;  // the person's craft, empty without one
  std::string_view shop;  // the trade name of the building where the person keeps shop, empty without one
  std::optional<Station> station;
  double age = 0.0;       // years
  std::uint32_t person = 0;     // the person's index in the people view
  std::uint32_t variation = 0;  // the looks variation
  std::uint32_t seed = 0;       // the looks seed
  std::uint8_t role = 0;   // the role kind
  std::uint8_t wealth = 1;  // 0 poor, 1 common, 2 comfortable
  std::uint8_t sex = 0;     // 1 a woman
  std::uint8_t without_work = 0;  // 1: the person has no work name
  friend bool operator==(const DressRequest&, const DressRequest&) = default;
};

// The wealth byte of a household's standing word: "poor" 0, "comfortable" 2, anything else 1.
std::uint8_t wealth_of(std::string_view word);

// The dress request of person `index` of `view`: its craft, age, index, role and sex, its household's wealth;
// its id gives the looks variation and seed. Its work station is its own work place in its place, and its shop
// the building it keeps there (else the building of that work place).
DressRequest dress_request(const ov_rules::people::realm::PeopleRealm& view, std::uint32_t index);

struct DressClass {
  std::uint8_t dress_class = 5;
  std::uint8_t held = 0;  // the held item code
  friend bool operator==(const DressClass&, const DressClass&) = default;
};
// The dress class and held item of a request's role (a person without work holds nothing).
DressClass dress_class(const DressRequest& request);

// The figure's option bytes and held item after the guards' variations, handed to the looks builder.
struct DressInput {
  std::array<std::uint8_t, 8> options{2, 0, 0, 0, 0, 0, 2, 0};  // option 1 first
  std::uint8_t held = 0;
};
DressInput dress_input(const DressRequest& request, const DressClass& dressed);

inline constexpr std::uint8_t kMan = 0, kWoman = 1, kChild = 2;

// The body a person is drawn with: a covered figure or outfit 6 the man's; a young person below 1.42 m
// (female) or 1.5 m (male) a child's; another female the woman's; everyone else the man's.
std::uint8_t body_slot(bool covered, std::uint8_t outfit, std::uint8_t age_class, bool female, float height);

// The person hash over `id` with mixing constant `mix`: a value in [0, 1).
float person_hash(std::uint32_t id, std::uint32_t mix);

struct MotionTraits {
  bool side = false;
  bool rare = false;
  float lean = 0.0f;
  float shoulder = 0.0f;          // the left shoulder's drop
  std::array<float, 12> trait{};  // traits 1 to 12 at [0] to [11]
  float p1 = 0.0f, p2 = 0.0f;     // posture terms
  friend bool operator==(const MotionTraits&, const MotionTraits&) = default;
};
// The traits of person `id` of build type `build` (0..3), age class `age` (0..2) and garment value `garment`.
MotionTraits motion_traits(std::uint32_t id, std::uint8_t build, std::uint8_t age, std::uint8_t garment);

// The posture rotations the traits give six bones: spine, chest, neck, head, left and right shoulder.
struct PostureBone {
  std::string_view bone;
  ov_anim::Quat rotation;
};
std::array<PostureBone, 6> posture(const MotionTraits& traits);

// The gait class of a person (which locomotion clip it walks with).
std::uint8_t gait_class(std::uint8_t age_class, bool female, std::uint8_t garment, bool child);

}  // namespace ov_app::people::dress
