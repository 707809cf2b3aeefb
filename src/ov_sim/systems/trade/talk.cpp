/*
 * Turns a talk key into what a person says and offers next, and judges how freely that person
 * talks. `say_line` is the common end of an answer: it rolls, picks and remembers a line, works
 * out the reply choices and sends the events. `talk_mode_of` weighs the law, the person's own
 * memory and the place's standing. The context helpers fill and read the topics that a line is
 * picked with, so topics must be set before `say_line` is called.
 */
#include "ov_sim/systems/trade/talk.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/systems/people/heed.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"

#include <cmath>
#include <utility>

namespace ov_sim::systems::trade::talk {

namespace talk_lines {

// How long a person face to face attends to the player after a line, seconds.
constexpr double kAttendSeconds = 12.0;
// The spoken-line kind of a talk line (`events::PersonCall::kind`).
constexpr std::uint8_t kSpokenTalkLine = 3;
// What a person says when the table has no line that fits.
constexpr std::string_view kNoLine = "...";

// Heed values and standing that make a person cold or afraid.
constexpr double kAfraidFear = 3.0;
constexpr double kAfraidOffence = 6.0;
constexpr double kColdOffence = 3.0;
// Standing is compared with <=, so exactly -8 is already cold.
constexpr double kColdStanding = -8.0;
constexpr double kColdMarks = 1.0;

// Whether a role text is the watch's.
bool watch_role(std::string_view role) { return role == "guard" || role == "watchman"; }

// The reply choices of a line, into `out`.
void reply_choices(const TalkParam& param, const sites::TradeTables& tables, const Talk& talk, TalkMode talk_mode,
                   std::vector<std::uint8_t>& out) {
  out.clear();
  if (talk_mode == TalkMode::Ends) return;
  // Fear comes before the site test, so even a keeper who is at work offers no trade while afraid.
  if (talk.mode == kTalkAfraid) {
    out.push_back(static_cast<std::uint8_t>(TalkReply::Bye));
    return;
  }
  if (talk.site) {
    const sites::TradeSite* site = sites::site_by_id(tables, *talk.site);
    // `trade_anyway` stands in for the serving test, hours included, but the site must still be
    // found.
    if (site != nullptr && (talk.trade_anyway != 0 || sites::trade_talk_of(*param.people, *site))) {
      out.push_back(static_cast<std::uint8_t>(TalkReply::Trade));
    }
  }
  // A cold person drops these three asks and keeps trade, directions and, face to face, jobs.
  if (talk.mode == kTalkOpen) {
    for (const TalkReply r : {TalkReply::Work, TalkReply::News, TalkReply::Rumour}) {
      out.push_back(static_cast<std::uint8_t>(r));
    }
  }
  if (!talk.door) out.push_back(static_cast<std::uint8_t>(TalkReply::Jobs));
  for (const TalkReply r : {TalkReply::Inn, TalkReply::Smith, TalkReply::Shops, TalkReply::Bye}) {
    out.push_back(static_cast<std::uint8_t>(r));
  }
}

}  // namespace talk_lines

// The first topic with the name is overwritten, so a context filled through here holds no name
// twice.
void set_topic(TalkContext& context, std::string_view name, std::string value) {
  for (auto& [key, held] : context.variables) {
    if (key == name) {
      held = std::move(value);
      return;
    }
  }
  context.variables.emplace_back(std::string(name), std::move(value));
}

// A topic that is present but holds no value reads as absent. The pointer reaches into the
// context, so don't keep it across a `set_topic` that may append.
const std::string* topic_of(const TalkContext& context, std::string_view name) {
  for (const auto& [key, held] : context.variables) {
    if (key == name) return held ? &*held : nullptr;
  }
  return nullptr;
}

// East is +x and south is +z, and each distance limit belongs to the longer phrase. From (0, 0) to
// (1000, -1000) is about 1414 m with neither axis dominant: "north-east", "an hour or so on foot".
FarPhrase far_phrase(double from_x, double from_z, double to_x, double to_z) {
  const double dx = to_x - from_x;
  const double dz = to_z - from_z;
  const double d = std::sqrt(dx * dx + dz * dz);
  FarPhrase phrase;
  if (d < 900.0) {
    phrase.distance = "a short walk";
  } else if (d < 2000.0) {
    phrase.distance = "an hour or so on foot";
  } else if (d < 3500.0) {
    phrase.distance = "a couple of hours on foot";
  } else if (d < 6000.0) {
    phrase.distance = "half a day on foot";
  } else {
    phrase.distance = "a long day's walk";
  }
  // 0.4142 is tan 22.5°: within that of an axis the main direction is said.
  if (0.4142 * std::fabs(dz) > std::fabs(dx)) {
    phrase.direction = dz < 0.0 ? "north" : "south";
  } else if (std::fabs(dz) < 0.4142 * std::fabs(dx)) {
    phrase.direction = dx > 0.0 ? "east" : "west";
  } else if (dx > 0.0) {
    phrase.direction = dz < 0.0 ? "north-east" : "south-east";
  } else {
    phrase.direction = dz < 0.0 ? "north-west" : "south-west";
  }
  return phrase;
}

// Unsigned arithmetic wraps by design, and the same inputs give the same roll. The + 1 keeps
// player 0 and counter 0 from multiplying to zero and dropping out of the mix.
double line_roll(std::uint32_t player, std::uint32_t seed, std::uint32_t counter, std::string_view key_name) {
  const std::uint32_t a = ((player + 1u) * 0x9E3779B1u) ^ seed;
  std::uint32_t h = ((counter + 1u) * 0xC2B2AE35u) ^ (a * 0x85EBCA6Bu);
  for (const char c : key_name) h = (h ^ static_cast<std::uint8_t>(c)) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  // Dividing by 2^32 keeps the largest hash, 4294967295, just below 1; a double holds each 32-bit
  // value exactly.
  return static_cast<double>(h) / 4294967296.0;
}

void say_line(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk, TalkKey key,
              const TalkContext& context, TalkMode talk_mode, std::uint8_t rumour, std::uint32_t landmark,
              std::uint8_t unseen) {
  using namespace talk_lines;
  talk.lines += 1;  // wraps, as every counter of the roll does
  const ov_realm::Realm& realm = *tables.realm;
  if (talk.person >= realm.persons.size()) ov_base::fatal("talk person past the realm's persons");
  const std::uint32_t seed = realm.persons[talk.person].id;
  const std::uint8_t key_code = static_cast<std::uint8_t>(key);
  const std::string_view key_name = ov_rules::talk::converse::topic_key(key_code);
  const double roll = line_roll(player, seed, talk.lines, key_name);

  // A key not yet spoken gets an empty string here, read as no previous line. `previous` is a view
  // into `said`, so `said` must stay untouched until the pick is done.
  std::string& said = talk.said[std::string(key_name)];
  const std::optional<std::string_view> previous =
      said.empty() ? std::nullopt : std::optional<std::string_view>(said);
  std::optional<ov_rules::talk::converse::TalkLine> line =
      ov_rules::talk::converse::pick_line(key_code, context, roll, previous);
  TalkLine event;
  if (line) {
    // The line's id is remembered, not its text.
    said.assign(line->id);
    event.text = std::move(line->text);
  } else {
    said.clear();
    event.text = std::string(kNoLine);
  }
  reply_choices(param, tables, talk, talk_mode, event.choices);
  event.rumour = rumour;
  event.landmark = landmark;
  event.player = player;
  event.person = talk.person;
  event.unseen = unseen;
  event.mode = talk.mode;
  event.talk_mode = static_cast<std::uint8_t>(talk_mode);

  // The spoken-line event carries a view: the text is interned for as long as the trade lives.
  const std::string_view kept = unseen == 0 ? std::string_view(*param.trade->spoken.insert(event.text).first)
                                            : std::string_view();
  // The move takes the text away with the event, which is why the interned view is made first.
  events::send(*param.events, std::move(event));
  if (unseen == 0) {
    events::send(*param.events, events::PersonCall{
                                    .text = kept,
                                    .speaker = talk.person,
                                    .body = player,
                                    .kind = kSpokenTalkLine,
                                });
  }
  // `door` and `unseen` are separate: a line said through a door with `unseen` 0 still sends the
  // spoken call, but gives no order to attend.
  if (!talk.door) {
    param.orders->list.push_back(people::PersonOrder{
        .sub = 0,
        .realm_index = talk.person,
        .values = people::TalkOrder{.player = player, .seconds = kAttendSeconds},
    });
  }
}

bool wanted_in(const law_word::LawWord& law, std::uint32_t player, std::uint32_t place) {
  return law_word::notorious(law, player, place);
}

std::uint8_t talk_mode_of(const TalkParam& param, std::uint32_t person, std::uint32_t player) {
  using namespace talk_lines;
  if (!param.data->tables) ov_base::fatal("trade data");
  const ov_realm::Realm& realm = *param.data->tables->realm;
  if (person >= realm.persons.size()) ov_base::fatal("talk person past the realm's persons");
  const ov_realm::RealmPerson& record = realm.persons[person];
  // `base` is the worst mode this person can reach, returned for a wanted player as well as for
  // strong fear or offence.
  const std::uint8_t base = watch_role(realm.text(record.role)) ? kTalkCold : kTalkAfraid;
  const std::uint32_t place = record.place;
  if (wanted_in(*param.law, player, place)) return base;
  const people::People& people = *param.people;
  const bool cold_standing = people.standing_of(static_cast<std::int32_t>(place), player) <= kColdStanding;
  // Marks count here for the person's own place alone; marks elsewhere matter only through
  // `wanted_in`.
  const auto marks = param.law->wanted.find({player, place});
  const bool cold_marks = marks != param.law->wanted.end() && marks->second >= kColdMarks;
  if (const auto heed = people.heed_memory.find({person, player}); heed != people.heed_memory.end()) {
    // Strong feelings are tested before the cold limits. With no fear, offence 4 gives cold and
    // offence 6 gives `base`, which for a guard is cold again.
    if (heed->second.fear >= kAfraidFear || heed->second.offence >= kAfraidOffence) return base;
    if (cold_standing || heed->second.offence >= kColdOffence || cold_marks) return kTalkCold;
    return kTalkOpen;
  }
  return cold_standing || cold_marks ? kTalkCold : kTalkOpen;
}

}  // namespace ov_sim::systems::trade::talk
