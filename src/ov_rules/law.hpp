// This file defines the lines people speak when the law is at work (an arrest, a fine, a theft, a murder, a
// shut gate): the constant table of line variants per situation and `law_line`, which picks the variant a
// speaker says at a moment and fills in the place name and the fine. The law, fighting and graves systems
// call it; the line becomes a speech bubble and a HUD line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_rules::law {

// A situation in which the law speaks. Each has three line variants except `WantedSeen`, which has two.
enum class LawSituation : std::uint8_t {
  Escort = 0,
  Jailed = 1,
  Released = 2,
  EscapeFound = 3,
  ComeOut = 4,
  ThiefSeen = 5,
  BreakIn = 6,
  HelpCry = 7,
  Trespass = 8,
  Halt = 9,
  FineDemand = 10,
  FinePaid = 11,
  Arrest = 12,
  Chase = 13,
  ToArms = 14,
  WantedBarred = 15,
  Refused = 16,
  WantedSeen = 17,
  MurderCry = 18,
  GraveRobbing = 19,
  HorseTheft = 20,
  CallWatch = 21,
  Yield = 22,
  Disarm = 23,
  KnockedOut = 24,
  Blocked = 25,
  LostThem = 26,
  ShutGate = 27,
  NonePass = 28,
  BodyFound = 29,
  Mourning = 30,
  KinVow = 31,
  KinAttack = 32,
  Hurt = 33,
  FightBack = 34,
  Flee = 35,
  MurdererSeen = 36,
};

// Number of situations.
inline constexpr std::size_t kLawSituationCount = 37;

// The words that stand in for a missing place name and a missing fine.
inline constexpr std::string_view kNoPlace = "this town";
inline constexpr std::string_view kNoFine = "0";

// The line variants of a situation, unfilled: "{place}" stands for the town whose law is meant and
// "{fine}" for the fine in gold. A situation past the table stops the program.
std::span<const std::string_view> law_variants(LawSituation situation);

// The variant of a situation's line a speaker says at a moment of the caller's time count, unfilled (as
// `law_variants` holds it): `law_line` fills it in. A caller whose lines hold no "{place}" or "{fine}" can
// use it as it is, without building a string.
std::string_view law_variant(LawSituation situation, std::uint32_t speaker_id, std::uint32_t time_count);

// The line a speaker says in a situation at a moment of the caller's time count. One speaker keeps the
// same variant for 32 consecutive counts; speakers at the same moment tend to say different ones. The first
// "{place}" becomes the place name (or "this town"), the first "{fine}" the fine in plain digits (or "0").
// A situation past the table stops the program.
std::string law_line(LawSituation situation, std::uint32_t speaker_id, std::uint32_t time_count,
                     std::optional<std::string_view> place_name, std::optional<std::uint32_t> fine);

}  // namespace ov_rules::law
