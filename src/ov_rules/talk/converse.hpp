// This file defines the conversation table, the lines people say when the player talks to them, and the
// rule that picks one line for a question and fills its placeholders from the caller's context. The
// table is constant; the trade-talk and keeper systems supply the topic, the speaker and the values.
#pragma once

#include "ov_rules/tables.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_rules::talk::converse {

// What the player asked about. The caller files the last line said under the topic's key.
enum class Topic : std::uint8_t {
  Greet = 0,
  Work = 1,
  News = 2,
  Rumour = 3,
  NoRumour = 4,
  Inn = 5,
  Smith = 6,
  Shops = 7,
  Trade = 8,
  TradeShut = 9,
  TradeRefused = 10,
  Bye = 11,
  Knock = 12,
  KnockNobody = 13,
  KnockRefused = 14,
  Fence = 15,
  Jobs = 16,
  JobsWatch = 17,
  JobsWanted = 18,
  JobsNone = 19,
};
inline constexpr std::size_t kTopicCount = 20;

// The key of a topic ("greet", "work", ..., "jobsNone"); the empty text past the topics.
std::string_view topic_key(std::uint8_t topic);

// One line of the conversation table with the conditions under which a speaker may say it.
struct TalkEntry {
  std::uint8_t topic = 0;
  std::string_view id;                                   // unique in the table
  std::string_view text;                                 // with placeholders "{key}" and "{Key_}"
  tables::FixedList<std::string_view, 5> roles{};        // speaker roles; empty = any
  tables::FixedList<std::uint8_t, 4> ages{};             // life stages; empty = any but children
  tables::FixedList<std::uint8_t, 3> attitudes{};        // empty = neutral only
  tables::FixedList<std::uint8_t, 4> times{};            // 0 morning, 1 day, 2 evening, 3 night; empty = any
  tables::FixedList<std::uint8_t, 5> weathers{};         // 0 clear .. 4 fog; empty = any
  tables::FixedList<std::string_view, 4> place_kinds{};  // "village", "hamlet", "town", "city"; empty = any
  tables::FixedList<std::string_view, 4> places{};       // place names; empty = any
  tables::FixedList<std::string_view, 3> needs{};        // variable keys that must be set
  double weight = 1.0;
  std::uint8_t woman = 2;   // 2 any
  std::uint8_t keeper = 2;  // 2 any, 1 the speaker must keep a shop
  std::uint8_t tip = 0;     // 1 when the player must carry goods that are not theirs
};

// The 204 lines, grouped by topic, in their fixed order.
std::span<const TalkEntry> talk_entries();

// The entry with an id, or nothing.
const TalkEntry* find_talk_entry(std::string_view id);

// What the caller knows about the speaker and the moment.
struct TalkContext {
  // Values that fill placeholders. A key absent, or present without a value, is unset; the first
  // occurrence of a key counts.
  std::vector<std::pair<std::string, std::optional<std::string>>> variables;
  std::string role;        // the speaker's role word
  std::string place_kind;  // "village", "hamlet", "town" or "city"
  std::string place_name;
  std::uint32_t speaker_id = 0;  // carried along; not read here
  std::uint8_t woman = 0;
  std::uint8_t keeper = 0;       // 1 when the speaker keeps a shop that is not a fence's
  bool tip = false;              // the player's bag holds goods that are not theirs
  std::uint8_t attitude = 0;     // 0 neutral, 1 hostile, 2 afraid
  std::uint8_t life_stage = 1;   // 0 child, 1 and 2 adult, 3 old
  std::uint8_t time_of_day = 1;  // see `time_of_day`
  std::uint8_t weather = 0;      // see `weather_of`
};

// The time of day of a clock hour (taken modulo 24): 0 morning from 5 to 10, 1 day to 17, 2 evening to
// 21.5, 3 night otherwise.
std::uint8_t time_of_day(double hour);

// The weather word of the moment's weather values: 3 storm when wind is above 0.4, else 2 rain when rain
// is above 0.25, else 4 fog when mist is above 0.45, else 1 cloudy when cloud is above 0.65, else 0 clear.
std::uint8_t weather_of(double wind, double rain, double mist, double cloud);

// The chosen line: its entry's id and its filled text.
struct TalkLine {
  std::string_view id;
  std::string text;
  friend bool operator==(const TalkLine&, const TalkLine&) = default;
};

// True when a speaker in `context` may say the entry on its topic.
bool entry_allowed(const TalkEntry& entry, const TalkContext& context);

// The weight an allowed entry gets: its base weight, ×3 when it names roles, ×2 when it names places,
// ×1.5 when it names times or weathers, ×1.5 when it asks for a keeper.
double entry_weight(const TalkEntry& entry);

// Picks a line of `topic` for the context with the draw x in [0, 1): the allowed entries, weighted, with
// the line said last on this topic left out when another is allowed. Nothing when no entry is allowed.
std::optional<TalkLine> pick_line(std::uint8_t topic, const TalkContext& context, double x,
                                  std::optional<std::string_view> last_id);

// Fills the placeholders of a line: "{key}" writes the variable's value (nothing when unset), "{Key_}"
// the value of "key" with its first character made upper case. Any other "{" is copied as it is.
std::string fill_text(std::string_view text, const TalkContext& context);

}  // namespace ov_rules::talk::converse
