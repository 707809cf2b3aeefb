// This file defines `Postings`, the state of the towns' notice boards, and the records it is made of: the
// day's notices of a board (`Notice`), the postings the party has taken (`OpenPosting`), and the boards the
// players are reading (`BoardVisit`). It also defines `PostingsContext`, the read-only view of the world
// that the notice helpers work from, the player actions of the postings (`PostingAction`) and the names the
// postings code gives to its tuning values.
//
// Writers: the board reading (systems/trade/sites/boards.cpp) and trade talk open board visits; the postings system
// carries out the players' posting actions and pays for finished postings; `tend_postings` (upkeep.hpp)
// keeps the postings in step with the world every tick (camps for beast postings, credit for blows, letters,
// expiry). docs/names.md ("Postings") maps the names other descriptions use for these records.
#pragma once

#include "ov_sim/tuning.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim::law_word {
struct LawWord;
}  // namespace ov_sim::law_word
namespace ov_sim::systems::people {
struct People;
}  // namespace ov_sim::systems::people
namespace ov_sim::systems::foes::camps {
struct Camps;
}  // namespace ov_sim::systems::foes::camps
namespace ov_sim::systems::trade::sites {
struct TradeTables;
}  // namespace ov_sim::systems::trade::sites

namespace ov_sim::systems::postings {

// What a notice asks for (`Notice::kind`).
enum class NoticeKind : std::uint8_t {
  Camp = 0,      // clear a camp of the dead (a camp of `Camps`)
  Landmark = 1,  // put down a great beast or the haunting dead near a landmark (a camp made for the posting)
  Letter = 2,    // carry a letter to a person of another place
  Goods = 3,     // bring goods to the board
};

// One notice of a board: made fresh per board place and day (notices.hpp), and kept as the notice part of
// an `OpenPosting` once taken.
struct Notice {
  std::optional<std::uint32_t> camp{};       // camp notices: index in `Camps::camps`
  std::optional<std::uint32_t> recipient{};  // letters and goods: realm person index
  std::optional<std::uint32_t> count{};      // letters: 1; goods: how many are wanted (3 to 8)
  std::optional<std::uint32_t> taken{};      // the day the posting was taken; none while free
  double x = 0.0;                            // the target, world metres
  double z = 0.0;
  std::uint32_t id = 0;        // (day mod 2000) * 4096 + (place mod 512) * 8 + order made
  std::uint32_t place = 0;     // realm place of the board
  std::uint32_t level = 0;     // danger level of the task
  std::uint32_t pay = 0;       // money promised, at least 5
  std::uint32_t day = 0;       // the day it was made for
  std::uint8_t bounty = 0;     // 1: a watch's bounty (camps and beasts)
  std::uint8_t delivered = 0;  // 1 once a taken posting's task is done
  std::uint8_t kind = 0;       // `NoticeKind`
  std::uint8_t item = 255;     // letters: 63; goods: the wanted item kind; 255 none
  std::uint8_t reward = 255;   // item kind promised on top of the pay; 255 none
  friend bool operator==(const Notice&, const Notice&) = default;
};

// A board a player is reading. Opened by the board reading (`watch_only` 0) or by trade talk, which can
// point the player at the watch's bounties only (`watch_only` 1); closed by the leave action, or dropped by
// the upkeep once the player walks away from where the visit was opened.
struct BoardVisit {
  double x = 0.0;  // the board (or the spot of the talk), world metres
  double z = 0.0;
  std::uint32_t place = 0;      // realm place of the board
  std::uint32_t stamp = 0;      // `Postings::visit_stamp` when opened
  std::uint8_t watch_only = 0;  // 1: only the watch's bounties are listed
  friend bool operator==(const BoardVisit&, const BoardVisit&) = default;
};

// A posting the party has taken.
struct OpenPosting {
  // The camp made for a landmark-beast posting, an index into `Camps::camps`; none when taken and for
  // every other kind. Written by the upkeep only.
  std::optional<std::uint64_t> camp_link{};
  Notice notice{};                     // `taken` is the day it was taken; `delivered` 1 once done
  std::set<std::uint32_t> credited{};  // players who share the pay
  friend bool operator==(const OpenPosting&, const OpenPosting&) = default;
};

// The notices made for a board place on one day.
struct DayNotices {
  std::uint32_t day = 0;
  std::vector<Notice> notices{};
  friend bool operator==(const DayNotices&, const DayNotices&) = default;
};

struct Postings {
  // Camps below this index belong to the realm; the ones above were made for postings. Set by the upkeep on
  // its first tick; camp notices look at these camps only.
  std::optional<std::uint64_t> camp_limit{};
  std::vector<OpenPosting> open_postings{};    // the party's taken postings, in the order taken
  std::vector<OpenPosting> closed_postings{};  // given up or paid this tick; the upkeep empties it every tick
  std::vector<std::uint32_t> beasts{};         // ids of beast postings taken this tick that want a camp
  std::vector<Notice> notices{};               // carried along for other readers; nothing here writes it
  std::optional<std::uint32_t> day_mark{};     // the day the upkeep saw last
  std::map<std::uint32_t, std::uint32_t> foe_postings{};  // foe id -> posting id; rebuilt by the upkeep each tick
  std::set<std::uint32_t> strengthened{};                 // foe ids whose strength the upkeep has set
  std::map<std::uint32_t, DayNotices> day_notices{};      // board place -> the notices stored for a day
  std::map<std::uint32_t, BoardVisit> board_visits{};     // player id -> the board being read
  std::uint32_t visit_stamp = 0;                          // raised by one for every visit opened; wraps
  std::uint32_t seen_stamp = 0;                           // the `visit_stamp` up to which visits went to the pay-out
  friend bool operator==(const Postings&, const Postings&) = default;
};

// What the notice helpers read of the world. Every reference outlives the call it is handed to.
struct PostingsContext {
  const trade::sites::TradeTables& data;
  const foes::camps::Camps& camps;
  const law_word::LawWord& law;
  const people::People& people;
  const Tuning& tuning;
  std::uint32_t seed = 0;  // the world seed
  std::uint32_t day = 0;   // today's day number
};

// The posting actions of a player's input record (the tag byte; the argument is a notice id but for leave).
namespace action {
inline constexpr std::uint8_t kTake = 18;
inline constexpr std::uint8_t kGiveUp = 19;
inline constexpr std::uint8_t kDeliver = 20;
inline constexpr std::uint8_t kLeave = 21;
}  // namespace action

// The postings' names for their tuning values.
inline std::uint32_t notices_min(const Tuning& t) { return t.postings_min; }
inline std::uint32_t notices_max(const Tuning& t) { return t.postings_max; }
inline double pay_base(const Tuning& t) { return t.reward_base; }
inline double pay_per_level(const Tuning& t) { return t.reward_per_level; }
inline double pay_per_km(const Tuning& t) { return t.reward_per_km; }
// The pay factor of a camp notice by the camp's band (0 the dead, 1 wolves, 2 a bear); other bands as 1.
inline double camp_pay_factor(const Tuning& t, std::uint8_t band) {
  return band == 0 ? t.camp_pay_factor_dead : band == 2 ? t.camp_pay_factor_bear : t.camp_pay_factor_wolves;
}
inline double beast_pay_factor(const Tuning& t) { return t.beast_pay_factor; }
inline double letter_pay_factor(const Tuning& t) { return t.letter_pay_factor; }
inline double reward_chance(const Tuning& t) { return t.posting_chance; }
inline double regard_gain(const Tuning& t) { return t.watch_pair_score_step; }
inline std::uint32_t open_limit(const Tuning& t) { return t.open_limit; }
inline double posting_days(const Tuning& t) { return t.posting_days; }
// The health factor of the foes of a camp made for a posting, by the camp's band; other bands as 1.
inline double posted_health_factor(const Tuning& t, std::uint8_t band) {
  return band == 0 ? t.posted_camp_health : band == 2 ? t.posted_camp_health_c : t.posted_camp_health_b;
}

}  // namespace ov_sim::systems::postings
