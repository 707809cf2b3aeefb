/*
 * Chooses what a person says or signals to a player and limits how often that happens.
 * `pick_remark` gathers hour, sky, age, journey and work into `RemarkFacts`, has
 * `remark_candidates` list the remark numbers that fit, and picks one from the time and the
 * person's id. Acknowledgements take another path: they derive a repeatable number for person and
 * player and compare it with a chance that shrinks as the crowd grows. Remarks and heed lines
 * share `people.say_cooldown`, keyed by player, so one speaker silences the others;
 * acknowledgements read the map they are given and leave recording to the caller.
 */
#include "ov_sim/systems/people/remarks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/people/heed.hpp"

#include <cmath>

namespace ov_sim::systems::people {

namespace {

// A text's position is its remark number, which the cases of `remark_applies` and the constants
// below repeat. Moving or inserting a text means renumbering both.
constexpr std::array<std::string_view, kRemarkCount> kRemarks = {"Rain's coming.", "Wet one.",
                                                                 "Mind the mud.",  "Keep out of this.",
                                                                 "Thick today.",   "Fine day for it.",
                                                                 "Long day yet.",  "Nearly done.",
                                                                 "No rest.",       "Long road.",
                                                                 "Far to go yet.", "Safe road.",
                                                                 "Dark soon.",     "Watch yourself tonight.",
                                                                 "Catch me!",      "Mine!",
                                                                 "Who are you?"};

// Remark numbers the picking rule names.
constexpr std::uint8_t kRainComing = 0;
constexpr std::uint8_t kWetOne = 1;
constexpr std::uint8_t kMindTheMud = 2;
constexpr std::uint8_t kThickToday = 4;
constexpr std::uint8_t kFineDay = 5;
constexpr std::uint8_t kLongDayYet = 6;
// Also the exclusive end of the first loop in `first_remark`, as `kWhoAreYou` is of the second.
constexpr std::uint8_t kLongRoad = 9;
constexpr std::uint8_t kDarkSoon = 12;
constexpr std::uint8_t kWatchYourself = 13;
constexpr std::uint8_t kWhoAreYou = 16;

// In ticks and compared with `<`, so speech is allowed again at exactly 540.
constexpr std::int64_t kRemarkCooldown = 540;
constexpr std::int64_t kAckCooldown = 300;

bool act_in(std::uint8_t act, std::initializer_list<std::uint8_t> acts) {
  for (const std::uint8_t a : acts) {
    if (a == act) return true;
  }
  return false;
}

// Whether remark `k` applies.
bool remark_applies(std::uint8_t k, const RemarkFacts& f) {
  const double h = f.hour;
  // Several cases can hold at once: at 18:45 an adult under a fine sky matches both 12 and 13.
  switch (k) {
    case 0:
      return f.sky == WeatherClass::Overcast;
    case 1:
      return f.sky == WeatherClass::Rain;
    case 2:
      return f.sky == WeatherClass::Rain || f.sky == WeatherClass::Storm;
    case 3:
      return f.sky == WeatherClass::Storm;
    case 4:
      return f.sky == WeatherClass::Fog;
    case 5:
      return f.sky == WeatherClass::Fine && h >= 9.0 && h < 17.0;
    case 6:
      return h >= 6.0 && h < 9.0 && !f.child;
    case 7:
      return h >= 15.5 && h < 18.0 && act_in(f.act, {2, 3, 4, 8, 10, 14, 32});
    case 8:
      return act_in(f.act, {2, 3, 10, 14, 32});
    case 9:
      return f.away;
    case 10:
      return f.away && h < 14.0;
    case 11:
      return f.away;
    case 12:
      return h >= 17.0 && h < 19.0;
    case 13:
      return h >= 18.5 && !f.child;
    case 14:
      return f.child && f.act == 11;
    case 15:
      return f.child && f.act == 29;
    case 16:
      return f.child;
    default:
      // Reached when `kRemarkCount` grows without a new case here.
      ov_base::fatal("remark {} past the table", k);
  }
}

// Gives the lowest remark number that fits the sky. A storm therefore yields 2, and 3 follows
// later as a further candidate.
std::uint8_t weather_remark(WeatherClass sky) {
  switch (sky) {
    case WeatherClass::Fine:
      return kFineDay;
    case WeatherClass::Overcast:
      return kRainComing;
    case WeatherClass::Rain:
      return kWetOne;
    case WeatherClass::Storm:
      return kMindTheMud;
    case WeatherClass::Fog:
      return kThickToday;
  }
  ov_base::fatal("weather class {} unknown", static_cast<int>(sky));
}

// Finds the lowest number for which `remark_applies` holds, without testing them all. By day, or
// under any sky but a fine one, the weather already settles it; otherwise 0 to 5 cannot apply and
// the search starts at 6. Changing a condition in `remark_applies` means changing its counterpart
// here.
std::optional<std::uint8_t> first_remark(const RemarkFacts& f) {
  if ((f.hour >= 9.0 && f.hour < 17.0) || f.sky != WeatherClass::Fine) return weather_remark(f.sky);
  for (std::uint8_t k = kLongDayYet; k < kLongRoad; ++k) {
    if (remark_applies(k, f)) return k;
  }
  if (f.away) return kLongRoad;
  if (f.hour >= 17.0 && f.hour < 19.0) return kDarkSoon;
  for (std::uint8_t k = kWatchYourself; k < kWhoAreYou; ++k) {
    if (remark_applies(k, f)) return k;
  }
  if (f.child) return kWhoAreYou;
  return std::nullopt;
}

// Looks up without inserting, so asking about a player leaves no entry behind.
std::int64_t last_said(const std::map<std::uint32_t, std::int64_t>& cooldowns, std::uint32_t body) {
  const auto found = cooldowns.find(body);
  return found == cooldowns.end() ? kHeedLongAgo : found->second;
}

}  // namespace

WeatherClass weather_class(double cloud, double rain, double storm, double fog) {
  // The limits are strict: a storm value of exactly 0.4 falls through to the rain test.
  if (storm > 0.4) return WeatherClass::Storm;
  if (rain > 0.25) return WeatherClass::Rain;
  if (fog > 0.45) return WeatherClass::Fog;
  if (cloud > 0.65) return WeatherClass::Overcast;
  return WeatherClass::Fine;
}

std::span<const std::string_view> remark_texts() { return kRemarks; }

std::size_t remark_candidates(const RemarkFacts& facts, std::array<std::uint8_t, kRemarkCount>& out) {
  const auto first = first_remark(facts);
  if (!first) return 0;
  std::size_t n = 0;
  out[n++] = *first;
  // Numbers rise from the first one, so no remark appears twice and `out` cannot overflow.
  for (std::uint8_t k = *first + 1; k < kRemarkCount; ++k) {
    if (remark_applies(k, facts)) out[n++] = k;
  }
  return n;
}

void pick_remark(PeopleTick& tick, People& people, const Person& person, std::uint32_t body) {
  if (tick.now - last_said(people.say_cooldown, body) < kRemarkCooldown) return;
  const ov_realm::RealmPerson& rp = tick.realm().persons[person.realm_index];
  RemarkFacts facts;
  // The tick's hour may run past a day: 26.5 becomes 2.5, as the hour ranges expect.
  facts.hour = std::fmod(tick.hour, 24.0);
  facts.sky = weather_class(tick.cloud, tick.rain.rain, tick.storm, tick.fog);
  facts.child = rp.age == 0;
  facts.away = static_cast<std::int32_t>(rp.place) != person.place || person.leg != nullptr;
  facts.act = person.act;
  std::array<std::uint8_t, kRemarkCount> candidates{};
  const std::size_t n = remark_candidates(facts, candidates);
  // Returning before the cool-down is set keeps a person with nothing to say from silencing the
  // others.
  if (n == 0) return;
  // The shift drops the low three bits, so a person's number holds for 24000 ticks. At tick 30000
  // with id 17, 10 ^ 17 is 27 and k is 3; among six candidates that picks the fourth.
  const std::uint32_t k = (static_cast<std::uint32_t>(static_cast<std::uint64_t>(tick.now / 3000)) ^ rp.id) >> 3;
  people.say_cooldown[body] = tick.now;
  const PersonCall call{kRemarks[candidates[k % n]], person.realm_index, body, kCallSaid};
  if (tick.events != nullptr) events::send(*tick.events, call);
}

std::optional<std::uint8_t> pick_acknowledgement(const ov_rules::people::realm::PeopleRealm& view, std::int64_t tick,
                                                 const std::map<std::uint32_t, std::int64_t>& ack_cooldown,
                                                 const Person& person, bool talked, double d, std::uint32_t crowd,
                                                 std::uint32_t body) {
  if (act_in(person.act,
             {2, 3, 4, 7, 8, 9, 10, 11, 13, 14, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 32, 36})) {
    return std::nullopt;
  }
  // A person moving faster than 1.7 makes no sign; exactly 1.7 still may.
  if (person.path && person.path->speed > 1.7) return std::nullopt;
  if (tick - last_said(ack_cooldown, body) < kAckCooldown) return std::nullopt;
  const ov_realm::Realm& realm = view.realm();
  // The sign test comes first because a negative place would turn into a huge index in the cast.
  const bool city = person.place >= 0 &&
                    ov_rules::people::realm::place_kind(realm, static_cast<std::uint32_t>(person.place)) == "city";
  const double o = crowd < 7 ? 1.0 : crowd < 15 ? 0.35 : 0.04;
  const ov_realm::RealmPerson& rp = realm.persons[person.realm_index];
  // `a` mixes player and person, `b` the current window of 2700 ticks. Unsigned wrap-around is
  // intended, and dividing by 2^32 puts `t` in [0, 1). The same pair thus gets the same `t` for a
  // whole window, however often the caller asks.
  const std::uint32_t a = ((body + 1u) * 0x9E3779B1u) ^ rp.id;
  const std::uint32_t b = (static_cast<std::uint32_t>(static_cast<std::uint64_t>(tick / 2700)) + 1u) * 0xC2B2AE35u;
  const double t = static_cast<double>((a * 0x85EBCA6Bu) ^ b) / 4294967296.0;
  const bool child = rp.age == 0;
  if (talked) {
    // The chance is 0.85 below 7 persons, 0.525 from 7 to 14 and 0.37 from 15 on.
    if (t > 0.5 * o + 0.35) return std::nullopt;
    return (crowd >= 15 && !child) || d <= 3.5 ? kCallWave : kCallNod;
  }
  double v = 0.0;
  if (!child) {
    // Sociability is the realm person's outing value (0..1): how readily it turns to strangers.
    const double sociability = rp.value_b;
    // With sociability 0.5, 7 persons around and a city, v is 0.19 * 0.35 * 0.4 = 0.0266.
    v = (0.22 * sociability + 0.08) * o * (city ? 0.4 : 1.0);
    if (t >= v) return std::nullopt;
    if (sociability <= 0.8) return kCallWave;
  } else {
    v = 0.3 * o * (city ? 0.4 : 1.0);
    if (t >= v) return std::nullopt;
  }
  // A nod needs the lower half of the chance, more than 3 m, no city and fewer than 7 persons.
  // Comparing `o` with 1.0 is exact, since it was assigned that literal.
  return t >= v / 2.0 || d <= 3.0 || city || o != 1.0 ? kCallWave : kCallNod;
}

void say_with_cooldown(PeopleTick& tick, People& people, std::uint32_t realm_index, HeedLine line, std::uint32_t body,
                       std::int64_t cooldown) {
  // The map stores only the time of speech, so each caller applies its own limit. After a remark
  // at tick 1000, a line with a cool-down of 300 may follow at 1300, but the next remark waits
  // until 1540.
  if (tick.now - last_said(people.say_cooldown, body) < cooldown) return;
  people.say_cooldown[body] = tick.now;
  heed::say_line(tick, realm_index, line, body, false);
}

}  // namespace ov_sim::systems::people
